// The activity list on a store holding a generated year of data (about 500,000 activities),
// for the busiest day and for 30 days starting on it, unify off and on, with a two-word search
// and with the hourly totals:
// - BM_ActivityDataSet: the data set alone, built as the list's loader builds it, on a
//   read-only connection of its own;
// - BM_ActivityReload: the whole reload as the view sees it, from the trigger until the rows
//   have replaced the shown ones in the table model (the build runs on the loader's thread);
// - BM_AssignHundred: one assignment of 100 listed activities with the rebuild of their days'
//   usage totals and the reload it causes, until its rows are shown.
// For the last two, main_cpu_ms is the CPU time the main thread spent and trigger_ms the
// wall-clock time of the call that started the reload (which may wait for the disk);
// slowest_ms is the longest single assignment.
// Each data set and reload is measured beside its floor, in the same iterations: the plain SQL
// that yields the same rows in the same order, stepped through the SQLite C API on a
// connection of its own, reading every column the rows need and building nothing. floor_rows
// shows that it yields as many rows; x_floor is time / floor.
#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "model/DayWindow.h"
#include "model/ProjectTreeViewModel.h"
#include "statistics/ActivityDataSet.h"
#include "statistics/ActivityList.h"
#include "statistics/ActivityTableModel.h"
#include "storage/ActivityQueries.h"
#include "storage/ModelContext.h"
#include "storage/ProjectQueries.h"
#include "support/SqliteFloor.h"
#include "support/YearOfData.h"
#include "widgets/ContentViewState.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

using namespace vemo;

namespace {

const QString kSearch = QStringLiteral("Item  17");

using Clocked = std::chrono::steady_clock;

double millisecondsSince(Clocked::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clocked::now() - start).count();
}

// CPU time of the calling thread: what the main thread spends, without its waits.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::string utf8(const QString& text) { return text.toStdString(); }

