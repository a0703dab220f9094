#include "model/Records.h"
#include "model/SharedHelpers.h"
#include "statistics/ChartLegend.h"
#include "statistics/ChartTexts.h"
#include "statistics/StatsChartData.h"
#include "statistics/StatsChartView.h"
#include "support/TestSupport.h"
#include "widgets/ContentViewState.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QtTest>

#include <algorithm>

using namespace vemo;

namespace {

const QDateTime kNow(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC);

struct FilterSpec {
    QString tagName;
    qint64 rating = 100;
    bool isToggled = true;
};

struct ProjectSpec {
    QString name;
    QList<FilterSpec> filters;
    bool isArchived = false;
};

// The projects and filters as stored records and as the tree that shows them.
struct Charts {
    explicit Charts(const QList<ProjectSpec>& projects, const QDateTime& now = kNow,
                    const QString& zone = QStringLiteral("UTC"))
        : fixture(now, zone)
    {
        QList<ProjectTreeItem> items;
        for (const ProjectSpec& spec : projects) {
            auto project = std::make_shared<Project>(spec.name, spec.isArchived);
            fixture.context->insert(project);
            ProjectTreeItem item{project->id(), spec.name};
            item.isArchived = spec.isArchived;
            for (const FilterSpec& filterSpec : spec.filters) {
                auto filter = std::make_shared<Filter>(project->id(), filterSpec.tagName, QString(), QString(), QString(),
                                                       false, QString(), false, 0, filterSpec.rating, false, QString(),
                                                       false, QString());
                fixture.context->insert(filter);
                item.filters.append(FilterTreeItem{filter->id(), filterSpec.tagName, 0, filterSpec.isToggled});
            }
            items.append(item);
        }
        tree.setProjects(items);
    }
    // Seconds under the tree's filter `filter` of project `project`, `daysBack` days before now.
    void use(int project, int filter, qint64 seconds, int daysBack = 0)
    {
        const ProjectTreeItem& item = tree.projects()[project];
        fixture.context->insert(std::make_shared<TagUsage>(seconds, item.id, item.filters[filter].id,
                                                           fixture.clock.now().addDays(-daysBack)));
    }
    test::StoreFixture fixture;
    ProjectTreeViewModel tree;
};

// Twenty projects with one filter each, named as long as the editor allows for some.
QList<ProjectSpec> twentyProjects()
{
    QList<ProjectSpec> projects;
    for (int i = 0; i < 20; ++i)
        projects.append({i % 7 == 3 ? QStringLiteral("Project with a long name %1").arg(i, 2, 10, QLatin1Char('0'))
                                    : QStringLiteral("Project %1").arg(i),
                         {{QStringLiteral("f%1").arg(i)}}});
    return projects;
}

// The chart's plain texts of the given contents.
QList<QGraphicsSimpleTextItem*> sceneTexts(QChartView* view, const QStringList& texts)
{
    QList<QGraphicsSimpleTextItem*> found;
    for (QGraphicsItem* item : view->scene()->items()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && texts.contains(text->text()))
            found.append(text);
    }
    return found;
}

struct ShownText {
    QString text;
    QPolygonF shape; // in scene coordinates
};

// The texts among `texts` that the chart shows, whoever draws them, from left to right.
QList<ShownText> shownTexts(QChartView* view, const QStringList& texts)
{
    QList<ShownText> shown;
    for (QGraphicsItem* item : view->scene()->items()) {
        QString text;
        if (auto* plain = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            text = plain->text();
        else if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item))
            text = rich->toPlainText();
        if (item->isVisible() && texts.contains(text))
            shown.append({text, item->mapToScene(item->boundingRect())});
    }
    std::sort(shown.begin(), shown.end(), [](const ShownText& a, const ShownText& b) {
        return a.shape.boundingRect().center().x() < b.shape.boundingRect().center().x();
    });
    return shown;
}

