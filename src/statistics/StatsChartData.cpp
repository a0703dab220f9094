#include "statistics/StatsChartData.h"

#include "model/SharedHelpers.h"
#include "statistics/SqlColumns.h"
#include "statistics/UsageAggregation.h"

#include <QSet>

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

// The days' bounds as the query takes them: [[start, end], ...] in milliseconds.
QString dayBoundsValue(const std::vector<StatsDay>& days)
{
    QString json;
    json.reserve(qsizetype(days.size()) * 30 + 2);
    json += QLatin1Char('[');
    for (const StatsDay& day : days) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += QLatin1Char('[') + QString::number(day.window.start.toMSecsSinceEpoch()) + QLatin1Char(',')
                + QString::number(day.window.end.toMSecsSinceEpoch()) + QLatin1Char(']');
    }
    json += QLatin1Char(']');
    return json;
}

DayFilterSeconds secondsPerDayAndFilter(const std::vector<StatsDay>& days, const ProjectTreeViewModel& tree,
                                        ModelContext& context)
{
    DayFilterSeconds seconds(days.size());
    context.select(kDayFilterSql, {dayBoundsValue(days), uuidListValue(tree.enableFilters())},
                   [&](SQLite::Statement& columns) {
                       const qint64 day = columns.getColumn(0).getInt64();
                       const QUuid filterId = columnUuid(columns, 1);
                       const qint64 duration = columns.getColumn(2).getInt64();
                       if (day >= 0 && size_t(day) < seconds.size())
                           seconds[size_t(day)][filterId] += duration;
                   });
    return seconds;
}

// A project that the charts show, with its filters that count: those switched on and enabled.
struct ShownProject {
    const ProjectTreeItem* item;
    QList<QUuid> countedFilters;
};

// Worked out once per reload, not once per day.
std::vector<ShownProject> shownProjects(const ProjectTreeViewModel& tree)
{
    const QSet<QUuid> enabled(tree.enableFilters().begin(), tree.enableFilters().end());
    std::vector<ShownProject> shown;
    for (const ProjectTreeItem& project : tree.projects()) {
        if (project.isArchived && !tree.isShowArchivedProject())
            continue;
        ShownProject entry{&project, {}};
        for (const FilterTreeItem& filter : project.filters) {
            if (filter.isToggled && enabled.contains(filter.id))
                entry.countedFilters.append(filter.id);
        }
        shown.push_back(std::move(entry));
    }
    return shown;
}

} // namespace

std::vector<StatsDay> statsDays(int daysAgo, const QDateTime& now)
{
    std::vector<StatsDay> days;
    // One calendar for all the days: opening one costs more than the questions asked of it.
    const ZoneCalendar calendar;
    const QDate today = calendar.date(now);
    for (int i = 0; i < daysAgo; ++i) {
        const QDate date = today.addDays(i - daysAgo + 1);
        if (const auto window = calendar.dayWindowOfDate(date))
            days.push_back({*window, date.toString(QStringLiteral("M/d"))});
    }
    return days;
}

ProjectChartData loadProjectChart(const ProjectTreeViewModel& tree, int daysAgo, ModelContext& context)
{
    ProjectChartData data;
    const std::vector<StatsDay> days = statsDays(daysAgo, currentMoment());
    const DayFilterSeconds seconds = secondsPerDayAndFilter(days, tree, context);
    const std::vector<ShownProject> projects = shownProjects(tree);
    data.rows.reserve(days.size() * projects.size());
    qint64 maxDay = 0;
    for (size_t i = 0; i < days.size(); ++i) {
        qint64 dayTotal = 0;
        for (const ShownProject& project : projects) {
            qint64 projectTotal = 0;
            for (const QUuid& filter : project.countedFilters)
                projectTotal += seconds[i].value(filter);
            dayTotal += projectTotal;
            data.rows.push_back({newRowId(), days[i].label, double(projectTotal) / 3600.0, 0, project.item->name});
        }
        if (!projects.empty())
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
    // The counted filters that have a rating, with it; the others count nowhere.
    std::vector<std::pair<QUuid, qint64>> rated;
    for (const ShownProject& project : shownProjects(tree)) {
        for (const QUuid& filter : project.countedFilters) {
            if (const auto rating = ratings.constFind(filter); rating != ratings.constEnd())
                rated.emplace_back(filter, *rating);
        }
    }
    std::vector<BarChartData> rows;
    rows.reserve(days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        qint64 total = 0;
        qint64 weighted = 0;
        for (const auto& [filter, rating] : rated) {
            const qint64 duration = seconds[i].value(filter);
            total += duration;
            weighted += duration * rating;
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
