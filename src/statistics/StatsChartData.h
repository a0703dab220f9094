#pragma once

#include "model/DayWindow.h"
#include "model/DisplayItems.h"
#include "model/ProjectTreeViewModel.h"
#include "storage/ModelContext.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

namespace vemo {

// The days that the Stats charts show, oldest first, the last one holding `now`.
struct StatsDay {
    DayWindow window;
    QString label; // "M/d"
};
std::vector<StatsDay> statsDays(int daysAgo, const QDateTime& now);

struct ProjectChartData {
    // Per day, oldest first, one bar segment per shown project in tree order (hours); the
    // day's last segment carries the day's total seconds as its annotation.
    std::vector<BarChartData> rows;
    QHash<QString, qint64> durationPerDay;
    qint64 durationPeriodMaxHour = 0;
};
ProjectChartData loadProjectChart(const ProjectTreeViewModel& tree, int daysAgo, ModelContext& context);

// One bar per day: the duration-weighted mean rating of the day's counted time, in whole
// percent (productivityPercent); time of filters without a tag name counts nowhere.
std::vector<BarChartData> loadProductivityChart(const ProjectTreeViewModel& tree, int daysAgo, ModelContext& context);

// A segment's fraction of its day, 0 for an empty day.
double dayRatio(const BarChartData& row, const QHash<QString, qint64>& durationPerDay);
// A segment's height: its hours, or in percentage mode its share of the day in percent.
inline double segmentHeight(const BarChartData& row, const QHash<QString, qint64>& durationPerDay, bool isPercentage)
{
    return isPercentage ? dayRatio(row, durationPerDay) * 100.0 : row.value;
}
// Whether a segment of that fraction shows its project's name.
inline bool showsProjectName(double ratio) { return ratio > 0.1; }

// The narrowest chart width; the charts' frame is always at least this plus their margin.
inline constexpr int minimumStatsChartWidth = 300;
inline int statsChartFrameWidth(int viewWidth) { return std::max(viewWidth, minimumStatsChartWidth) + 24; }

} // namespace vemo