const BarChartData& todaysRow(const ProjectChartData& data, int project, int projectsShown)
{
    return data.rows[data.rows.size() - size_t(projectsShown) + size_t(project)];
}

} // namespace

Q_DECLARE_METATYPE(QList<ProjectSpec>)
Q_DECLARE_METATYPE(StatsChartView::Kind)

class StatsChartTests : public QObject {
    Q_OBJECT

private slots:
    void dayWindows_data();
    void dayWindows();
    void projectSegmentsTotalsAndNames();
    void projectChartRowsPerShownProject_data();
    void projectChartRowsPerShownProject();
    void percentageHeights();
    void productivityPerDay_data();
    void productivityPerDay();
    void frameWidth_data();
    void frameWidth();
    void viewReloadsOnItsTriggersOnly();
    void viewWritesTheLowerBoundBack();
    void namesAreNeverMarkup();
    void textColourReadsOnItsBackground_data();
    void textColourReadsOnItsBackground();
    void textOverTwoColoursGetsAnOutline();
    void everyDayLabelShowsApart_data();
    void everyDayLabelShowsApart();
    void legendShowsEveryName();
    void namesReadOnTheirSegments();
};

void StatsChartTests::dayWindows_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("day");
    QTest::addColumn<qint64>("dayHours");
    QTest::newRow("across a month end") << QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC) << "UTC" << "2/20"
                                        << "3/5" << 7 << qint64(24);
    QTest::newRow("spring forward") << QDateTime(QDate(2026, 3, 30), QTime(10, 0), Qt::UTC) << "Europe/Berlin"
                                    << "3/17" << "3/30" << 12 << qint64(23);
    QTest::newRow("fall back") << QDateTime(QDate(2026, 10, 26), QTime(10, 0), Qt::UTC) << "Europe/Berlin"
                               << "10/13" << "10/26" << 12 << qint64(25);
}

void StatsChartTests::dayWindows()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, zone);
    QFETCH(int, day);
    ManualClock clock(now, zone);
    Clock::install(&clock);
    const std::vector<StatsDay> days = statsDays(14, now);
    Clock::install(nullptr);
    QCOMPARE(days.size(), size_t(14));
    QTEST(days.front().label, "first");
    QTEST(days.back().label, "last");
    // Whole days: each ends 1 ms before the next one starts, so nothing falls between them.
    for (size_t i = 1; i < days.size(); ++i)
        QCOMPARE(days[i - 1].window.end.addMSecs(1), days[i].window.start);
    const DayWindow& window = days[size_t(day)].window;
    QTEST(window.start.msecsTo(window.end.addMSecs(1)) / 3600000, "dayHours");
}

void StatsChartTests::projectSegmentsTotalsAndNames()
{
    Charts charts({{"A", {{"a"}}}, {"B", {{"b"}}}, {"C", {{"c"}}}});
    charts.use(0, 0, 18 * 60);      // below a tenth of 3h 5m
    charts.use(1, 0, 18 * 60 + 30); // exactly a tenth
    charts.use(2, 0, 11100 - 18 * 60 - 18 * 60 - 30);
    charts.use(2, 0, 7 * 3600 + 59 * 60, 3);
    const ProjectChartData data = loadProjectChart(charts.tree, 14, *charts.fixture.context);
    QCOMPARE(data.rows.size(), size_t(14 * 3));
    QCOMPARE(todaysRow(data, 2, 3).annotation, qint64(11100));
    QCOMPARE(formatDuration(todaysRow(data, 2, 3).annotation), QStringLiteral(" 3h 5m "));
    QCOMPARE(todaysRow(data, 0, 3).annotation, qint64(0));
    QVERIFY(!showsProjectName(dayRatio(todaysRow(data, 0, 3), data.durationPerDay)));
    QVERIFY(!showsProjectName(dayRatio(todaysRow(data, 1, 3), data.durationPerDay)));
    QVERIFY(showsProjectName(dayRatio(todaysRow(data, 2, 3), data.durationPerDay)));
    QCOMPARE(data.durationPeriodMaxHour, qint64(7));
    QCOMPARE(data.rows.front().name, QStringLiteral("12/5"));
    QCOMPARE(data.durationPerDay.value(QStringLiteral("12/5")), qint64(0));
}

