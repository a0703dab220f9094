// The usage pages' and the Stats charts' reloads on a store holding a generated year of data,
// each next to its floor: the same grouped query prepared once and stepped through the SQLite
// C API on a connection of its own, reading every column and nothing more. Each reload's line
// carries floor_us and ratio (reload time / floor time, the two run in turn).
// The 365-day page reload also reports how much the process grew over its runs.
#include "model/Clock.h"
#include "model/DayWindow.h"
#include "model/Records.h"
#include "statistics/StatsChartData.h"
#include "statistics/UsageAggregation.h"
#include "storage/ModelContext.h"
#include "support/YearOfData.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace vemo;

namespace {

struct BenchStore {
    BenchStore()
    {
        path = directory.filePath(QStringLiteral("year.store"));
        QString error;
        const auto summary = bench::generateYearOfData(path, options, &error);
        if (!summary)
            qFatal("cannot generate the store: %s", qPrintable(error));
        clock.setTimeZoneId(options.timeZoneId);
        clock.set(*wallClockMoment(options.lastDay, 18, 0, 0, options.timeZoneId));
        Clock::install(&clock);
        context = ModelContext::open(path, &error);
        if (!context)
            qFatal("cannot open the store: %s", qPrintable(error));
        QList<ProjectTreeItem> items;
        const auto projects = context->fetch<Project>("isDeleted = 0").value_or(std::vector<ProjectPtr>());
        const auto filters = context->fetch<Filter>("isDeleted = 0").value_or(std::vector<FilterPtr>());
        for (const auto& project : projects)
            items.append(ProjectTreeItem{project->id(), project->projectName(), 0, true, project->isArchived()});
        for (const auto& filter : filters) {
            for (ProjectTreeItem& item : items) {
                if (item.id == filter->projectId())
                    item.filters.append(FilterTreeItem{filter->id(), filter->tagName(), 0, true});
            }
        }
        tree.setProjects(items);
        if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open the store's second connection");
    }
    ~BenchStore() { sqlite3_close(raw); }

    DayWindow lastDays(int count) const
    {
        return DayWindow{dayWindowOfDate(options.lastDay.addDays(1 - count))->start,
                         dayWindowOfDate(options.lastDay)->end};
    }

