#include "statistics/ActivityDataSet.h"

#include "statistics/SqlColumns.h"
#include "statistics/UsageAggregation.h"

#include "model/DayWindow.h"
#include "model/ProjectTreeViewModel.h"
#include "storage/ModelContext.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace vemo {

namespace {

SqlValue textListValue(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Durations are whole seconds, so "at least the threshold" is "at least its next whole number".
qint64 wholeSecondsThreshold(double seconds)
{
    const double threshold = std::ceil(std::max(seconds, 1.0));
    return threshold >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                   : qint64(threshold);
}

const char* sectionColumn(MenuType section)
{
    switch (section) {
    case MenuType::projects: return "projectId";
    case MenuType::tags: return "filterId";
    case MenuType::applications: return "appBundleId";
    case MenuType::websites: return "domainName";
    case MenuType::stats: break;
    }
    return nullptr;
}

SqlValue sectionSelection(const ActivityListQuery& query)
{
    switch (query.section) {
    case MenuType::projects: return uuidListValue(query.projectSelections);
    case MenuType::tags: return uuidListValue(query.filterSelections);
    case MenuType::applications: return textListValue(query.applicationSelections);
    case MenuType::websites: return textListValue(query.websiteSelections);
    case MenuType::stats: break;
    }
    return nullptr;
}

bool isSelectionEmpty(const ActivityListQuery& query)
{
    switch (query.section) {
    case MenuType::projects: return query.projectSelections.isEmpty();
    case MenuType::tags: return query.filterSelections.isEmpty();
    case MenuType::applications: return query.applicationSelections.isEmpty();
    case MenuType::websites: return query.websiteSelections.isEmpty();
    case MenuType::stats: break;
    }
    return true;
}

// The listed rows in store order, before merging.
QList<ActivityItem> fetchRows(const ActivityListQuery& query, const ProjectTreeViewModel& treeModel,
                              ModelContext& context)
{
    QList<ActivityItem> rows;
    const char* column = sectionColumn(query.section);
    if (!column || isSelectionEmpty(query) || treeModel.enableFilters().isEmpty())
        return rows;
    // The unary pluses keep SQLite on the startAt index: the range is what narrows the rows,
    // where the filterId or projectId index would walk a whole year of the enabled filters.
    std::string sql = "SELECT id, projectId, filterId, duration, appName, appBundleId, startAt, endAt, title, url "
                      "FROM Activity WHERE isDeleted = 0 AND startAt >= ? AND startAt <= ? AND endAt <= ? "
                      "AND duration >= ? AND +filterId IN (SELECT value FROM json_each(?)) AND +";
    sql += column;
    sql += " IN (SELECT value FROM json_each(?))";
    std::vector<SqlValue> bindings{instantValue(query.from),
                                   instantValue(query.to),
                                   instantValue(query.to),
                                   wholeSecondsThreshold(query.minimumDuration),
                                   uuidListValue(treeModel.enableFilters()),
                                   sectionSelection(query)};
    for (const QString& piece : searchPieces(query.searchText)) {
        sql += " AND instr(title || ' ' || url, ?) > 0";
        bindings.emplace_back(piece);
    }
    sql += " ORDER BY pk";
    std::array<quint32, 4> seed;
    QRandomGenerator::global()->fillRange(seed.data(), seed.size());
    QRandomGenerator random(seed.data(), qsizetype(seed.size()));
    const QHash<QUuid, QString>& projectNames = treeModel.projectNames();
    const QHash<QUuid, QString>& tagNames = treeModel.tagNames();
    context.select(sql, bindings, [&](SQLite::Statement& row) {
        const auto projectName = projectNames.constFind(columnUuid(row, 1));
        if (projectName == projectNames.constEnd())
            return;
        const auto tagName = tagNames.constFind(columnUuid(row, 2));
        if (tagName == tagNames.constEnd())
            return;
        rows.append(ActivityItem{.id = newRowId(random),
                                 .sourceIDs = {columnUuid(row, 0)},
                                 .duration = row.getColumn(3).getInt64(),
                                 .projectName = *projectName,
                                 .tagName = *tagName,
                                 .appName = columnText(row, 4),
                                 .appBundleId = columnText(row, 5),
                                 .startAt = columnInstant(row, 6),
                                 .endAt = columnInstant(row, 7),
                                 .title = columnText(row, 8),
                                 .url = columnText(row, 9)});
    });
    return rows;
}

} // namespace

ActivityDataSet buildActivityDataSet(const ActivityListQuery& query, const ProjectTreeViewModel& treeModel,
                                     ModelContext& context)
{
    ActivityDataSet dataSet;
    dataSet.rows = fetchRows(query, treeModel, context);
    if (query.isShowTimeEntries)
        dataSet.hourlyDurations = hourlyDurations(dataSet.rows);
    if (query.isDetailUnified)
        dataSet.rows = unifyRecords(dataSet.rows);
    sortActivityItems(dataSet.rows);
    return dataSet;
}

QStringList searchPieces(const QString& searchText) { return searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QList<ActivityItem> unifyRecords(const QList<ActivityItem>& rows)
{
    QList<ActivityItem> merged;
    QHash<ActivityKey, qsizetype> groupRow;
    for (const ActivityItem& row : rows) {
        const ActivityKey key{row.title, row.url};
        const auto found = groupRow.constFind(key);
        if (found == groupRow.constEnd()) {
            groupRow.insert(key, merged.size());
            merged.append(row);
            continue;
        }
        ActivityItem& group = merged[*found];
        group.duration += row.duration;
        group.sourceIDs += row.sourceIDs;
        group.endAt = row.endAt;
    }
    return merged;
}

void sortActivityItems(QList<ActivityItem>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ActivityItem& a, const ActivityItem& b) {
        if (a.duration != b.duration)
            return a.duration > b.duration;
        return a.startAt < b.startAt;
    });
}