void StatsChartTests::projectChartRowsPerShownProject_data()
{
    QTest::addColumn<QList<ProjectSpec>>("projects");
    QTest::addColumn<bool>("isShowArchived");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<qint64>("todaysTotal");
    QTest::newRow("no project") << QList<ProjectSpec>{} << false << QStringList{} << qint64(0);
    QTest::newRow("a project without filters still has its segments")
        << QList<ProjectSpec>{{"Work", {{"w"}}}, {"Empty", {}}} << false << QStringList{"Work", "Empty"}
        << qint64(600);
    QTest::newRow("a switched-off filter counts nowhere")
        << QList<ProjectSpec>{{"Work", {{"w", 100, false}}}, {"Home", {{"h"}}}} << false
        << QStringList{"Work", "Home"} << qint64(300);
    QTest::newRow("archived hidden") << QList<ProjectSpec>{{"Work", {{"w"}}}, {"Old", {{"o"}}, true}} << false
                                     << QStringList{"Work"} << qint64(600);
    QTest::newRow("archived shown") << QList<ProjectSpec>{{"Work", {{"w"}}}, {"Old", {{"o"}}, true}} << true
                                    << QStringList{"Work", "Old"} << qint64(900);
}

void StatsChartTests::projectChartRowsPerShownProject()
{
    QFETCH(QList<ProjectSpec>, projects);
    QFETCH(bool, isShowArchived);
    QFETCH(QStringList, shown);
    Charts charts(projects);
    charts.tree.setIsShowArchivedProject(isShowArchived);
    charts.tree.updateEnabledFilters();
    for (int i = 0; i < projects.size(); ++i) {
        if (!projects[i].filters.isEmpty())
            charts.use(i, 0, i == 0 ? 600 : 300);
    }
    const ProjectChartData data = loadProjectChart(charts.tree, 14, *charts.fixture.context);
    QCOMPARE(data.rows.size(), size_t(14 * shown.size()));
    QStringList todays;
    for (int i = 0; i < shown.size(); ++i)
        todays << todaysRow(data, i, int(shown.size())).projectName;
    QCOMPARE(todays, shown);
    if (!shown.isEmpty())
        QTEST(data.rows.back().annotation, "todaysTotal");
}

void StatsChartTests::percentageHeights()
{
    Charts charts({{"A", {{"a"}}}, {"B", {{"b"}}}});
    charts.use(0, 0, 2 * 3600);
    charts.use(1, 0, 6 * 3600);
    const ProjectChartData data = loadProjectChart(charts.tree, 14, *charts.fixture.context);
    QCOMPARE(segmentHeight(todaysRow(data, 0, 2), data.durationPerDay, true), 25.0);
    QCOMPARE(segmentHeight(todaysRow(data, 1, 2), data.durationPerDay, true), 75.0);
    QCOMPARE(segmentHeight(todaysRow(data, 1, 2), data.durationPerDay, false), 6.0);
    QCOMPARE(segmentHeight(data.rows.front(), data.durationPerDay, true), 0.0); // an empty day
}