struct BenchStore {
    BenchStore()
    {
        path = directory.filePath(QStringLiteral("year.store"));
        QString error;
        if (!bench::generateYearOfData(path, options, &error))
            qFatal("cannot generate the store: %s", qPrintable(error));
        // On the disk before measuring, as a store in use is: else the first sync of the file
        // in an iteration pays for writing out the whole generated year.
        const int generated = ::open(path.toLocal8Bit().constData(), O_RDONLY);
        if (generated < 0 || ::fsync(generated) != 0)
            qFatal("cannot sync the store: %s", std::strerror(errno));
        ::close(generated);
        clock.setTimeZoneId(options.timeZoneId);
        clock.set(*wallClockMoment(options.lastDay, 18, 0, 0, options.timeZoneId));
        Clock::install(&clock);
        context = ModelContext::open(path, &error);
        if (!context)
            qFatal("cannot open the store: %s", qPrintable(error));
        settingsStore =
            std::make_unique<QSettings>(directory.filePath(QStringLiteral("Vemo.conf")), QSettings::IniFormat);
        settings = std::make_unique<ApplicationSettings>(settingsStore.get());

        QList<ProjectTreeItem> projects;
        const std::vector<FilterPtr> filters = fetchFilters(*context);
        for (const ProjectPtr& project : fetchProjects(*context)) {
            ProjectTreeItem item;
            item.id = project->id();
            item.name = project->projectName();
            for (const FilterPtr& filter : filters) {
                if (filter->projectId() != project->id())
                    continue;
                FilterTreeItem filterItem;
                filterItem.id = filter->id();
                filterItem.name = filter->tagName();
                item.filters << filterItem;
            }
            projectIds << project->id();
            projects << item;
        }
        tree.setProjects(projects);
        for (const FilterPtr& filter : filters)
            assignTargets << filter->id();

        qsizetype most = -1;
        for (QDate day = options.lastDay.addDays(1 - options.days); day <= options.lastDay; day = day.addDays(1)) {
            const DayWindow window = *dayWindowOfDate(day, options.timeZoneId);
            const qsizetype count = qsizetype(fetchActivities(window.start, window.end, *context).size());
            if (count > most) {
                most = count;
                busiestDay = day;
            }
        }
        std::fprintf(stderr, "busiest day %s with %lld activities\n", qPrintable(busiestDay.toString(Qt::ISODate)),
                     qint64(most));
        // As the list's loader opens the store.
        if (sqlite3_open_v2(path.toUtf8().constData(), &readDatabase, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK)
            qFatal("cannot open the read connection");
        floor = std::make_unique<bench::FloorConnection>(path);
    }
    ~BenchStore()
    {
        floor.reset();
        sqlite3_close(readDatabase);
    }

    ActivityListQuery query(const benchmark::State& state) const
    {
        ActivityListQuery query;
        // The generated year begins on its busiest day: the longer range runs on from it.
        const int days = int(state.range(0));
        query.from = dayWindowOfDate(busiestDay)->start;
        query.to = dayWindowOfDate(busiestDay.addDays(days - 1))->end;
        query.projectSelections = projectIds;
        query.isDetailUnified = state.range(1) != 0;
        query.searchText = state.range(2) != 0 ? kSearch : QString();
        query.isShowTimeEntries = state.range(3) != 0;
        query.takeTree(tree);
        query.timeZoneId = options.timeZoneId;
        return query;
    }

    // The rows of `query` as plain SQL gives them, in store order: the enabled filters and the
    // selection through json_each, each search word with instr on the title or the URL. The
    // range's row numbers are taken from the startAt index first, so that SQLite visits the rows
    // in store order instead of sorting them (faster than "ORDER BY pk" over the index by a fifth
    // to a third). Returns their number.
    qint64 floorRows(const ActivityListQuery& query)
    {
        const QStringList pieces = searchPieces(query.searchText);
        std::string sql = "SELECT id, projectId, filterId, duration, appName, appBundleId, startAt, endAt, title, url "
                          "FROM Activity WHERE pk IN (SELECT pk FROM Activity WHERE startAt >= ?1 AND startAt <= ?2) "
                          "AND isDeleted = 0 AND endAt <= ?2 AND duration >= ?3 "
                          "AND +filterId IN (SELECT value FROM json_each(?4)) "
                          "AND +projectId IN (SELECT value FROM json_each(?5))";
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const std::string parameter = "?" + std::to_string(6 + i);
            sql += " AND (instr(title, " + parameter + ") > 0 OR instr(url, " + parameter + ") > 0)";
        }
        sql += " ORDER BY pk";
        bench::FloorStatement& statement = floor->statement(sql);
        statement.bind(1, query.from.toMSecsSinceEpoch())
            .bind(2, query.to.toMSecsSinceEpoch())
            .bind(3, std::int64_t(1))
            .bind(4, utf8(std::get<QString>(uuidListValue(query.enableFilters))))
            .bind(5, utf8(std::get<QString>(uuidListValue(query.projectSelections))));
        for (qsizetype i = 0; i < pieces.size(); ++i)
            statement.bind(int(6 + i), utf8(pieces[i]));
        // Each column read as what it holds: duration, startAt and endAt are integers.
        qint64 rows = 0;
        std::int64_t sum = 0;
        for (; statement.step(); ++rows) {
            for (int column = 0; column < 10; ++column) {
                if (column == 3 || column == 6 || column == 7)
                    sum += statement.integer(column);
                else
                    sum += std::int64_t(statement.text(column).size());
            }
        }
        bench::floorSink = bench::floorSink + sum;
        return rows;
    }

    bench::YearOfDataOptions options;
    QTemporaryDir directory;
    QString path;
    ManualClock clock;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<QSettings> settingsStore;
    std::unique_ptr<ApplicationSettings> settings;
    ProjectTreeViewModel tree;
    QList<QUuid> projectIds;
    QList<QUuid> assignTargets;
    QDate busiestDay;
    sqlite3* readDatabase = nullptr;
    std::unique_ptr<bench::FloorConnection> floor;
};

std::unique_ptr<BenchStore> generatedStore;

BenchStore& benchStore()
{
    if (!generatedStore)
        generatedStore = std::make_unique<BenchStore>();
    return *generatedStore;
}

void reportFloor(benchmark::State& state, double measured, double floor, qint64 floorRows)
{
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["floor_ms"] = floor / iterations;
    state.counters["x_floor"] = measured / floor;
    state.counters["floor_rows"] = double(floorRows);
}

// Arguments: days, unify, search, hours.
void BM_ActivityDataSet(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const ActivityListQuery query = store.query(state);
    qsizetype rows = 0;
    qint64 floorRows = 0;
    double measured = 0;
    double floor = 0;
    for (auto _ : state) {
        const auto start = Clocked::now();
        const ActivityDataSet dataSet = buildActivityDataSet(query, store.readDatabase);
        const double elapsed = millisecondsSince(start);
        state.SetIterationTime(elapsed / 1e3);
        measured += elapsed;
        rows = dataSet.rows.size();
        benchmark::DoNotOptimize(dataSet.rows.data());
        const auto floorStart = Clocked::now();
        floorRows = store.floorRows(query);
        floor += millisecondsSince(floorStart);
    }
    reportFloor(state, measured, floor, floorRows);
    state.counters["rows"] = double(rows);
}