    bench::YearOfDataOptions options;
    QTemporaryDir directory;
    QString path;
    ManualClock clock;
    std::unique_ptr<ModelContext> context;
    ProjectTreeViewModel tree;
    sqlite3* raw = nullptr;
};

std::unique_ptr<BenchStore> generatedStore;

BenchStore& benchStore()
{
    if (!generatedStore)
        generatedStore = std::make_unique<BenchStore>();
    return *generatedStore;
}

// A prepared statement of the second connection with its bound values, stepped to the end.
class RawQuery {
public:
    RawQuery(sqlite3* database, const char* sql)
    {
        if (sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK)
            qFatal("cannot prepare: %s", sqlite3_errmsg(database));
    }
    ~RawQuery() { sqlite3_finalize(m_statement); }
    RawQuery& bind(int index, qint64 value)
    {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    RawQuery& bind(int index, const QByteArray& text)
    {
        m_texts.append(text);
        sqlite3_bind_text(m_statement, index, m_texts.back().constData(), int(text.size()), SQLITE_STATIC);
        return *this;
    }
    // Steps through every row, reading each column as the aggregation does.
    qint64 run()
    {
        qint64 checksum = 0;
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(m_statement); ++i) {
                if (sqlite3_column_type(m_statement, i) == SQLITE_INTEGER)
                    checksum += sqlite3_column_int64(m_statement, i);
                else
                    checksum += sqlite3_column_bytes(m_statement, i) + (sqlite3_column_text(m_statement, i) ? 1 : 0);
            }
        }
        sqlite3_reset(m_statement);
        return checksum;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    QList<QByteArray> m_texts;
};

QByteArray enabledFilters(const BenchStore& store)
{
    return std::get<QString>(uuidListValue(store.tree.enableFilters())).toUtf8();
}

const char* pageSql(UsagePageKind kind)
{
    switch (kind) {
    case UsagePageKind::projects:
        return "SELECT projectId, sum(duration), min(pk) FROM TagUsage WHERE isDeleted = 0 AND createdAt >= ? "
               "AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) GROUP BY projectId ORDER BY 3";
    case UsagePageKind::tags:
        return "SELECT filterId, sum(duration), min(pk) FROM TagUsage WHERE isDeleted = 0 AND createdAt >= ? "
               "AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) GROUP BY filterId ORDER BY 3";
    case UsagePageKind::applications:
        return "SELECT appBundleId, sum(duration), min(pk), appName, filterId FROM AppUsage WHERE isDeleted = 0 "
               "AND createdAt >= ? AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) "
               "GROUP BY appBundleId ORDER BY 3";
    case UsagePageKind::websites:
        return "SELECT domainName, sum(duration), min(pk) FROM WebUsage WHERE isDeleted = 0 AND createdAt >= ? "
               "AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) AND domainName <> '' "
               "GROUP BY domainName ORDER BY 3";
    }
    return "";
}

const char* const kDaysSql =
    "WITH days(i, s, e) AS (SELECT key, json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?)) "
    "SELECT days.i, u.filterId, sum(u.duration) FROM days JOIN TagUsage u "
    "ON u.createdAt >= days.s AND u.createdAt <= days.e "
    "WHERE u.isDeleted = 0 AND u.filterId IN (SELECT value FROM json_each(?)) GROUP BY days.i, u.filterId";

QByteArray dayBounds(int daysAgo)
{
    QJsonArray bounds;
    for (const StatsDay& day : statsDays(daysAgo, currentMoment()))
        bounds.append(QJsonArray{day.window.start.toMSecsSinceEpoch(), day.window.end.toMSecsSinceEpoch()});
    return QJsonDocument(bounds).toJson(QJsonDocument::Compact);
}

// Runs `reload` and the floor in turn, so that both meet the same load of the machine; the
// reload's own time is the iteration time, the floor's is reported beside it.
void measureAgainstFloor(benchmark::State& state, const std::function<void()>& reload,
                         const std::function<qint64()>& floor)
{
    using Clock = std::chrono::steady_clock;
    double reloadSeconds = 0;
    double floorSeconds = 0;
    qint64 checksum = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        reload();
        const auto reloaded = Clock::now();
        checksum += floor();
        const auto floored = Clock::now();
        const double seconds = std::chrono::duration<double>(reloaded - start).count();
        state.SetIterationTime(seconds);
        reloadSeconds += seconds;
        floorSeconds += std::chrono::duration<double>(floored - reloaded).count();
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["floor_us"] = floorSeconds / double(state.iterations()) * 1e6;
    state.counters["ratio"] = reloadSeconds / floorSeconds;
}

void BM_PageReload(benchmark::State& state, UsagePageKind kind)
{
    BenchStore& store = benchStore();
    const DayWindow range = store.lastDays(int(state.range(0)));
    RawQuery floor(store.raw, pageSql(kind));
    floor.bind(1, range.start.toMSecsSinceEpoch())
        .bind(2, range.end.toMSecsSinceEpoch())
        .bind(3, enabledFilters(store));
    size_t rows = 0;
    measureAgainstFloor(
        state,
        [&] {
            const auto data = loadUsagePage(kind, store.tree, range.start, range.end, *store.context);
            rows = data->table.size();
            benchmark::DoNotOptimize(data->durationTotal);
        },
        [&] { return floor.run(); });
    state.counters["rows"] = double(rows);
}
BENCHMARK_CAPTURE(BM_PageReload, projects, UsagePageKind::projects)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PageReload, tags, UsagePageKind::tags)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PageReload, applications, UsagePageKind::applications)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PageReload, websites, UsagePageKind::websites)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

qint64 residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : 0;
}

// A whole year on the Applications page, many times: the process must not keep growing.
void BM_YearPageReloadMemory(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const DayWindow range = store.lastDays(365);
    loadUsagePage(UsagePageKind::applications, store.tree, range.start, range.end, *store.context);
    const qint64 before = residentKilobytes();
    for (auto _ : state) {
        const auto data =
            loadUsagePage(UsagePageKind::applications, store.tree, range.start, range.end, *store.context);
        benchmark::DoNotOptimize(data->durationTotal);
    }
    state.counters["rss_growth_kb"] = double(residentKilobytes() - before);
}
BENCHMARK(BM_YearPageReloadMemory)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ProjectChartReload(benchmark::State& state)
{
    BenchStore& store = benchStore();
    RawQuery floor(store.raw, kDaysSql);
    floor.bind(1, dayBounds(14)).bind(2, enabledFilters(store));
    measureAgainstFloor(
        state,
        [&] {
            const ProjectChartData data = loadProjectChart(store.tree, 14, *store.context);
            benchmark::DoNotOptimize(data.durationPeriodMaxHour);
        },
        [&] { return floor.run(); });
}
BENCHMARK(BM_ProjectChartReload)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ProductivityChartReload(benchmark::State& state)
{
    BenchStore& store = benchStore();
    RawQuery ratings(store.raw, "SELECT id, rating FROM Filter WHERE tagName <> '' ORDER BY pk");
    RawQuery floor(store.raw, kDaysSql);
    floor.bind(1, dayBounds(14)).bind(2, enabledFilters(store));
    measureAgainstFloor(
        state,
        [&] {
            const std::vector<BarChartData> rows = loadProductivityChart(store.tree, 14, *store.context);
            benchmark::DoNotOptimize(rows.data());
        },
        [&] { return ratings.run() + floor.run(); });
}
BENCHMARK(BM_ProductivityChartReload)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    generatedStore.reset();
    Clock::install(nullptr);
    return 0;
}