void StatsChartTests::productivityPerDay_data()
{
    QTest::addColumn<QList<ProjectSpec>>("projects");
    QTest::addColumn<QList<qint64>>("seconds"); // per project, under its first filter
    QTest::addColumn<int>("percent");
    QTest::newRow("weighted by time") << QList<ProjectSpec>{{"A", {{"a", 100}}}, {"B", {{"b", 0}}}}
                                      << QList<qint64>{3600, 3 * 3600} << 25;
    QTest::newRow("9 s rated 90 is 90") << QList<ProjectSpec>{{"A", {{"a", 90}}}, {"B", {{"b", 0}}}}
                                        << QList<qint64>{9, 0} << 90;
    QTest::newRow("a switched-off filter counts nowhere")
        << QList<ProjectSpec>{{"A", {{"a", 100}}}, {"B", {{"b", 0, false}}}} << QList<qint64>{3600, 3600} << 100;
    QTest::newRow("an archived project counts nowhere")
        << QList<ProjectSpec>{{"A", {{"a", 100}}}, {"B", {{"b", 0}}, true}} << QList<qint64>{3600, 3600} << 100;
    QTest::newRow("a filter without tag name counts nowhere")
        << QList<ProjectSpec>{{"A", {{"", 100}}}, {"B", {{"b", 0}}}} << QList<qint64>{3600, 0} << 0;
    QTest::newRow("a day of 0") << QList<ProjectSpec>{{"A", {{"a", 80}}}, {"B", {{"b", 0}}}}
                                << QList<qint64>{0, 0} << 0;
}

void StatsChartTests::productivityPerDay()
{
    QFETCH(QList<ProjectSpec>, projects);
    QFETCH(QList<qint64>, seconds);
    Charts charts(projects);
    for (int i = 0; i < projects.size(); ++i)
        charts.use(i, 0, seconds[i]);
    const std::vector<BarChartData> rows = loadProductivityChart(charts.tree, 14, *charts.fixture.context);
    QCOMPARE(rows.size(), size_t(14));
    QTEST(int(rows.back().annotation), "percent");
    QCOMPARE(rows.back().value, double(rows.back().annotation));
    QCOMPARE(rows.front().annotation, qint64(0));
    QCOMPARE(rows.back().name, QStringLiteral("12/18"));
}

void StatsChartTests::frameWidth_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("frame");
    QTest::newRow("0 at start") << 0 << 324;
    QTest::newRow("negative") << -100 << 324;
    QTest::newRow("just below") << 299 << 324;
    QTest::newRow("the bound") << 300 << 324;
    QTest::newRow("wider") << 500 << 524;
}

void StatsChartTests::frameWidth()
{
    QFETCH(int, viewWidth);
    QTEST(statsChartFrameWidth(viewWidth), "frame");
}

void StatsChartTests::viewReloadsOnItsTriggersOnly()
{
    Charts charts({{"A", {{"a"}}}, {"B", {{"b"}}}});
    ContentViewState state;
    StatsChartView view(StatsChartView::Kind::projects, state, charts.tree, *charts.fixture.context);
    QSignalSpy reloads(&view, &StatsChartView::reloaded);
    view.show();
    QCOMPARE(reloads.count(), 1);
    state.toggleForceUpdate();
    test::endEventLoopTurn();
    charts.tree.setIsShowArchivedProject(true);
    test::endEventLoopTurn();
    charts.tree.modifyProjects([](QList<ProjectTreeItem>& projects) { projects[0].isExpanded = false; });
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 4);
    charts.use(0, 0, 3600);
    view.percentageSwitch()->setChecked(true);
    state.setMinSelectedDate(kNow.addDays(-3));
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 4);
    QVERIFY(view.overlayTexts().isEmpty()); // the switch only redraws what was loaded

    // The triggers of one turn make one reload at its end, which sees the last of them.
    state.toggleForceUpdate();
    charts.tree.modifyProjects([](QList<ProjectTreeItem>& projects) { projects[1].name = QStringLiteral("C"); });
    charts.tree.setIsShowArchivedProject(false);
    QCOMPARE(reloads.count(), 4);
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 5);
    QCOMPARE(view.dataSet().back().projectName, QStringLiteral("C"));
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 5);
}

void StatsChartTests::viewWritesTheLowerBoundBack()
{
    Charts charts({{"A", {{"a"}}}, {"B", {{"b"}}}});
    ContentViewState state;
    state.setProductivityViewWidth(120);
    StatsChartView view(StatsChartView::Kind::productivity, state, charts.tree, *charts.fixture.context);
    view.resize(800, 500);
    view.show();
    QCOMPARE(view.chartView()->parentWidget()->width(), 324);
    state.setProductivityViewWidth(100);
    QCOMPARE(state.productivityViewWidth(), 300);
    state.setProductivityViewWidth(400);
    QCOMPARE(view.chartView()->parentWidget()->width(), 424);
}

