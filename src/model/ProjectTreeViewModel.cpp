#include "model/ProjectTreeViewModel.h"

#include "model/ApplicationSettings.h"

namespace vemo {

ProjectTreeViewModel::ProjectTreeViewModel(QObject* parent) : QObject(parent), m_roots{RootTreeItem{}}
{
    updateEnabledFilters();
}

void ProjectTreeViewModel::setDurationTotal(qint64 seconds)
{
    if (m_durationTotal == seconds)
        return;
    m_durationTotal = seconds;
    emit durationTotalChanged();
}

// Every assignment counts as a change, an equal list included: the rebuild that answers a
// flip of isShowArchivedProject may produce the same list and must still recompute.
void ProjectTreeViewModel::setProjects(const QList<ProjectTreeItem>& projects)
{
    m_projects = projects;
    projectsDidChange();
}

void ProjectTreeViewModel::modifyProjects(const std::function<void(QList<ProjectTreeItem>&)>& edit)
{
    edit(m_projects);
    projectsDidChange();
}

void ProjectTreeViewModel::setIsShowArchivedProject(bool value)
{
    if (m_isShowArchivedProject == value)
        return;
    m_isShowArchivedProject = value;
    emit isShowArchivedProjectChanged();
}

// The derived state is recomputed before projectsChanged goes out, so every listener
// already sees the names and enabled filters of the new tree.
void ProjectTreeViewModel::projectsDidChange()
{
    updateEnabledFilters();
    emit projectsChanged();
}

void ProjectTreeViewModel::updateEnabledFilters()
{
    QHash<QUuid, QString> projectNames;
    QHash<QUuid, QString> tagNames;
    QList<QUuid> enableFilters;
    for (const ProjectTreeItem& project : std::as_const(m_projects)) {
        const bool isCounted = m_isShowArchivedProject || !project.isArchived;
        for (const FilterTreeItem& filter : project.filters) {
            if (filter.isToggled && isCounted) {
                enableFilters.append(filter.id);
                tagNames.insert(filter.id, filter.name);
            }
        }
        projectNames.insert(project.id, project.name);
    }
    if (projectNames == m_projectNames && tagNames == m_tagNames && enableFilters == m_enableFilters)
        return;
    m_projectNames = std::move(projectNames);
    m_tagNames = std::move(tagNames);
    m_enableFilters = std::move(enableFilters);
    emit derivedStateChanged();
}

void ProjectTreeViewModel::saveProjectTree() { saveProjectTree(ApplicationSettings::shared()); }

void ProjectTreeViewModel::saveProjectTree(ApplicationSettings& settings)
{
    // A tree that cannot be encoded leaves the previously saved one in place.
    if (const std::optional<QByteArray> json = encodeProjectTree(m_projects))
        settings.setSavedProjectTree(*json);
}

void ProjectTreeViewModel::selectItems(const QList<QUuid>& ids)
{
    for (ProjectTreeItem& project : m_projects) {
        for (FilterTreeItem& filter : project.filters)
            filter.isToggled = false;
    }
    for (const QUuid& id : ids)
        enableItem(id);
    projectsDidChange();
}

void ProjectTreeViewModel::enableItem(const QUuid& id)
{
    for (ProjectTreeItem& project : m_projects) {
        for (FilterTreeItem& filter : project.filters) {
            if (filter.id == id)
                filter.isToggled = true;
        }
    }
    for (ProjectTreeItem& project : m_projects) {
        if (project.id == id) {
            for (FilterTreeItem& filter : project.filters)
                filter.isToggled = true;
            break;
        }
    }
    if (id == root().id) {
        for (ProjectTreeItem& project : m_projects) {
            for (FilterTreeItem& filter : project.filters)
                filter.isToggled = true;
        }
    }
}

} // namespace vemo
