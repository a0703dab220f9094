// Recording one activity and rebuilding one day's usage totals, each beside its floor: the
// same SQL stepped through the SQLite C API, reading every column by its type, with nothing
// of the model around it. Both run in this process on copies of one generated year of data
// (about 500,000 activities), taking turns; the floor has a copy of its own so that neither
// connection finds its cache spoilt by the other's writes. Time is the model's; the counters
// give the floor's time and the ratio of the two.
//
// The fsyncs of each side show apart by file: strace -f -y -e trace=fdatasync,fsync gives
// "year.store-wal" for the model and "floor.store-wal" for the floor.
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
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace vemo;

namespace {

std::string insertSql(const RecordSchema& schema)
{
    std::string sql = std::string("INSERT INTO ") + schema.table + " (pk, " + bench::columnList(schema) + ") VALUES (?";
    for (size_t i = 0; i < schema.fields.size(); ++i)
        sql += ", ?";
    return sql + ")";
}

// The position of a field in the rows of bench::fetchSql, after pk.
int columnOf(const RecordSchema& schema, const char* field)
{
    int column = 1;
    while (std::string(schema.fields[size_t(column - 1)].name) != field)
        ++column;
    return column;
}

std::string durationUpdateSql(const RecordSchema& schema)
{
    return std::string("UPDATE ") + schema.table + " SET duration = ? WHERE pk = ?";
}

const char* const kDayRecordsCondition = "isDeleted = 0 AND filterId = ? AND createdAt >= ? AND createdAt <= ?";
const char* const kRangeRecordsCondition = "isDeleted = 0 AND createdAt >= ? AND createdAt <= ?";
const char* const kRangeActivitiesCondition = "isDeleted = 0 AND startAt >= ? AND startAt <= ?";

std::int64_t nextPk(bench::FloorConnection& floor, const char* table)
{
    bench::FloorStatement& max = floor.statement(std::string("SELECT coalesce(max(pk), 0) FROM ") + table);
    max.step();
    const std::int64_t pk = max.integer(0) + 1;
    max.step(); // past its one row, which resets it
    return pk;
}

struct BenchStores {
    BenchStores()
    {
        const QString path = directory.filePath(QStringLiteral("year.store"));
        QString error;
        const auto summary = bench::generateYearOfData(path, options, &error);
        if (!summary)
            qFatal("cannot generate the store: %s", qPrintable(error));
        // The model context completes the store (its indexes) on opening; closing it folds the
        // log into the file, which is then copied whole.
        if (!ModelContext::open(path, &error))
            qFatal("cannot open the store: %s", qPrintable(error));
        if (!QFile::copy(path, floorPath()))
            qFatal("cannot copy the store");
        clock.setTimeZoneId(options.timeZoneId);
        clock.set(*wallClockMoment(options.lastDay, 18, 0, 0, options.timeZoneId));
        Clock::install(&clock);
        context = ModelContext::open(path, &error);
        if (!context)
            qFatal("cannot open the store: %s", qPrintable(error));
        floor = std::make_unique<bench::FloorConnection>(floorPath());
        floor->exec("PRAGMA synchronous = FULL");
    }
    ~BenchStores() { Clock::install(nullptr); }

    QString floorPath() const { return directory.filePath(QStringLiteral("floor.store")); }

    bench::YearOfDataOptions options;
    QTemporaryDir directory;
    ManualClock clock;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<bench::FloorConnection> floor;
};

std::unique_ptr<BenchStores> generatedStores;

BenchStores& benchStores()
{
    if (!generatedStores)
        generatedStores = std::make_unique<BenchStores>();
    return *generatedStores;
}

// Runs the model's operation and the floor's by turns (each goes first every other time) and
// reports the model's time, with the floor's and the ratio as counters: of the wall-clock time,
// which the disk's syncs dominate when writing, and of the thread's processor time.
void runAlternately(benchmark::State& state, const std::function<void()>& model, const std::function<void()>& floor)
{
    struct Spent {
        double wall = 0;
        double cpu = 0;
    };
    auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    auto timed = [&](const std::function<void()>& operation, Spent& total) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuNow();
        operation();
        total.cpu += cpuNow() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total.wall += wall;
        return wall;
    };
    Spent modelSpent;
    Spent floorSpent;
    bool modelFirst = true;
    for (auto _ : state) {
        double modelTime = 0;
        if (modelFirst) {
            modelTime = timed(model, modelSpent);
            timed(floor, floorSpent);
        } else {
            timed(floor, floorSpent);
            modelTime = timed(model, modelSpent);
        }
        modelFirst = !modelFirst;
        state.SetIterationTime(modelTime);
    }
    const double iterations = double(state.iterations());
    state.counters["floor_ms"] = floorSpent.wall / iterations * 1000;
    state.counters["ratio"] = floorSpent.wall > 0 ? modelSpent.wall / floorSpent.wall : 0;
    state.counters["model_cpu_ms"] = modelSpent.cpu / iterations * 1000;
    state.counters["floor_cpu_ms"] = floorSpent.cpu / iterations * 1000;
    state.counters["cpu_ratio"] = floorSpent.cpu > 0 ? modelSpent.cpu / floorSpent.cpu : 0;
}

