#include "model/Records.h"
#include "statistics/ChartLegend.h"
#include "statistics/ChartTexts.h"
#include "statistics/PieChartView.h"
#include "statistics/UsagePageView.h"
#include "statistics/UsageTableModel.h"
#include "support/TestSupport.h"
#include "widgets/ContentViewState.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QChart>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace vemo;

namespace {

QDateTime todayAt(int hour) { return QDateTime(QDate(2026, 12, 18), QTime(hour, 0), Qt::UTC); }

// Two projects whose filters carry the given names, each filter with the given seconds today.
struct Page {
    Page(UsagePageKind kind, const QStringList& tagNames, const QList<qint64>& seconds, bool isShowPieChart = false)
    {
        ProjectTreeItem first{QUuid::createUuid(), QStringLiteral("Work")};
        ProjectTreeItem second{QUuid::createUuid(), QStringLiteral("Home")};
        for (int i = 0; i < tagNames.size(); ++i)
            (i % 2 ? second : first).filters.append(FilterTreeItem{QUuid::createUuid(), tagNames[i], 0, true});
        tree.setProjects({first, second});
        for (int i = 0; i < tagNames.size(); ++i) {
            const auto& project = tree.projects()[i % 2];
            const QUuid filterId = project.filters[i / 2].id;
            fixture.context->insert(std::make_shared<TagUsage>(seconds[i], project.id, filterId, todayAt(9)));
            fixture.context->insert(std::make_shared<AppUsage>(seconds[i], filterId, tagNames[i],
                                                               QStringLiteral("org.example.%1").arg(i), todayAt(9)));
        }
        state.setMinSelectedDate(todayAt(0));
        state.setMaxSelectedDate(todayAt(23));
        state.setIsShowPieChart(isShowPieChart);
        view = std::make_unique<UsagePageView>(kind, state, tree, *fixture.context);
        view->resize(600, 700);
        view->show();
    }
    test::StoreFixture fixture;
    ProjectTreeViewModel tree;
    ContentViewState state;
    std::unique_ptr<UsagePageView> view;
};

// The texts the chart's scene shows, from plain and rich text items alike.
QStringList sceneTexts(PieChartView* chart)
{
    QStringList texts;
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item); rich && rich->isVisible())
            texts << rich->toPlainText();
        if (auto* plain = dynamic_cast<QGraphicsSimpleTextItem*>(item); plain && plain->isVisible())
            texts << plain->text();
    }
    return texts;
}

} // namespace

class UsagePageViewTests : public QObject {
    Q_OBJECT

private slots:
    void tableModelIsConsistent();
    void applicationIconOrFallback();
    void toggleShowsChartWithoutReloading();
    void emptyChartSaysSo();
    void equalNamesShareColourAndLegendEntry();
    void namesAreNeverMarkup();
    void legendShowsEveryName();
    void tableSelectionExportsAndSurvivesReload();
    void tableReachesUnderTheChartPart();
    void namesReadOnTheirSlices();
};

void UsagePageViewTests::tableModelIsConsistent()
{
    Page page(UsagePageKind::tags, {"Mail", "News", "Chat"}, {100, 50, 25});
    auto* model = page.view->table()->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, UsageTableModel::ratioColumn).data().toString(), QStringLiteral("57%"));
    QCOMPARE(model->index(2, UsageTableModel::nameColumn).data().toString(), QStringLiteral("Chat"));
    QCOMPARE(model->headerData(UsageTableModel::nameColumn, Qt::Horizontal).toString(), QStringLiteral("Tag"));
    QCOMPARE(page.view->table()->objectName(), QStringLiteral("TagsTable"));
    QVERIFY(!page.view->table()->accessibleName().isEmpty());
    QVERIFY(!page.view->chartToggleButton()->accessibleName().isEmpty());
    page.state.toggleForceUpdate(); // a reset under the tester
    test::endEventLoopTurn();
    QCOMPARE(model->rowCount(), 3);
}

void UsagePageViewTests::applicationIconOrFallback()
{
    Page page(UsagePageKind::applications, {"Mail", "News"}, {100, 50});
    QImage icon(15, 15, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    page.state.setAppIcons({{QStringLiteral("org.example.0"), icon}});
    auto* model = page.view->table()->model();
    QCOMPARE(model->index(0, UsageTableModel::nameColumn).data(Qt::DecorationRole).typeId(), QMetaType::QPixmap);
    QCOMPARE(model->index(1, UsageTableModel::nameColumn).data(Qt::DecorationRole).typeId(), QMetaType::QIcon);
}

void UsagePageViewTests::toggleShowsChartWithoutReloading()
{
    Page page(UsagePageKind::tags, {"Mail", "News"}, {100, 50});
    QSignalSpy reloads(&page.view->controller(), &UsagePageController::reloaded);
    QVERIFY(!page.view->pieChart());
    page.view->chartToggleButton()->click();
    QVERIFY(page.state.isShowPieChart());
    QVERIFY(page.view->pieChart());
    QCOMPARE(page.view->pieChart()->sliceNames(), QStringList({"Mail", "News"}));
    page.view->chartToggleButton()->click();
    QVERIFY(!page.view->pieChart());
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 0);

    Page shownAtOnce(UsagePageKind::tags, {"Mail"}, {100}, true);
    QVERIFY(shownAtOnce.view->pieChart());
}

