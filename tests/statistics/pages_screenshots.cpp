// Grabs the four usage pages (with the pie chart) and the two Stats charts into PNG files, at
// 760 and 560 points high, the charts also at their narrowest with the archived projects:
// pages-screenshots <folder> [store]. Without a store it makes one with two projects of
// equal name; with one (such as a generated year of data) it shows its last 30 days.

#include "model/Clock.h"
#include "model/DayWindow.h"
#include "model/Records.h"
#include "statistics/StatsChartView.h"
#include "statistics/UsagePageView.h"
#include "widgets/ContentViewState.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include <cstdio>

using namespace vemo;

namespace {

void save(QWidget& widget, const QString& path)
{
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    const bool isSaved = widget.grab().save(path);
    std::printf("%s %s (%dx%d)\n", isSaved ? "saved" : "FAILED", qPrintable(path), widget.width(), widget.height());
}

QList<ProjectTreeItem> treeOf(ModelContext& context)
{
    QList<ProjectTreeItem> items;
    const auto projects = context.fetch<Project>("isDeleted = 0").value_or(std::vector<ProjectPtr>());
    const auto filters = context.fetch<Filter>("isDeleted = 0").value_or(std::vector<FilterPtr>());
    for (const auto& project : projects)
        items.append(ProjectTreeItem{project->id(), project->projectName(), 0, true, project->isArchived()});
    for (const auto& filter : filters) {
        for (ProjectTreeItem& item : items) {
            if (item.id == filter->projectId())
                item.filters.append(FilterTreeItem{filter->id(), filter->tagName(), 0, true});
        }
    }
    return items;
}

// Two projects named "Work", each with a "Mail" filter, and a third one with a long name.
void fillEqualNames(ModelContext& context, const QDateTime& now)
{
    const QStringList projects{"Work", "Work", "A project with a rather long name"};
    for (int i = 0; i < projects.size(); ++i) {
        auto project = std::make_shared<Project>(projects[i], false);
        context.insert(project);
        auto filter =
            std::make_shared<Filter>(project->id(), i < 2 ? QStringLiteral("Mail") : QStringLiteral("<b>R&D</b>"),
                                     QStringLiteral("Mail"), QStringLiteral("org.example.mail%1").arg(i), QString(),
                                     false, QString(), false, 0, 50 + 20 * i, false, QString(), false, QString());
        context.insert(filter);
        for (int day = 0; day < 14; ++day) {
            const qint64 seconds = 1800 + 900 * ((day + i) % 5);
            const QDateTime at = now.addDays(-day);
            context.insert(std::make_shared<TagUsage>(seconds, project->id(), filter->id(), at));
            context.insert(std::make_shared<AppUsage>(seconds, filter->id(), filter->appName() + QString::number(i),
                                                      filter->appBundleId(), at));
            context.insert(
                std::make_shared<WebUsage>(seconds, filter->id(), QStringLiteral("site%1.example.org").arg(i), at));
        }
    }
    context.save();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp"));
    const QString zone = QStringLiteral("Europe/Berlin");
    ManualClock clock(QDateTime(QDate(2026, 12, 18), QTime(14, 0), Qt::UTC), zone);
    Clock::install(&clock);
    QTemporaryDir scratch;
    const bool isGiven = argc > 2;
    const QString path = isGiven ? QString::fromLocal8Bit(argv[2]) : scratch.filePath(QStringLiteral("equal.store"));
    QString error;
    auto context = ModelContext::open(path, &error);
    if (!context) {
        std::printf("cannot open %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    if (!isGiven)
        fillEqualNames(*context, clock.now());
    const QString prefix = isGiven ? QStringLiteral("year-") : QStringLiteral("equal-");

    ProjectTreeViewModel tree;
    tree.setProjects(treeOf(*context));
    ContentViewState state;
    state.setMinSelectedDate(dayWindow(clock.now().addDays(-29))->start);
    state.setMaxSelectedDate(dayWindow(clock.now())->end);
    state.setIsShowPieChart(true);
    state.setProductivityViewWidth(450);
    for (auto kind :
         {UsagePageKind::projects, UsagePageKind::tags, UsagePageKind::applications, UsagePageKind::websites}) {
        UsagePageView page(kind, state, tree, *context);
        page.resize(520, 760);
        page.show();
        save(page, folder.filePath(prefix + usagePageViewName(kind) + QStringLiteral(".png")));
        page.resize(520, 560);
        save(page, folder.filePath(prefix + usagePageViewName(kind) + QStringLiteral("-560.png")));
    }
    QWidget stats;
    auto* layout = new QHBoxLayout(&stats);
    layout->addWidget(new StatsChartView(StatsChartView::Kind::productivity, state, tree, *context));
    auto* projects = new StatsChartView(StatsChartView::Kind::projects, state, tree, *context);
    layout->addWidget(projects);
    stats.resize(1100, 560);
    stats.show();
    save(stats, folder.filePath(prefix + QStringLiteral("stats.png")));
    projects->percentageSwitch()->setChecked(true);
    save(stats, folder.filePath(prefix + QStringLiteral("stats-percentage.png")));
    projects->percentageSwitch()->setChecked(false);
    // The narrowest charts, with the archived projects too.
    tree.setIsShowArchivedProject(true);
    tree.updateEnabledFilters();
    state.setProductivityViewWidth(300);
    stats.resize(700, 560);
    save(stats, folder.filePath(prefix + QStringLiteral("stats-narrow.png")));
    Clock::install(nullptr);
    return 0;
}