void StatsChartTests::namesAreNeverMarkup()
{
    const QString name = QStringLiteral("<i>R&amp;D</i>");
    Charts charts({{name, {{"a"}}}, {"B", {{"b"}}}});
    charts.use(0, 0, 3600);
    ContentViewState state;
    StatsChartView view(StatsChartView::Kind::projects, state, charts.tree, *charts.fixture.context);
    view.show();
    QVERIFY(view.overlayTexts().contains(name));
    QStringList legend;
    for (QLabel* label : view.findChild<ChartLegend*>()->nameLabels()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        legend << label->text();
    }
    QVERIFY(legend.contains(name));
}

void StatsChartTests::textColourReadsOnItsBackground_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("navy") << QColor(0x0c2b3e) << QColor(Qt::white);
    QTest::newRow("dark red") << QColor(0x7a2a1e) << QColor(Qt::white);
    QTest::newRow("middle blue") << QColor(0x209fdf) << QColor(Qt::black);
    QTest::newRow("yellow") << QColor(Qt::yellow) << QColor(Qt::black);
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
}

void StatsChartTests::textColourReadsOnItsBackground()
{
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QCOMPARE(textColourOn(background), text);
    // The better of the two always reads: at least the 4.5 asked of small text.
    QVERIFY(contrastRatio(textColourOn(background), background) >= 4.5);
    QCOMPARE(qRound(contrastRatio(Qt::black, Qt::white)), 21);
    QCOMPARE(contrastRatio(background, background), 1.0);
}

// A text half over black and half over white reads on neither in one colour: it gets an
// outline of the other colour behind it, and loses it once it lies on one colour only.
void StatsChartTests::textOverTwoColoursGetsAnOutline()
{
    QGraphicsScene scene;
    auto* text = scene.addSimpleText(QStringLiteral("Project 1"));
    const QRectF area(0, 0, 60, 12);
    const auto outline = [&]() -> QGraphicsPathItem* {
        return text->childItems().isEmpty() ? nullptr : dynamic_cast<QGraphicsPathItem*>(text->childItems().front());
    };
    makeReadable(*text, area,
                 [](const QPointF& point) { return point.x() < 30 ? QColor(0x0c2b3e) : QColor(0xf3f4f6); });
    QVERIFY(outline());
    QVERIFY(outline()->flags() & QGraphicsItem::ItemStacksBehindParent);
    QVERIFY(contrastRatio(outline()->brush().color(), text->brush().color()) >= 4.5);
    makeReadable(*text, area, [](const QPointF&) { return QColor(0x0c2b3e); });
    QCOMPARE(text->brush().color(), QColor(Qt::white));
    QVERIFY(!outline());
}

void StatsChartTests::everyDayLabelShowsApart_data()
{
    QTest::addColumn<StatsChartView::Kind>("kind");
    QTest::addColumn<int>("viewWidth");
    for (const int width : {300, 360, 450, 700}) {
        QTest::addRow("projects, %d", width) << StatsChartView::Kind::projects << width;
        QTest::addRow("productivity, %d", width) << StatsChartView::Kind::productivity << width;
    }
}

