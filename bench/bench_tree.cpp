// The sidebar tree on a generated year of data with 200 projects of 10 filters: a selection
// change (the enabled filters, the durations of a 30-day range, the tree view updated and
// painted) and a rebuild of the tree from the store. Runs offscreen.
#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "model/DayWindow.h"
#include "model/ProjectTreeViewModel.h"
#include "model/SharedState.h"
#include "shell/ContentViewController.h"
#include "storage/ModelContext.h"
#include "support/YearOfData.h"
#include "tree/ProjectTreeView.h"
#include "widgets/ContentViewState.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace vemo;

namespace {

struct TreeBench {
    TreeBench()
    {
        options.projects = 200;
        options.filters = 2000;
        const QString path = directory.filePath(QStringLiteral("year.store"));
        QString error;
        const auto summary = bench::generateYearOfData(path, options, &error);
        if (!summary)
            qFatal("cannot generate the store: %s", qPrintable(error));
        std::fprintf(stderr, "generated %lld projects, %lld filters, %lld tag usage records\n", summary->projects,
                     summary->filters, summary->tagUsages);
        clock.setTimeZoneId(options.timeZoneId);
        clock.set(*wallClockMoment(options.lastDay, 18, 0, 0, options.timeZoneId));
        Clock::install(&clock);
        context = ModelContext::open(path, &error);
        if (!context)
            qFatal("cannot open the store: %s", qPrintable(error));
        settingsStore =
            std::make_unique<QSettings>(directory.filePath(QStringLiteral("Vemo.conf")), QSettings::IniFormat);
        settings = std::make_unique<ApplicationSettings>(settingsStore.get());
        controller = std::make_unique<ContentViewController>(state, treeModel, *context, productivity, *settings,
                                                             ContentViewController::Services{});
        state.setMinSelectedDate(dayWindowOfDate(options.lastDay.addDays(-29))->start);
        state.setMaxSelectedDate(dayWindowOfDate(options.lastDay)->end);
        controller->loadProjectTree();
        view = std::make_unique<ProjectTreeView>(treeModel, state, *context, *settings);
        view->resize(300, 800);
        view->show();
        state.setSelectedItems({treeModel.root().id});
        QCoreApplication::processEvents();
    }

    bench::YearOfDataOptions options;
    QTemporaryDir directory;
    ManualClock clock;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<QSettings> settingsStore;
    std::unique_ptr<ApplicationSettings> settings;
    ContentViewState state;
    ProjectTreeViewModel treeModel;
    Productivity productivity;
    std::unique_ptr<ContentViewController> controller;
    std::unique_ptr<ProjectTreeView> view;
};

std::unique_ptr<TreeBench> generatedTree;

TreeBench& treeBench()
{
    if (!generatedTree)
        generatedTree = std::make_unique<TreeBench>();
    return *generatedTree;
}

// One click: a project row and a filter row of another project, then the root again.
void BM_SelectionChange(benchmark::State& state)
{
    TreeBench& tree = treeBench();
    const QList<ProjectTreeItem>& projects = tree.treeModel.projects();
    const QList<QSet<QUuid>> selections{{projects[10].id, projects[50].filters[3].id}, {tree.treeModel.root().id}};
    int next = 0;
    for (auto _ : state) {
        tree.state.setSelectedItems(selections[next]);
        next = 1 - next;
        tree.view->viewport()->repaint();
    }
    state.counters["enabled"] = double(tree.treeModel.enableFilters().size());
}
BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMillisecond);

void BM_TreeRebuild(benchmark::State& state)
{
    TreeBench& tree = treeBench();
    for (auto _ : state) {
        tree.controller->rebuildProjectTree();
        tree.view->viewport()->repaint();
    }
    state.counters["projects"] = double(tree.treeModel.projects().size());
}
BENCHMARK(BM_TreeRebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    generatedTree.reset();
    Clock::install(nullptr);
    return 0;
}
