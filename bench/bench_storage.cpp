// The data-access functions on a store holding a generated year of data (about 500,000
// activities): range fetches of the usage records and the activity list's fetch of a day,
// each beside its floor, recording one activity and rebuilding one day's totals. The store is
// generated once per run into a temporary folder; the figures include SQLite's work and the
// record objects' creation.
#include "model/Clock.h"
#include "model/DayWindow.h"
#include "model/Records.h"
#include "storage/ActivityQueries.h"
#include "storage/ModelContext.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "support/SqliteFloor.h"
#include "support/YearOfData.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

using namespace vemo;

namespace {

struct BenchStore {
    BenchStore()
    {
        const QString path = directory.filePath(QStringLiteral("year.store"));
        QString error;
        const auto summary = bench::generateYearOfData(path, options, &error);
        if (!summary)
            qFatal("cannot generate the store: %s", qPrintable(error));
        std::fprintf(stderr, "generated %lld activities, %lld tag, %lld app and %lld web usage records\n",
                     summary->activities, summary->tagUsages, summary->appUsages, summary->webUsages);
        clock.setTimeZoneId(options.timeZoneId);
        clock.set(*wallClockMoment(options.lastDay, 18, 0, 0, options.timeZoneId));
        Clock::install(&clock);
        context = ModelContext::open(path, &error);
        if (!context)
            qFatal("cannot open the store: %s", qPrintable(error));
        floor = std::make_unique<bench::FloorConnection>(path);
    }

    // Reads look at days well before the last one, which the writing benchmarks add to.
    DayWindow readDays(int count) const
    {
        const QDate last = options.lastDay.addDays(-100);
        return DayWindow{dayWindowOfDate(last.addDays(1 - count))->start, dayWindowOfDate(last)->end};
    }

