#pragma once

#include "model/DisplayItems.h"
#include "widgets/MenuItems.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <stop_token>
#include <vector>

struct sqlite3;

namespace vemo {

class ProjectTreeViewModel;

// What decides which recorded activities the activity list shows. It holds copies of
// everything it needs, so that a data set can be built away from the main thread.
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
    // The tree model's at the reload: the enabled filters and the names of projects and tags.
    QList<QUuid> enableFilters;
    QHash<QUuid, QString> projectNames;
    QHash<QUuid, QString> tagNames;
    // The user's zone, for the hourly totals.
    QString timeZoneId;

    // Copies the tree model's part.
    void takeTree(const ProjectTreeViewModel& treeModel);
};

struct ActivityDataSet {
    // In display order: longest first, then earliest start.
    QList<ActivityItem> rows;
    // Empty, or the 24 hourly totals of the rows before merging (with isShowTimeEntries).
    QList<qint64> hourlyDurations;
};

// The rows of the range's activities that pass the threshold, the enabled filters, the
// section's selection, the name look-ups and the search, in store order; then merged when
// unified: one row per title and URL (compared as canonically equivalent texts), the first
// row of each group with the group's total duration, every source id in store order and the
// end of the group's last row; then ordered.
// Reads the store through `database`, a connection that only the calling thread uses. A
// failed read prints its reason and gives no rows; a stop requested through `stop` ends the
// build soon, with no rows.
ActivityDataSet buildActivityDataSet(const ActivityListQuery& query, sqlite3* database,
                                     const std::stop_token& stop = {});

// The search words: `searchText` cut at every U+0020 blank (other white space is an ordinary
// character), empty pieces dropped. A row is listed when every word occurs, case-sensitively,
// in its title, one blank and its URL.
QStringList searchPieces(const QString& searchText);
// What the hourly totals read of a row: its start and end in milliseconds since the epoch
// and its duration in seconds.
struct TimedRow {
    qint64 startAt = 0;
    qint64 endAt = 0;
    qint64 duration = 0;
};
// The seconds of the rows on each wall-clock hour of the day, 0 to 23, in the clock's time
// zone or `timeZoneId`.
QList<qint64> hourlyDurations(const std::vector<TimedRow>& rows, const QString& timeZoneId = {});

// The source ids of the selected rows, row by row.
QList<QUuid> collectSourceIds(const QSet<QUuid>& selection, const QList<ActivityItem>& rows);
// Whether no selected row has an empty URL.
bool selectionHasUrls(const QSet<QUuid>& selection, const QList<ActivityItem>& rows);

} // namespace vemo
