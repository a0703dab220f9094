#pragma once

#include "model/ProjectTreeViewModel.h"

#include <QStringList>

namespace vemo::test {

// A tree of named projects, each with named filters; "*" after a project name archives it.
// Example: {{"Work", {"Mail", "Code"}}, {"Old*", {"Legacy"}}}.
struct TreeSpec {
    QString project;
    QStringList filters;
};
QList<ProjectTreeItem> makeTree(const QList<TreeSpec>& spec);

// The project names of the tree in order, and one project's filter names.
QStringList projectNames(const ProjectTreeViewModel& model);
QStringList filterNames(const ProjectTreeViewModel& model, int projectRow);

} // namespace vemo::test

#include "../shell/UiTestSupport.h"
#include "tree/ProjectTreeView.h"

namespace vemo::test {

// The main window's objects on a temporary store holding Others/Unassigned and the projects
// of `spec` (their filters for the application "app"), the tree loaded and the root selected,
// and the sidebar tree over them.
struct TreeViewFixture : ShellFixture {
    explicit TreeViewFixture(const QList<TreeSpec>& spec);

    // The ids of the project or filter named so (first match).
    QUuid projectId(const QString& name) const;
    QUuid filterId(const QString& name) const;
    QModelIndex row(const QString& name) const; // "Projects" for the root
    // Records `seconds` of usage today for the named filter.
    void addUsage(const QString& filterName, qint64 seconds);
    void click(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::unique_ptr<ProjectTreeView> view;
};

} // namespace vemo::test

#include "model/UsageEventSender.h"

namespace vemo::test {

class RecordingEventSender final : public UsageEventSender {
public:
    void send(const QString& eventName) override { sent.append(eventName); }
    QStringList sent;
};

// A user-perceived character repeated: the length rules count each once.
QString repeated(const QString& character, int count);

} // namespace vemo::test
