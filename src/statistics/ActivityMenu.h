#pragma once

#include "tree/EditorServices.h"

class QMenu;
class QWidget;

namespace vemo {

class ActivityList;

// The activity list's context menu from the list's state at this moment: "Assign to" (a
// section per project of the tree, a button per filter), "Create filter to" (a button per
// project, opening a filter editor prefilled from the one selected row), "Open in browser" and
// "Copy" while rows are selected, the "Unify records" and "Collapse columns" switches, and the red
// "Delete". Entry identifiers are objectNames; names from the tree are shown verbatim.
// `services` go to the filter editors it opens.
QMenu* makeActivityContextMenu(ActivityList& list, QWidget* parent = nullptr, const EditorServices& services = {});

} // namespace vemo