void UsagePageViewTests::emptyChartSaysSo()
{
    Page page(UsagePageKind::tags, {"Mail"}, {0}, true);
    QVERIFY(!page.view->pieChart());
    QVERIFY(page.view->noChartDataLabel());
    QCOMPARE(page.view->noChartDataLabel()->text(), QStringLiteral("No chart data available."));
}

void UsagePageViewTests::equalNamesShareColourAndLegendEntry()
{
    // "Mail" of Work and "Mail" of Home are two rows on the Tags page.
    Page page(UsagePageKind::tags, {"Mail", "Mail", "Chat"}, {300, 200, 100}, true);
    auto* series = static_cast<QPieSeries*>(page.view->pieChart()->chart()->series().front());
    const QList<QPieSlice*> slices = series->slices();
    QCOMPARE(slices.size(), 3);
    QCOMPARE(slices[0]->color(), slices[1]->color());
    QVERIFY(slices[0]->color() != slices[2]->color());
    QStringList legend;
    for (QLabel* label : page.view->pieLegend()->nameLabels())
        legend << label->text();
    QCOMPARE(legend, QStringList({"Mail", "Chat"}));
}

void UsagePageViewTests::namesAreNeverMarkup()
{
    const QString name = QStringLiteral("<b>R&amp;D</b>");
    Page page(UsagePageKind::tags, {name, "Chat"}, {300, 100}, true);
    QCoreApplication::processEvents();
    const QStringList texts = sceneTexts(page.view->pieChart());
    QCOMPARE(texts.count(name), 1); // over its slice
    const QList<QLabel*> legend = page.view->pieLegend()->nameLabels();
    QCOMPARE(legend.front()->text(), name);
    QCOMPARE(legend.front()->textFormat(), Qt::PlainText);
}

// However many slices, at the height of a small window every name of the legend shows.
void UsagePageViewTests::legendShowsEveryName()
{
    QStringList names;
    QList<qint64> seconds;
    for (int i = 0; i < 20; ++i) {
        names << QStringLiteral("Application %1").arg(i);
        seconds << 100;
    }
    Page page(UsagePageKind::tags, names, seconds, true);
    page.view->resize(520, 560);
    QCoreApplication::processEvents();
    QStringList shown;
    for (QLabel* label : page.view->pieLegend()->nameLabels()) {
        QVERIFY2(label->isVisible(), qPrintable(label->text()));
        const QRect at(label->mapTo(page.view.get(), QPoint(0, 0)), label->size());
        QVERIFY2(page.view->rect().contains(at), qPrintable(label->text()));
        shown << label->text();
    }
    QCOMPARE(shown, names);
}

void UsagePageViewTests::tableSelectionExportsAndSurvivesReload()
{
    Page page(UsagePageKind::tags, {"Mail", "News", "Chat"}, {300, 200, 100});
    QTableView* table = page.view->table();
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(page.state.filterSelections().size(), 2);
    QSignalSpy reloads(&page.view->controller(), &UsagePageController::reloaded);
    page.state.toggleForceUpdate();
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 2);
    QCOMPARE(page.state.filterSelections().size(), 2);
}

void UsagePageViewTests::tableReachesUnderTheChartPart()
{
    QStringList names;
    QList<qint64> seconds;
    for (int i = 0; i < 30; ++i) {
        names << QStringLiteral("Tag %1").arg(i);
        seconds << 100 + i;
    }
    Page page(UsagePageKind::tags, names, seconds, true);
    QCoreApplication::processEvents();
    QWidget* view = page.view.get();
    const auto bottomIn = [view](QWidget* widget) { return widget->mapTo(view, QPoint(0, widget->height())).y(); };
    const int stripTop = view->findChild<QWidget*>(QStringLiteral("chartHeaderStrip"))->y();
    QTableView* table = page.view->table();
    QCOMPARE(bottomIn(table), stripTop + 8);
    QCOMPARE(bottomIn(table->parentWidget()), stripTop); // what shows of the table ends at the strip
    QScrollBar* bar = table->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bottomIn(bar) <= stripTop);
}

// Each name lies on its slice in white or black, whichever reads on the slice's colour.
void UsagePageViewTests::namesReadOnTheirSlices()
{
    Page page(UsagePageKind::tags, {"Mail", "News", "Chat", "Code"}, {100, 100, 100, 100}, true);
    QCoreApplication::processEvents();
    auto* series = static_cast<QPieSeries*>(page.view->pieChart()->chart()->series().front());
    int darkSlices = 0;
    for (QPieSlice* slice : series->slices()) {
        QGraphicsSimpleTextItem* name = nullptr;
        for (QGraphicsItem* item : page.view->pieChart()->scene()->items()) {
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->text() == slice->label())
                name = text;
        }
        QVERIFY(name);
        darkSlices += contrastRatio(Qt::black, slice->color()) < 4.5 ? 1 : 0;
        QVERIFY2(contrastRatio(name->brush().color(), slice->color()) >= 4.5, qPrintable(slice->label()));
    }
    QVERIFY(darkSlices > 0); // the case that black text would fail
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    UsagePageViewTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_usagepageview.moc"
