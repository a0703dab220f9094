#pragma once

#include "model/TreeItems.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>

namespace vemo {

class ApplicationSettings;

// The project tree of the sidebar and what is derived from it: the project and tag names
// and the enabled filters (switched on, and of an unarchived project unless archived
// projects are shown). Every change of `projects`, also of one field of one item, recomputes
// the derived state on the new value and is announced.
class ProjectTreeViewModel final : public QObject {
    Q_OBJECT

public:
    explicit ProjectTreeViewModel(QObject* parent = nullptr);

    qint64 durationTotal() const { return m_durationTotal; }
    void setDurationTotal(qint64 seconds);

    const QList<RootTreeItem>& roots() const { return m_roots; }
    const RootTreeItem& root() const { return m_roots.front(); }

    const QList<ProjectTreeItem>& projects() const { return m_projects; }
    // Every assignment recomputes and announces, even of an equal list (a reset).
    void setProjects(const QList<ProjectTreeItem>& projects);
    // Edits the project list in place; one recompute and then one projectsChanged follow. Views
    // take it as a reset.
    void modifyProjects(const std::function<void(QList<ProjectTreeItem>&)>& edit);

    // Edits that views follow without a reset, so their selection and expansion stay. Each
    // recomputes, emits its own signal and then projectsChanged; an unknown id changes nothing.
    // `edit` may write durations only.
    void modifyDurations(const std::function<void(QList<ProjectTreeItem>&)>& edit);
    void appendProject(const ProjectTreeItem& item);
    void updateProject(const QUuid& projectId, const QString& name, bool isArchived);
    void setProjectExpanded(const QUuid& projectId, bool isExpanded);
    void removeProject(const QUuid& projectId);
    void appendFilter(const QUuid& projectId, const FilterTreeItem& item);
    void renameFilter(const QUuid& projectId, const QUuid& filterId, const QString& name);
    void removeFilter(const QUuid& projectId, const QUuid& filterId);
    // The items at `sources` (offsets in the list, hidden archived ones counted) are taken out
    // in their relative order and put in front of the item that stood at `destination`; a
    // destination equal to the count puts them at the end.
    void moveProjects(const QList<int>& sources, int destination);
    void moveFilters(const QUuid& projectId, const QList<int>& sources, int destination);

    // The offset of a project in `projects`, or -1.
    int projectRow(const QUuid& projectId) const;

    const QHash<QUuid, QString>& projectNames() const { return m_projectNames; }
    const QHash<QUuid, QString>& tagNames() const { return m_tagNames; }
    const QList<QUuid>& enableFilters() const { return m_enableFilters; }

    bool isShowArchivedProject() const { return m_isShowArchivedProject; }
    // Does not recompute by itself: the main window answers the flip with a rebuild.
    void setIsShowArchivedProject(bool value);

    void updateEnabledFilters();
    // Stores `projects` as JSON under "savedProjectTree".
    void saveProjectTree();
    void saveProjectTree(ApplicationSettings& settings);
    // Switches on exactly the filters that the given row ids name (root: all; project: its
    // filters; filter: itself), then recomputes.
    void selectItems(const QList<QUuid>& ids);

signals:
    void durationTotalChanged();
    void projectsChanged();
    // What changed, for views that keep their rows (all before projectsChanged).
    void aboutToResetProjects();
    void projectsReset();
    void switchesChanged();
    void durationsChanged();
    void projectChanged(int row);
    void filterChanged(int projectRow, int filterRow);
    void aboutToInsertProject(int row);
    void projectInserted(int row);
    void aboutToRemoveProject(int row);
    void projectRemoved(int row);
    void aboutToInsertFilter(int projectRow, int filterRow);
    void filterInserted(int projectRow, int filterRow);
    void aboutToRemoveFilter(int projectRow, int filterRow);
    void filterRemoved(int projectRow, int filterRow);
    void aboutToMoveItems();
    void itemsMoved();
    void derivedStateChanged(); // projectNames, tagNames, enableFilters; only when they change
    void isShowArchivedProjectChanged();

private:
    void projectsDidChange(int row);
    void enableItem(const QUuid& id);
    int filterRow(int projectRow, const QUuid& filterId) const;

    qint64 m_durationTotal = 0;
    QList<RootTreeItem> m_roots;
    QList<ProjectTreeItem> m_projects;
    QHash<QUuid, QString> m_projectNames;
    QHash<QUuid, QString> m_tagNames;
    QList<QUuid> m_enableFilters;
    bool m_isShowArchivedProject = false;
};

} // namespace vemo