// What the main thread spent on one reload: the CPU time from the trigger until the rows are
// shown, and the wall-clock time of the trigger itself (it may wait for the disk).
struct MainThread {
    double cpu = 0;
    double trigger = 0;
    MainThread& operator+=(const MainThread& other)
    {
        cpu += other.cpu;
        trigger += other.trigger;
        return *this;
    }
};

// Starts a reload of `list` with `start` and waits until its rows are in the table model.
template <typename Start>
MainThread reloadAndWait(ActivityList& list, Start start)
{
    const double cpu = threadCpuMilliseconds();
    const auto triggered = Clocked::now();
    start();
    const double trigger = millisecondsSince(triggered);
    if (list.isReloading()) {
        QEventLoop loop;
        QObject::connect(&list, &ActivityList::dataSetChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return {threadCpuMilliseconds() - cpu, trigger};
}

void reportMainThread(benchmark::State& state, const MainThread& spent)
{
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["main_cpu_ms"] = spent.cpu / iterations;
    state.counters["trigger_ms"] = spent.trigger / iterations;
}

void BM_ActivityReload(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const ActivityListQuery query = store.query(state);
    ContentViewState viewState;
    viewState.setMinSelectedDate(query.from);
    viewState.setMaxSelectedDate(query.to);
    viewState.setIsDetailUnified(query.isDetailUnified);
    viewState.setSearchText(query.searchText);
    viewState.setIsShowTimeEntries(query.isShowTimeEntries);
    ActivityList list(viewState, store.tree, *store.context, *store.settings);
    ActivityTableModel model(list, viewState);
    reloadAndWait(list, [&] { viewState.setProjectSelections(query.projectSelections); });
    qint64 floorRows = 0;
    double measured = 0;
    MainThread mainThread;
    double floor = 0;
    for (auto _ : state) {
        const auto start = Clocked::now();
        mainThread += reloadAndWait(list, [&] { list.updateDataSet(); });
        const double elapsed = millisecondsSince(start);
        state.SetIterationTime(elapsed / 1e3);
        measured += elapsed;
        benchmark::DoNotOptimize(model.rowCount());
        const auto floorStart = Clocked::now();
        floorRows = store.floorRows(query);
        floor += millisecondsSince(floorStart);
    }
    reportFloor(state, measured, floor, floorRows);
    reportMainThread(state, mainThread);
    state.counters["rows"] = double(model.rowCount());
}

void reloadArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"days", "unify", "search", "hours"});
    for (int days : {1, 30}) {
        for (int unify : {0, 1})
            benchmark->Args({days, unify, 0, 0});
        benchmark->Args({days, 0, 1, 0});
        benchmark->Args({days, 0, 0, 1});
    }
    benchmark->UseManualTime();
    benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ActivityDataSet)->Apply(reloadArguments);
BENCHMARK(BM_ActivityReload)->Apply(reloadArguments);

// Files 100 listed activities of the busiest day under another filter, each round the other
// of two: the assignment, the rebuild of the days they cover and the reload that follows,
// until its rows are shown.
void BM_AssignHundred(benchmark::State& state)
{
    BenchStore& store = benchStore();
    ContentViewState viewState;
    viewState.setMinSelectedDate(dayWindowOfDate(store.busiestDay)->start);
    viewState.setMaxSelectedDate(dayWindowOfDate(store.busiestDay)->end);
    ActivityList list(viewState, store.tree, *store.context, *store.settings);
    reloadAndWait(list, [&] { viewState.setProjectSelections(store.projectIds); });
    QList<QUuid> ids;
    for (const ActivityItem& row : list.dataSet()) {
        if (ids.size() == 100)
            break;
        ids += row.sourceIDs;
    }
    int round = 0;
    MainThread mainThread;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = Clocked::now();
        mainThread += reloadAndWait(list, [&] { list.assignSelection(ids, store.assignTargets[(round++) % 2]); });
        const double spent = millisecondsSince(start);
        slowest = std::max(slowest, spent);
        state.SetIterationTime(spent / 1e3);
    }
    reportMainThread(state, mainThread);
    state.counters["slowest_ms"] = slowest;
    state.counters["activities"] = double(ids.size());
    state.counters["listed"] = double(list.dataSet().size());
}
BENCHMARK(BM_AssignHundred)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    generatedStore.reset();
    Clock::install(nullptr);
    return 0;
}
