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
    // Every assignment recomputes and announces, even of an equal list.
    void setProjects(const QList<ProjectTreeItem>& projects);
    // Edits the project list in place; one recompute and then one projectsChanged follow.
    void modifyProjects(const std::function<void(QList<ProjectTreeItem>&)>& edit);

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
    void derivedStateChanged(); // projectNames, tagNames, enableFilters; only when they change
    void isShowArchivedProjectChanged();

private:
    void projectsDidChange();
    void enableItem(const QUuid& id);

    qint64 m_durationTotal = 0;
    QList<RootTreeItem> m_roots;
    QList<ProjectTreeItem> m_projects;
    QHash<QUuid, QString> m_projectNames;
    QHash<QUuid, QString> m_tagNames;
    QList<QUuid> m_enableFilters;
    bool m_isShowArchivedProject = false;
};

} // namespace vemo
