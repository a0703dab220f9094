// What one capture tick costs on the main thread: the fetch of projects and filters, the merge
// into 20 open captures, the journal of open captures (written every few ticks) and, when a
// capture ends, its match against the 100 filters of its application and the recording. The
// desktop is faked (its cost is bench_x11probe's); the store is a real one in a temporary folder.
#include "capture/CaptureEngine.h"
#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "model/Records.h"
#include "model/SharedState.h"
#include "storage/ModelContext.h"
#include "support/SilencedStdout.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace vemo;

namespace {

constexpr int kFilters = 100;
constexpr int kOpenCaptures = 20;
const QString kBundleId = QStringLiteral("org.example.Editor");

class Probe final : public WindowProbe {
public:
    bool isTrusted() override { return true; }
    std::optional<FrontWindow> frontWindow() override { return window; }
    FrontWindow window;
};

class Catalog final : public AppCatalog {
public:
    QStringList installedAppBundleIds() override { return {kBundleId}; }
    std::optional<AppEntry> applicationFor(const FrontWindow&) override
    {
        return AppEntry{kBundleId, QStringLiteral("Editor"), {}};
    }
    std::optional<AppEntry> entry(const QString&) override { return std::nullopt; }
};

class Runner final : public ScriptRunner {
public:
    ScriptResult run(const QString&) override { return {}; }
};

// A store with the built-in records and 100 filters of one application, most of which do not
// match; an engine with 20 open captures of that application, the front one first.
class Scene {
public:
    Scene()
        : m_clock(QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC)),
          m_settingsStore(m_directory.filePath(QStringLiteral("Vemo.conf")), QSettings::IniFormat),
          m_settings(&m_settingsStore),
          engine(probe, m_catalog, m_runner, m_settings)
    {
        Clock::install(&m_clock);
        QString error;
        context = ModelContext::open(m_directory.filePath(QStringLiteral("bench.store")), &error);
        auto others = Project::makeNameChangeOnly(QStringLiteral("Others"), true);
        context->insert(others);
        context->insert(std::make_shared<Filter>(others->id(), QStringLiteral("Unassigned"),
                                                 QStringLiteral("various apps"), QString(), true));
        auto work = std::make_shared<Project>(QStringLiteral("Work"), false);
        context->insert(work);
        for (int i = 0; i < kFilters; ++i) {
            const bool isRegex = i % 2 == 0;
            const QString expression =
                isRegex ? QStringLiteral("^Project %1 [-–] ").arg(i) : QStringLiteral("Topic %1").arg(i);
            const bool preprocess = i % 10 == 0;
            context->insert(std::make_shared<Filter>(
                work->id(), QStringLiteral("tag %1").arg(i), QStringLiteral("Editor"), kBundleId, expression, isRegex,
                QString(), false, 0, 0, preprocess, QStringLiteral("[A-Za-z ]+[0-9]+"), false, QString()));
        }
        context->save();
        engine.setJournalPath(captureJournalPath(context->path()));
        installedAppBundleIds() = QStringList{kBundleId};
        for (int i = 0; i < kOpenCaptures; ++i)
            showNext();
    }
    ~Scene()
    {
        context.reset();
        installedAppBundleIds().clear();
        Clock::install(nullptr);
    }

    static QString titleOf(int i) { return QStringLiteral("Project %1 – notes %1.txt – Editor").arg(i); }

    // The windows take turns in front, one per second, so each stays open.
    void showNext()
    {
        probe.window.title = titleOf(m_next);
        m_next = (m_next + 1) % kOpenCaptures;
        m_clock.advance(1000);
        engine.captureTick(*context);
    }
    // A capture last seen two minutes ago, long enough to be recorded at the next tick; the
    // default title is matched by one filter.
    void endOneCapture(const QString& title = titleOf(kOpenCaptures + 2))
    {
        auto idle = std::make_shared<CaptureData>();
        idle->name = QStringLiteral("Editor");
        idle->bundleId = kBundleId;
        idle->title = title;
        idle->url = QString();
        idle->duration = 30;
        idle->createdAt = m_clock.now().addSecs(-150);
        idle->updatedAt = m_clock.now().addSecs(-120);
        engine.openCaptures().push_back(std::move(idle));
    }