    bench::YearOfDataOptions options;
    QTemporaryDir directory;
    ManualClock clock;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<bench::FloorConnection> floor;
};

std::unique_ptr<BenchStore> generatedStore;

// Generated on first use, so that a run filtered to other benchmarks does not pay for it.
BenchStore& benchStore()
{
    if (!generatedStore)
        generatedStore = std::make_unique<BenchStore>();
    return *generatedStore;
}

// Runs a data-access function and its floor (the same SQL through the C API, see
// SqliteFloor.h) alternately, each timed on its own, and checks that both read the same rows.
// The reported time is the function's. The counters give the floor's median time, the median
// ratio of the two runs of one iteration (they sit close together in time, so other work on
// the machine touches both alike) and the ratio of the best times, which other work on the
// machine cannot lengthen.
template <typename Operation, typename Floor>
void runBesideFloor(benchmark::State& state, Operation operation, Floor floor)
{
    using Steady = std::chrono::steady_clock;
    std::vector<double> floorTimes;
    std::vector<double> ratios;
    double bestTime = std::numeric_limits<double>::max();
    double bestFloorTime = std::numeric_limits<double>::max();
    size_t records = 0;
    std::int64_t floorRows = 0;
    bool isFloorFirst = false;
    const auto timed = [](auto& run) {
        const auto start = Steady::now();
        run();
        return std::chrono::duration<double>(Steady::now() - start).count();
    };
    const auto runOperation = [&] { records = operation(); };
    const auto runFloor = [&] { floorRows = floor(); };
    for (auto _ : state) {
        double floorTime = 0;
        if (isFloorFirst)
            floorTime = timed(runFloor);
        const double took = timed(runOperation);
        if (!isFloorFirst)
            floorTime = timed(runFloor);
        state.SetIterationTime(took);
        floorTimes.push_back(floorTime);
        ratios.push_back(took / floorTime);
        bestTime = std::min(bestTime, took);
        bestFloorTime = std::min(bestFloorTime, floorTime);
        isFloorFirst = !isFloorFirst;
    }
    if (std::int64_t(records) != floorRows)
        state.SkipWithError("the function and its floor read different rows");
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    state.counters["records"] = double(records);
    state.counters["floor_us"] = median(floorTimes) * 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["best_ratio"] = bestTime / bestFloorTime;
}

template <typename T>
std::vector<std::shared_ptr<T>> fetchUsages(const DayWindow& range, ModelContext& context)
{
    if constexpr (std::is_same_v<T, TagUsage>)
        return fetchTagUsages(range.start, range.end, context);
    else if constexpr (std::is_same_v<T, AppUsage>)
        return fetchAppUsages(range.start, range.end, context);
    else
        return fetchWebUsages(range.start, range.end, context);
}

template <typename T>
void BM_FetchUsages(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const DayWindow range = store.readDays(int(state.range(0)));
    bench::FloorStatement& floor = store.floor->statement(
        bench::fetchSql(T::staticSchema(), "isDeleted = 0 AND createdAt >= ? AND createdAt <= ?"));
    floor.bind(1, range.start.toMSecsSinceEpoch());
    floor.bind(2, range.end.toMSecsSinceEpoch());
    runBesideFloor(
        state,
        [&] {
            const auto usages = fetchUsages<T>(range, *store.context);
            benchmark::DoNotOptimize(usages.data());
            return usages.size();
        },
        [&] { return floor.readAll(); });
}
BENCHMARK_TEMPLATE(BM_FetchUsages, TagUsage)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FetchUsages, AppUsage)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FetchUsages, WebUsage)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FetchActivitiesOneDay(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const DayWindow day = store.readDays(1);
    bench::FloorStatement& floor = store.floor->statement(
        bench::fetchSql(Activity::staticSchema(), "isDeleted = 0 AND startAt >= ? AND startAt <= ? AND endAt <= ?"));
    floor.bind(1, day.start.toMSecsSinceEpoch());
    floor.bind(2, day.end.toMSecsSinceEpoch());
    floor.bind(3, day.end.toMSecsSinceEpoch());
    runBesideFloor(
        state,
        [&] {
            const auto activities = fetchActivities(day.start, day.end, *store.context);
            benchmark::DoNotOptimize(activities.data());
            return activities.size();
        },
        [&] { return floor.readAll(); });
}
BENCHMARK(BM_FetchActivitiesOneDay)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the capture engine does per ended capture: insert the activity, then the three
// recorders, which find the day's record of each key and save once.
void BM_RecordOneActivity(benchmark::State& state)
{
    BenchStore& store = benchStore();
    ModelContext& context = *store.context;
    FilterPtr browserFilter;
    for (const FilterPtr& filter : fetchFilters(context))
        if (!browserFilter && !filter->matchExpressionOfUrl().isEmpty())
            browserFilter = filter;
    const QString domain = browserFilter->matchExpressionOfUrl();
    QDateTime startAt = store.clock.now();
    for (auto _ : state) {
        auto activity = std::make_shared<Activity>(
            browserFilter->projectId(), browserFilter->id(), browserFilter->appName(), browserFilter->appBundleId(),
            QStringLiteral("Item - Web Browser"), QStringLiteral("https://%1/page").arg(domain), domain, 5, startAt,
            startAt.addSecs(5));
        context.insert(activity);
        recordUsages(*activity, context);
        startAt = startAt.addMSecs(10);
    }
    context.save();
}
BENCHMARK(BM_RecordOneActivity)->Unit(benchmark::kMillisecond);

void BM_RebuildOneDay(benchmark::State& state)
{
    BenchStore& store = benchStore();
    ModelContext& context = *store.context;
    const DayWindow day = *dayWindowOfDate(store.options.lastDay.addDays(-1));
    for (auto _ : state)
        rebuildUsages(day.start, day.end, context);
    state.counters["activities"] = double(fetchActivities(day.start, day.end, context).size());
}
BENCHMARK(BM_RebuildOneDay)->Unit(benchmark::kMillisecond);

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
