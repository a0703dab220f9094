// The activity list on a store holding a generated year of data (about 500,000 activities):
// its reload (the data set and the table model) for the busiest day and for 30 days ending on
// it, unify off and on, with and without a two-word search, each beside its floor: the same
// query stepped through the SQLite C API on a connection of its own, reading every column the
// rows need and building nothing. Then one assignment of 100 activities with the rebuild of
// their days' usage totals and the reload it causes.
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
#include "support/YearOfData.h"
#include "widgets/ContentViewState.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

using namespace vemo;

namespace {

const QString kSearch = QStringLiteral("Item  17");

QString uuidListJson(const QList<QUuid>& ids)
{
    QJsonArray array;
    for (const QUuid& id : ids)
        array.append(id.toString(QUuid::WithoutBraces).toUpper());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

struct BenchStore {
    BenchStore()
    {
        path = directory.filePath(QStringLiteral("year.store"));
        QString error;
        if (!bench::generateYearOfData(path, options, &error))
            qFatal("cannot generate the store: %s", qPrintable(error));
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
        if (sqlite3_open_v2(path.toUtf8().constData(), &floorDatabase, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open the floor connection");
    }
    ~BenchStore() { sqlite3_close(floorDatabase); }

    ActivityListQuery query(int days, bool unify, bool search) const
    {
        ActivityListQuery query;
        // The generated year begins on its busiest day: the longer range runs on from it.
        query.from = dayWindowOfDate(busiestDay)->start;
        query.to = dayWindowOfDate(busiestDay.addDays(days - 1))->end;
        query.projectSelections = projectIds;
        query.isDetailUnified = unify;
        query.searchText = search ? kSearch : QString();
        return query;
    }

    // The same rows as the data set's query: every needed column read, nothing built.
    qint64 floorRows(const ActivityListQuery& query)
    {
        std::string sql = "SELECT id, projectId, filterId, duration, appName, appBundleId, startAt, endAt, title, url "
                          "FROM Activity WHERE isDeleted = 0 AND startAt >= ? AND startAt <= ? AND endAt <= ? "
                          "AND duration >= ? AND +filterId IN (SELECT value FROM json_each(?)) "
                          "AND +projectId IN (SELECT value FROM json_each(?))";
        const QStringList pieces = searchPieces(query.searchText);
        for (qsizetype i = 0; i < pieces.size(); ++i)
            sql += " AND instr(title || ' ' || url, ?) > 0";
        sql += " ORDER BY pk";
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(floorDatabase, sql.c_str(), -1, &statement, nullptr);
        const QByteArray filters = uuidListJson(tree.enableFilters()).toUtf8();
        const QByteArray projects = uuidListJson(query.projectSelections).toUtf8();
        sqlite3_bind_int64(statement, 1, query.from.toMSecsSinceEpoch());
        sqlite3_bind_int64(statement, 2, query.to.toMSecsSinceEpoch());
        sqlite3_bind_int64(statement, 3, query.to.toMSecsSinceEpoch());
        sqlite3_bind_int64(statement, 4, 1);
        sqlite3_bind_text(statement, 5, filters.constData(), int(filters.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 6, projects.constData(), int(projects.size()), SQLITE_STATIC);
        QList<QByteArray> words;
        for (const QString& piece : pieces)
            words << piece.toUtf8();
        for (qsizetype i = 0; i < words.size(); ++i)
            sqlite3_bind_text(statement, int(7 + i), words[i].constData(), int(words[i].size()), SQLITE_STATIC);
        qint64 rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < 10; ++column) {
                if (column == 3 || column == 6 || column == 7)
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, column));
                else
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            }
            ++rows;
        }
        sqlite3_finalize(statement);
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
    sqlite3* floorDatabase = nullptr;
};

std::unique_ptr<BenchStore> generatedStore;

BenchStore& benchStore()
{
    if (!generatedStore)
        generatedStore = std::make_unique<BenchStore>();
    return *generatedStore;
}

double floorMilliseconds(BenchStore& store, const ActivityListQuery& query)
{
    constexpr int kRounds = 30;
    store.floorRows(query);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round)
        store.floorRows(query);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

// The floor's time and the measured time as a multiple of it.
void reportFloor(benchmark::State& state, BenchStore& store, const ActivityListQuery& query,
                 std::chrono::steady_clock::time_point start)
{
    const double perIteration =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
        / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double floor = floorMilliseconds(store, query);
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = perIteration / floor;
}

// Arguments: days, unify, search.
void BM_ActivityDataSet(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const ActivityListQuery query = store.query(int(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    qsizetype rows = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const ActivityDataSet dataSet = buildActivityDataSet(query, store.tree, *store.context);
        rows = dataSet.rows.size();
        benchmark::DoNotOptimize(dataSet.rows.data());
    }
    reportFloor(state, store, query, start);
    state.counters["rows"] = double(rows);
    state.counters["floor_rows"] = double(store.floorRows(query));
}

// The whole reload as the view sees it: selection emptied, data set built, table model reset.
void BM_ActivityReload(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const ActivityListQuery query = store.query(int(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    ContentViewState viewState;
    viewState.setMinSelectedDate(query.from);
    viewState.setMaxSelectedDate(query.to);
    viewState.setIsDetailUnified(query.isDetailUnified);
    viewState.setSearchText(query.searchText);
    ActivityList list(viewState, store.tree, *store.context, *store.settings);
    ActivityTableModel model(list, viewState);
    viewState.setProjectSelections(query.projectSelections);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        list.updateDataSet();
        benchmark::DoNotOptimize(model.rowCount());
    }
    reportFloor(state, store, query, start);
    state.counters["rows"] = double(model.rowCount());
}

void reloadArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"days", "unify", "search"});
    for (int days : {1, 30})
        for (int unify : {0, 1})
            benchmark->Args({days, unify, 0});
    benchmark->Args({1, 0, 1});
    benchmark->Args({30, 0, 1});
    benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ActivityDataSet)->Apply(reloadArguments);
BENCHMARK(BM_ActivityReload)->Apply(reloadArguments);

// Files 100 listed activities of the busiest day under another filter, each round the other
// of two: the assignment, the rebuild of the days they cover and the reload that follows.
void BM_AssignHundred(benchmark::State& state)
{
    BenchStore& store = benchStore();
    const ActivityListQuery query = store.query(1, false, false);
    ContentViewState viewState;
    viewState.setMinSelectedDate(query.from);
    viewState.setMaxSelectedDate(query.to);
    ActivityList list(viewState, store.tree, *store.context, *store.settings);
    viewState.setProjectSelections(query.projectSelections);
    QList<QUuid> ids;
    for (const ActivityItem& row : list.dataSet()) {
        if (ids.size() == 100)
            break;
        ids += row.sourceIDs;
    }
    int round = 0;
    for (auto _ : state)
        list.assignSelection(ids, store.assignTargets[(round++) % 2]);
    state.counters["activities"] = double(ids.size());
    state.counters["listed"] = double(list.dataSet().size());
}
BENCHMARK(BM_AssignHundred)->Unit(benchmark::kMillisecond);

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
