#include "model/ProjectTreeViewModel.h"

#include "model/ApplicationSettings.h"

#include <algorithm>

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
    emit aboutToResetProjects();
    m_projects = projects;
    updateEnabledFilters();
    emit projectsReset();
    emit projectsChanged();
}

void ProjectTreeViewModel::modifyProjects(const std::function<void(QList<ProjectTreeItem>&)>& edit)
{
    emit aboutToResetProjects();
    edit(m_projects);
    updateEnabledFilters();
    emit projectsReset();
    emit projectsChanged();
}

void ProjectTreeViewModel::modifyDurations(const std::function<void(QList<ProjectTreeItem>&)>& edit)
{
    edit(m_projects);
    updateEnabledFilters();
    emit durationsChanged();
    emit projectsChanged();
}

int ProjectTreeViewModel::projectRow(const QUuid& projectId) const
{
    for (int row = 0; row < m_projects.size(); ++row) {
        if (m_projects[row].id == projectId)
            return row;
    }
    return -1;
}

int ProjectTreeViewModel::filterRow(int projectRow, const QUuid& filterId) const
{
    const QList<FilterTreeItem>& filters = m_projects[projectRow].filters;
    for (int row = 0; row < filters.size(); ++row) {
        if (filters[row].id == filterId)
            return row;
    }
    return -1;
}

void ProjectTreeViewModel::appendProject(const ProjectTreeItem& item)
{
    const int row = int(m_projects.size());
    emit aboutToInsertProject(row);
    m_projects.append(item);
    updateEnabledFilters();
    emit projectInserted(row);
    emit projectsChanged();
}

void ProjectTreeViewModel::updateProject(const QUuid& projectId, const QString& name, bool isArchived)
{
    const int row = projectRow(projectId);
    if (row < 0)
        return;
    m_projects[row].name = name;
    m_projects[row].isArchived = isArchived;
    projectsDidChange(row);
}

void ProjectTreeViewModel::setProjectExpanded(const QUuid& projectId, bool isExpanded)
{
    const int row = projectRow(projectId);
    if (row < 0 || m_projects[row].isExpanded == isExpanded)
        return;
    m_projects[row].isExpanded = isExpanded;
    projectsDidChange(row);
}

void ProjectTreeViewModel::removeProject(const QUuid& projectId)
{
    const int row = projectRow(projectId);
    if (row < 0)
        return;
    emit aboutToRemoveProject(row);
    m_projects.removeAt(row);
    updateEnabledFilters();
    emit projectRemoved(row);
    emit projectsChanged();
}

void ProjectTreeViewModel::appendFilter(const QUuid& projectId, const FilterTreeItem& item)
{
    const int row = projectRow(projectId);
    if (row < 0)
        return;
    const int filter = int(m_projects[row].filters.size());
    emit aboutToInsertFilter(row, filter);
    m_projects[row].filters.append(item);
    updateEnabledFilters();
    emit filterInserted(row, filter);
    emit projectsChanged();
}

void ProjectTreeViewModel::renameFilter(const QUuid& projectId, const QUuid& filterId, const QString& name)
{
    const int row = projectRow(projectId);
    const int filter = row < 0 ? -1 : filterRow(row, filterId);
    if (filter < 0)
        return;
    m_projects[row].filters[filter].name = name;
    updateEnabledFilters();
    emit filterChanged(row, filter);
    emit projectsChanged();
}

void ProjectTreeViewModel::removeFilter(const QUuid& projectId, const QUuid& filterId)
{
    const int row = projectRow(projectId);
    const int filter = row < 0 ? -1 : filterRow(row, filterId);
    if (filter < 0)
        return;
    emit aboutToRemoveFilter(row, filter);
    m_projects[row].filters.removeAt(filter);
    updateEnabledFilters();
    emit filterRemoved(row, filter);
    emit projectsChanged();
}

namespace {

// The move of a list view: the items at `sources` go, in their order, in front of the item that
// stood at `destination`. Offsets out of range or repeated are ignored.
template <typename T>
bool moveItems(QList<T>& items, const QList<int>& sources, int destination)
{
    QList<int> picked;
    for (int source : sources) {
        if (source >= 0 && source < items.size() && !picked.contains(source))
            picked.append(source);
    }
    if (picked.isEmpty() || destination < 0 || destination > items.size())
        return false;
    std::sort(picked.begin(), picked.end());
    QList<T> moving;
    QList<T> rest;
    int insertAt = 0;
    for (int offset = 0; offset < items.size(); ++offset) {
        if (picked.contains(offset)) {
            moving.append(items[offset]);
        } else {
            if (offset < destination)
                ++insertAt;
            rest.append(items[offset]);
        }
    }
    for (int i = 0; i < moving.size(); ++i)
        rest.insert(insertAt + i, moving[i]);
    if (rest == items)
        return false;
    items = std::move(rest);
    return true;
}

} // namespace

void ProjectTreeViewModel::moveProjects(const QList<int>& sources, int destination)
{
    QList<ProjectTreeItem> moved = m_projects;
    if (!moveItems(moved, sources, destination))
        return;
    emit aboutToMoveItems();
    m_projects = std::move(moved);
    updateEnabledFilters();
    emit itemsMoved();
    emit projectsChanged();
}

void ProjectTreeViewModel::moveFilters(const QUuid& projectId, const QList<int>& sources, int destination)
{
    const int row = projectRow(projectId);
    if (row < 0)
        return;
    QList<FilterTreeItem> moved = m_projects[row].filters;
    if (!moveItems(moved, sources, destination))
        return;
    emit aboutToMoveItems();
    m_projects[row].filters = std::move(moved);
    updateEnabledFilters();
    emit itemsMoved();
    emit projectsChanged();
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
void ProjectTreeViewModel::projectsDidChange(int row)
{
    updateEnabledFilters();
    emit projectChanged(row);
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
    updateEnabledFilters();
    emit switchesChanged();
    emit projectsChanged();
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