// All 14 day labels show, inside the chart and below its plot area, none touching the next.
void StatsChartTests::everyDayLabelShowsApart()
{
    QFETCH(StatsChartView::Kind, kind);
    QFETCH(int, viewWidth);
    Charts charts(twentyProjects());
    ContentViewState state;
    state.setProductivityViewWidth(viewWidth);
    StatsChartView view(kind, state, charts.tree, *charts.fixture.context);
    view.resize(statsChartFrameWidth(viewWidth), 560);
    view.show();
    QCoreApplication::processEvents();
    QStringList days;
    for (const StatsDay& day : statsDays(14, kNow))
        days << day.label;
    const QList<ShownText> labels = shownTexts(view.chartView(), days);
    QCOMPARE(labels.size(), 14);
    QChart* chart = view.chartView()->chart();
    const QRectF chartRect(QPointF(0, 0), chart->size());
    QPolygonF previous;
    for (int i = 0; i < labels.size(); ++i) {
        QCOMPARE(labels[i].text, days[i]);
        const QPolygonF& shape = labels[i].shape;
        QVERIFY2(chartRect.contains(shape.boundingRect()), qPrintable(days[i]));
        QVERIFY2(shape.boundingRect().top() > chart->plotArea().bottom(), qPrintable(days[i]));
        QVERIFY2(!shape.intersects(previous), qPrintable(days[i]));
        previous = shape;
    }
}

void StatsChartTests::legendShowsEveryName()
{
    Charts charts(twentyProjects());
    ContentViewState state;
    state.setProductivityViewWidth(300);
    StatsChartView view(StatsChartView::Kind::projects, state, charts.tree, *charts.fixture.context);
    view.resize(statsChartFrameWidth(300), 560);
    view.show();
    QCoreApplication::processEvents();
    QStringList names;
    for (QLabel* label : view.findChild<ChartLegend*>()->nameLabels()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY2(label->isVisible(), qPrintable(label->text()));
        const QRect shown(label->mapTo(&view, QPoint(0, 0)), label->size());
        QVERIFY2(view.rect().contains(shown), qPrintable(label->text()));
        names << label->text();
    }
    QStringList expected;
    for (const ProjectSpec& project : twentyProjects())
        expected << project.name;
    QCOMPARE(names, expected);

    // Past its first colours the theme's palette runs into near-white: every segment stays
    // visible on the chart's background, and no two names share a colour.
    QChart* chart = view.chartView()->chart();
    const QColor background = chart->backgroundBrush().color();
    QHash<QString, QColor> colours;
    for (QBarSet* set : static_cast<QAbstractBarSeries*>(chart->series().front())->barSets()) {
        QVERIFY2(contrastRatio(set->color(), background) >= 1.5, qPrintable(set->label()));
        colours.insert(set->label(), set->color());
    }
    QSet<QRgb> distinct;
    for (const QColor& colour : std::as_const(colours))
        distinct.insert(colour.rgb());
    QCOMPARE(distinct.size(), colours.size());
}

// A name lies on its segment in white or black, whichever reads on the segment's colour.
void StatsChartTests::namesReadOnTheirSegments()
{
    // Names shorter than the bars are wide, so that each lies on its segment alone.
    QList<ProjectSpec> projects;
    for (int i = 0; i < 10; ++i)
        projects.append({QStringLiteral("P%1").arg(i), {{QStringLiteral("f%1").arg(i)}}});
    Charts charts(projects);
    // The theme's second round of colours is the darker one.
    for (const int project : {0, 5, 6, 8})
        charts.use(project, 0, project == 0 ? 3600 : 7200);
    ContentViewState state;
    state.setProductivityViewWidth(700);
    StatsChartView view(StatsChartView::Kind::projects, state, charts.tree, *charts.fixture.context);
    view.resize(statsChartFrameWidth(700), 900);
    view.show();
    QCoreApplication::processEvents();
    auto* series = static_cast<QAbstractBarSeries*>(view.chartView()->chart()->series().front());
    int darkSegments = 0;
    for (QBarSet* set : series->barSets()) {
        const QList<QGraphicsSimpleTextItem*> names = sceneTexts(view.chartView(), {set->label()});
        if (names.isEmpty())
            continue;
        darkSegments += contrastRatio(Qt::black, set->color()) < 4.5 ? 1 : 0;
        QVERIFY2(contrastRatio(names.front()->brush().color(), set->color()) >= 4.5, qPrintable(set->label()));
    }
    QVERIFY(darkSegments > 0); // the case that black text would fail
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    StatsChartTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_statscharts.moc"
