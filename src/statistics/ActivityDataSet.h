#pragma once

#include "model/DisplayItems.h"
#include "widgets/MenuItems.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace vemo {

class ModelContext;
class ProjectTreeViewModel;

// What decides which recorded activities the activity list shows.
struct ActivityListQuery {
    QDateTime from;
    QDateTime to;
    MenuType section = MenuType::projects;
    QList<QUuid> projectSelections;
    QList<QUuid> filterSelections;
    QStringList applicationSelections;
    QStringList websiteSelections;
    QString searchText;
    // Seconds; below 1 counts as 1.
    double minimumDuration = 1;
    bool isDetailUnified = false;
    bool isShowTimeEntries = false;
};

struct ActivityDataSet {
    // In display order: longest first, then earliest start.
    QList<ActivityItem> rows;
    // Empty, or the 24 hourly totals of the rows before merging (with isShowTimeEntries).
    QList<qint64> hourlyDurations;
};

// The rows of the range's activities that pass the threshold, the enabled filters, the
// section's selection, the name look-ups and the search; merged when unified, then ordered.
// The range, threshold, filters, selection and search are asked of the store in one query.
ActivityDataSet buildActivityDataSet(const ActivityListQuery& query, const ProjectTreeViewModel& treeModel,
                                     ModelContext& context);

// The search words: `searchText` cut at every U+0020 blank (other white space is an ordinary
// character), empty pieces dropped. A row is listed when every word occurs, case-sensitively,
// in its title, one blank and its URL.
QStringList searchPieces(const QString& searchText);
// One row per title and URL, in the order of their first rows: the first row of each group
// with the group's total duration, every source id in list order and the last row's end.
QList<ActivityItem> unifyRecords(const QList<ActivityItem>& rows);
// Duration descending, then start ascending; rows equal in both keep their order.
void sortActivityItems(QList<ActivityItem>& rows);
// The seconds of the rows on each wall-clock hour of the day, 0 to 23, in the user's zone.
QList<qint64> hourlyDurations(const QList<ActivityItem>& rows);

// The source ids of the selected rows, row by row.
QList<QUuid> collectSourceIds(const QSet<QUuid>& selection, const QList<ActivityItem>& rows);
// Whether no selected row has an empty URL.
bool selectionHasUrls(const QSet<QUuid>& selection, const QList<ActivityItem>& rows);

} // namespace vemo