    // Filters of the application whose title pattern backtracks without end on slowTitle().
    void addSlowFilters(int count)
    {
        auto slow = std::make_shared<Project>(QStringLiteral("Slow"), false);
        context->insert(slow);
        for (int i = 0; i < count; ++i)
            context->insert(std::make_shared<Filter>(slow->id(), QStringLiteral("slow %1").arg(i),
                                                     QStringLiteral("Editor"), kBundleId, QStringLiteral("(a+)+$"),
                                                     true, QString(), false, 0, 0, false, QString(), false, QString()));
        context->save();
    }
    static QString slowTitle() { return QString(30, u'a') + u'b'; }

    Probe probe;
    std::unique_ptr<ModelContext> context;

private:
    QTemporaryDir m_directory;
    ManualClock m_clock;
    QSettings m_settingsStore;
    ApplicationSettings m_settings;
    Catalog m_catalog;
    Runner m_runner;
    int m_next = 0;

public:
    CaptureEngine engine;
};

// The tick of nearly every second: a window in front extends its capture, nothing ends.
void BM_CaptureTickSteady(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.showNext();
    state.counters["openCaptures"] = double(scene.engine.openCaptures().size());
}
BENCHMARK(BM_CaptureTickSteady)->Unit(benchmark::kMicrosecond);

// The longest tick when the tick ends some captures whose title sets off the slow filters; a
// batch of several stands for a tick that ends several windows at once, and the row without
// slow filters for what such a tick costs anyway.
void BM_CaptureTickSlowPatterns(benchmark::State& state)
{
    Scene scene;
    scene.addSlowFilters(int(state.range(0)));
    // Every cut-off match prints its line.
    const bench::SilencedStdout silenced;
    double worst = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(1); ++i)
            scene.endOneCapture(Scene::slowTitle());
        const auto start = std::chrono::steady_clock::now();
        scene.showNext();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
    }
    state.counters["worstTickMs"] = worst * 1000;
}
BENCHMARK(BM_CaptureTickSlowPatterns)
    ->ArgNames({"slowFilters", "endingCaptures"})
    ->Args({100, 1})
    ->Args({400, 1})
    ->Args({100, 5})
    ->Args({0, 5})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// A tick that ends one capture: it is matched against the 100 filters and recorded.
void BM_CaptureTickEndingOne(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.endOneCapture();
        state.ResumeTiming();
        scene.showNext();
    }
    state.counters["openCaptures"] = double(scene.engine.openCaptures().size());
}
BENCHMARK(BM_CaptureTickEndingOne)->Unit(benchmark::kMicrosecond);

// One write of the journal with the 20 open captures: the stretch a tick takes when it is due.
void BM_JournalWrite(benchmark::State& state)
{
    Scene scene;
    const CaptureJournal journal(captureJournalPath(scene.context->path()));
    for (auto _ : state)
        journal.write(scene.engine.openCaptures());
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMicrosecond);

// Another process holds the store's write lock (as an `sqlite3` shell in BEGIN IMMEDIATE would)
// while capture runs for 10 s: a tick per second, each ending a capture that is long enough to
// be recorded, and the autosave retrying. A 10 ms heartbeat on the same thread measures the
// longest stretch in which the event loop did not run.
void BM_MainThreadWhileStoreLocked(benchmark::State& state)
{
    Scene scene;
    SQLite::Database other(scene.context->path().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    for (auto _ : state) {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(1000);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            scene.endOneCapture();
            scene.showNext();
        });
        QElapsedTimer sinceBeat;
        qint64 longest = 0;
        QTimer beat;
        beat.setInterval(10);
        QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, sinceBeat.restart()); });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        sinceBeat.start();
        tick.start();
        beat.start();
        loop.exec();
        longest = std::max(longest, sinceBeat.elapsed());
        state.counters["longestStallMs"] = double(longest);
    }
    other.exec("ROLLBACK");
}
BENCHMARK(BM_MainThreadWhileStoreLocked)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An orderly quit while another process holds the store's write lock, with the program's wait
// for the lock: the 20 open captures are ended and left in the journal for the next start.
void BM_QuitWhileStoreLocked(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        for (int i = 0; i < 20 * 5; ++i)
            scene.showNext(); // each capture is in front long enough to be recorded
        SQLite::Database other(scene.context->path().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        scene.context->setBusyTimeout(5000);
        state.ResumeTiming();
        scene.engine.endAllCaptures(*scene.context);
        state.PauseTiming();
        other.exec("ROLLBACK");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuitWhileStoreLocked)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The model context's autosave timer needs an application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
