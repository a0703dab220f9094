#include "statistics/StatsChartData.h"

#include "model/SharedHelpers.h"
#include "statistics/SqlColumns.h"
#include "statistics/UsageAggregation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace vemo {

namespace {

// The counted seconds per day index and filter over the whole window, in one query: the days
// are bound as a JSON array of [start, end] pairs in milliseconds.
const char* const kDayFilterSql =
    "WITH days(i, s, e) AS (SELECT key, json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)) "
    "SELECT days.i, u.filterId, sum(u.duration) FROM days JOIN TagUsage u "
    "ON u.createdAt >= days.s AND u.createdAt <= days.e "
    "WHERE u.isDeleted = 0 AND u.filterId IN (SELECT value FROM json_each(?)) GROUP BY days.i, u.filterId";

using DayFilterSeconds = std::vector<QHash<QUuid, qint64>>;

DayFilterSeconds secondsPerDayAndFilter(const std::vector<StatsDay>& days, const ProjectTreeViewModel& tree,
                                        ModelContext& context)
{
    DayFilterSeconds seconds(days.size());
    QJsonArray bounds;
    for (const StatsDay& day : days)
        bounds.append(QJsonArray{day.window.start.toMSecsSinceEpoch(), day.window.end.toMSecsSinceEpoch()});
    context.select(
        kDayFilterSql,
        {QString::fromUtf8(QJsonDocument(bounds).toJson(QJsonDocument::Compact)), uuidListValue(tree.enableFilters())},
        [&](SQLite::Statement& columns) {
            const qint64 day = columns.getColumn(0).getInt64();
            const QUuid filterId = columnUuid(columns, 1);
            const qint64 duration = columns.getColumn(2).getInt64();
            if (day >= 0 && size_t(day) < seconds.size())
                seconds[size_t(day)][filterId] += duration;
        });
    return seconds;
}

bool isShown(const ProjectTreeItem& project, const ProjectTreeViewModel& tree)
{
    return !project.isArchived || tree.isShowArchivedProject();
}

bool isCounted(const FilterTreeItem& filter, const ProjectTreeViewModel& tree)
{
    return filter.isToggled && tree.enableFilters().contains(filter.id);
}

} // namespace

std::vector<StatsDay> statsDays(int daysAgo, const QDateTime& now)
{
    std::vector<StatsDay> days;
    const QDate today = calendarDate(now);
    for (int i = 0; i < daysAgo; ++i) {
        const QDate date = today.addDays(i - daysAgo + 1);
        if (const auto window = dayWindowOfDate(date))
            days.push_back({*window, date.toString(QStringLiteral("M/d"))});
    }
    return days;
}

ProjectChartData loadProjectChart(const ProjectTreeViewModel& tree, int daysAgo, ModelContext& context)
{
    ProjectChartData data;
    const std::vector<StatsDay> days = statsDays(daysAgo, currentMoment());
    const DayFilterSeconds seconds = secondsPerDayAndFilter(days, tree, context);
    qint64 maxDay = 0;
    for (size_t i = 0; i < days.size(); ++i) {
        qint64 dayTotal = 0;
        const size_t firstRow = data.rows.size();
        for (const ProjectTreeItem& project : tree.projects()) {
            if (!isShown(project, tree))
                continue;
            qint64 projectTotal = 0;
            for (const FilterTreeItem& filter : project.filters) {
                if (isCounted(filter, tree))
                    projectTotal += seconds[i].value(filter.id);
            }
            dayTotal += projectTotal;
            data.rows.push_back({newRowId(), days[i].label, double(projectTotal) / 3600.0, 0, project.name});
        }
        if (data.rows.size() > firstRow)
            data.rows.back().annotation = dayTotal;
        maxDay = std::max(maxDay, dayTotal);
        data.durationPerDay.insert(days[i].label, dayTotal);
    }
    data.durationPeriodMaxHour = maxDay / 3600;
    return data;
}

std::vector<BarChartData> loadProductivityChart(const ProjectTreeViewModel& tree, int daysAgo, ModelContext& context)
{
    QHash<QUuid, qint64> ratings;
    context.select(
        "SELECT id, rating FROM Filter WHERE tagName <> '' ORDER BY pk", {},
        [&](SQLite::Statement& columns) { ratings.insert(columnUuid(columns, 0), columns.getColumn(1).getInt64()); });
    const std::vector<StatsDay> days = statsDays(daysAgo, currentMoment());
    const DayFilterSeconds seconds = secondsPerDayAndFilter(days, tree, context);
    std::vector<BarChartData> rows;
    for (size_t i = 0; i < days.size(); ++i) {
        qint64 total = 0;
        qint64 weighted = 0;
        for (const ProjectTreeItem& project : tree.projects()) {
            if (!isShown(project, tree))
                continue;
            for (const FilterTreeItem& filter : project.filters) {
                const auto rating = ratings.constFind(filter.id);
                if (!isCounted(filter, tree) || rating == ratings.constEnd())
                    continue;
                const qint64 duration = seconds[i].value(filter.id);
                total += duration;
                weighted += duration * *rating;
            }
        }
        const int percent = productivityPercent(weighted, total);
        rows.push_back({newRowId(), days[i].label, double(percent), percent, QString()});
    }
    return rows;
}

double dayRatio(const BarChartData& row, const QHash<QString, qint64>& durationPerDay)
{
    const qint64 dayTotal = durationPerDay.value(row.name);
    // The segment's whole seconds come back exactly from its hours, so a tenth is a tenth.
    return dayTotal == 0 ? 0.0 : double(std::llround(row.value * 3600.0)) / double(dayTotal);
}

} // namespace vemo