QList<qint64> hourlyDurations(const QList<ActivityItem>& rows)
{
    QList<qint64> totals(24, 0);
    const ZoneCalendar calendar;
    for (const ActivityItem& row : rows) {
        const int startHour = calendar.hour(row.startAt);
        if (startHour < 0)
            continue;
        const qint64 elapsed = row.startAt.msecsTo(row.endAt) / 1000;
        if (elapsed <= 0) {
            totals[startHour] += row.duration;
            continue;
        }
        // Each wall-clock hour from start to end gets the row's duration scaled by its share
        // of the elapsed seconds, truncated; the hour after 23 begins the next day.
        QDateTime cursor = row.startAt;
        int hour = startHour;
        while (cursor < row.endAt && hour >= 0) {
            const auto next = calendar.moment(calendar.date(cursor), hour + 1, 0, 0);
            if (!next || *next <= cursor)
                break;
            const QDateTime sliceEnd = std::min(*next, row.endAt);
            const qint64 seconds = cursor.msecsTo(sliceEnd) / 1000;
            totals[hour] += row.duration * seconds / elapsed;
            cursor = sliceEnd;
            hour = calendar.hour(cursor);
        }
    }
    return totals;
}

QList<QUuid> collectSourceIds(const QSet<QUuid>& selection, const QList<ActivityItem>& rows)
{
    QList<QUuid> ids;
    if (selection.isEmpty())
        return ids;
    for (const ActivityItem& row : rows) {
        if (selection.contains(row.id))
            ids += row.sourceIDs;
    }
    return ids;
}

bool selectionHasUrls(const QSet<QUuid>& selection, const QList<ActivityItem>& rows)
{
    return std::none_of(rows.begin(), rows.end(),
                        [&](const ActivityItem& row) { return row.url.isEmpty() && selection.contains(row.id); });
}

} // namespace vemo
