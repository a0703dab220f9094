#pragma once

#include "model/Records.h"
#include "model/TreeItems.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

namespace vemo {

// The tree laid out from the live records (`projects` and `filters`, store order), keeping
// what `previous` knows of the items that still exist: their order, expansion, switches and
// durations. Names and archived flags come from the records. A filter sits under the project
// its record names; items whose record is gone are dropped; projects and filters that
// `previous` lacks are appended in store order, expanded and switched on; a filter whose
// project is not listed is left out.
QList<ProjectTreeItem> reconcileProjectTree(const QList<ProjectTreeItem>& previous,
                                            const std::vector<ProjectPtr>& projects,
                                            const std::vector<FilterPtr>& filters);

// Sets every item's duration from the usage records (matched by filterId alone; switches
// play no part) and returns the root's total: the projects' sums, archived ones only when
// `isShowArchivedProject`.
qint64 totalTreeDurations(QList<ProjectTreeItem>& projects, const std::vector<TagUsagePtr>& usages,
                          bool isShowArchivedProject);

// 15 x 15 images of the applications' icons by bundle identifier; applications without an
// icon (a null QIcon) have no entry.
QHash<QString, QImage> makeAppIcons(const QStringList& bundleIds,
                                    const std::function<QIcon(const QString&)>& applicationIcon);

} // namespace vemo