// A browser activity of five seconds, ten milliseconds after the previous one, on the last
// day: each of the three kinds already has its record, which the recording adds to.
void BM_RecordOneActivityVsFloor(benchmark::State& state)
{
    BenchStores& stores = benchStores();
    ModelContext& context = *stores.context;
    FilterPtr browserFilter;
    for (const FilterPtr& filter : fetchFilters(context))
        if (!browserFilter && !filter->matchExpressionOfUrl().isEmpty())
            browserFilter = filter;
    const QString domain = browserFilter->matchExpressionOfUrl();
    const QString url = QStringLiteral("https://%1/page").arg(domain);
    const QString title = QStringLiteral("Item - Web Browser");
    const QDateTime firstStart = stores.clock.now();
    const DayWindow day = *dayWindow(firstStart);
    QDateTime modelStart = firstStart;

    bench::FloorConnection& floorStore = *stores.floor;
    const RecordSchema& activitySchema = Activity::staticSchema();
    bench::FloorStatement& insertActivity = floorStore.statement(insertSql(activitySchema));
    std::int64_t nextActivityPk = nextPk(floorStore, activitySchema.table);
    // Per kind: the day's records of the filter, of which the first with the activity's other
    // key field (the project, the bundle identifier or the domain) takes the duration.
    struct Kind {
        int keyColumn;
        int durationColumn;
        std::string keyText;
        bench::FloorStatement& select;
        bench::FloorStatement& update;
    };
    const std::string filterId = detail::uuidText(browserFilter->id()).toStdString();
    const std::string projectId = detail::uuidText(browserFilter->projectId()).toStdString();
    const std::string bundleId = browserFilter->appBundleId().toStdString();
    auto kind = [&](const RecordSchema& schema, const char* keyField, std::string keyText) {
        return Kind{columnOf(schema, keyField), columnOf(schema, "duration"), std::move(keyText),
                    floorStore.statement(bench::fetchSql(schema, kDayRecordsCondition)),
                    floorStore.statement(durationUpdateSql(schema))};
    };
    std::vector<Kind> kinds;
    kinds.push_back(kind(TagUsage::staticSchema(), "projectId", projectId));
    kinds.push_back(kind(AppUsage::staticSchema(), "appBundleId", bundleId));
    kinds.push_back(kind(WebUsage::staticSchema(), "domainName", domain.toStdString()));
    const std::string appName = browserFilter->appName().toStdString();
    const std::string floorUrl = url.toStdString();
    const std::string floorTitle = title.toStdString();
    const std::string floorDomain = domain.toStdString();
    std::int64_t floorStart = firstStart.toMSecsSinceEpoch();
    std::mt19937_64 random(20261218);
    std::int64_t sink = 0;

    auto model = [&] {
        auto activity = std::make_shared<Activity>(browserFilter->projectId(), browserFilter->id(),
                                                   browserFilter->appName(), browserFilter->appBundleId(), title, url,
                                                   domain, 5, modelStart, modelStart.addSecs(5));
        context.insert(activity);
        recordUsages(*activity, context);
        modelStart = modelStart.addMSecs(10);
    };
    auto floor = [&] {
        // A random identifier, as the model makes: it lands anywhere in the index of identifiers.
        const unsigned long long high = random();
        const unsigned long long low = random();
        char id[37];
        std::snprintf(id, sizeof id, "%08llX-%04llX-4%03llX-8%03llX-%012llX", high >> 32, (high >> 16) & 0xFFFF,
                      high & 0xFFF, low >> 52, low & 0xFFFFFFFFFFFFULL);
        const std::int64_t now = stores.clock.now().toMSecsSinceEpoch();
        floorStore.exec("BEGIN IMMEDIATE");
        insertActivity.bind(1, nextActivityPk++).bind(2, id).bind(3, projectId).bind(4, filterId);
        insertActivity.bind(5, appName).bind(6, bundleId).bind(7, floorTitle);
        insertActivity.bind(8, floorUrl)
            .bind(9, floorDomain)
            .bind(10, 5)
            .bind(11, floorStart)
            .bind(12, floorStart + 5000);
        insertActivity.bind(13, now).bind(14, now).bind(15, 0);
        for (int i = 16; i <= 20; ++i)
            insertActivity.bindNull(i);
        insertActivity.run();
        for (Kind& k : kinds) {
            k.select.bind(1, filterId).bind(2, day.start.toMSecsSinceEpoch()).bind(3, day.end.toMSecsSinceEpoch());
            std::int64_t found = 0;
            std::int64_t duration = 0;
            while (k.select.step()) {
                sink += k.select.readRow();
                if (!found && k.select.text(k.keyColumn) == k.keyText) {
                    found = k.select.integer(0);
                    duration = k.select.integer(k.durationColumn);
                }
            }
            if (!found)
                qFatal("the generated day lacks a record of the activity's key");
            k.update.bind(1, duration + 5).bind(2, found).run();
        }
        floorStore.exec("COMMIT");
        floorStart += 10;
    };
    runAlternately(state, model, floor);
    context.save();
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_RecordOneActivityVsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// The activity list's rebuild after it reassigned or deleted activities: the three kinds of the
// day before the last, 1,369 activities and about 240 records, all of which exist already.
void BM_RebuildOneDayVsFloor(benchmark::State& state)
{
    BenchStores& stores = benchStores();
    ModelContext& context = *stores.context;
    const DayWindow day = *dayWindowOfDate(stores.options.lastDay.addDays(-1));
    const std::int64_t from = day.start.toMSecsSinceEpoch();
    const std::int64_t to = day.end.toMSecsSinceEpoch();

    bench::FloorConnection& floorStore = *stores.floor;
    const RecordSchema& activitySchema = Activity::staticSchema();
    bench::FloorStatement& selectActivities =
        floorStore.statement(bench::fetchSql(activitySchema, kRangeActivitiesCondition));
    struct Kind {
        std::vector<int> keyColumns; // in the record's row and in the activity's row
        std::vector<int> activityKeyColumns;
        bench::FloorStatement& select;
        bench::FloorStatement& update;
    };
    auto kind = [&](const RecordSchema& schema, std::vector<const char*> keyFields) {
        std::vector<int> recordColumns;
        std::vector<int> activityColumns;
        for (const char* field : keyFields) {
            recordColumns.push_back(columnOf(schema, field));
            activityColumns.push_back(columnOf(activitySchema, field));
        }
        return Kind{recordColumns, activityColumns,
                    floorStore.statement(bench::fetchSql(schema, kRangeRecordsCondition)),
                    floorStore.statement(durationUpdateSql(schema))};
    };
    std::vector<Kind> kinds;
    kinds.push_back(kind(TagUsage::staticSchema(), {"projectId", "filterId"}));
    kinds.push_back(kind(AppUsage::staticSchema(), {"filterId", "appBundleId"}));
    kinds.push_back(kind(WebUsage::staticSchema(), {"filterId", "domainName"}));
    const int durationColumn = columnOf(activitySchema, "duration");
    const int domainColumn = columnOf(activitySchema, "domainName");
    std::int64_t sink = 0;

    auto model = [&] { rebuildUsages(day.start, day.end, context); };
    // The range is one day, so the floor's keys leave the day out.
    auto floor = [&] {
        struct Row {
            std::vector<std::string> keys; // per kind
            std::int64_t duration;
        };
        std::vector<Row> activities;
        selectActivities.bind(1, from).bind(2, to);
        while (selectActivities.step()) {
            sink += selectActivities.readRow();
            Row row{{}, selectActivities.integer(durationColumn)};
            for (const Kind& k : kinds) {
                std::string key;
                for (int c : k.activityKeyColumns)
                    key.append(selectActivities.text(c)).push_back('|');
                row.keys.push_back(std::move(key));
            }
            if (selectActivities.text(domainColumn).empty())
                row.keys[2].clear(); // left out of the web totals
            activities.push_back(std::move(row));
        }
        struct Totals {
            std::vector<std::int64_t> pks;
            std::vector<std::int64_t> sums;
            std::unordered_map<std::string, size_t> first;
        };
        std::vector<Totals> totals(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i) {
            Kind& k = kinds[i];
            k.select.bind(1, from).bind(2, to);
            while (k.select.step()) {
                sink += k.select.readRow();
                std::string key;
                for (int c : k.keyColumns)
                    key.append(k.select.text(c)).push_back('|');
                totals[i].first.try_emplace(std::move(key), totals[i].pks.size());
                totals[i].pks.push_back(k.select.integer(0));
            }
            totals[i].sums.assign(totals[i].pks.size(), 0);
        }
        for (const Row& row : activities) {
            for (size_t i = 0; i < kinds.size(); ++i) {
                if (row.keys[i].empty())
                    continue;
                const auto found = totals[i].first.find(row.keys[i]);
                if (found != totals[i].first.end())
                    totals[i].sums[found->second] += row.duration;
            }
        }
        floorStore.exec("BEGIN IMMEDIATE");
        for (size_t i = 0; i < kinds.size(); ++i) {
            for (size_t r = 0; r < totals[i].pks.size(); ++r)
                kinds[i].update.bind(1, totals[i].sums[r]).bind(2, totals[i].pks[r]).run();
        }
        floorStore.exec("COMMIT");
    };
    runAlternately(state, model, floor);
    state.counters["activities"] = double(fetchActivities(day.start, day.end, context).size());
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_RebuildOneDayVsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The model context's autosave timer needs an application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    generatedStores.reset();
    return 0;
}
