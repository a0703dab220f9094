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
