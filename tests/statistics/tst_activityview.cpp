#include "ActivityListFixture.h"

#include "statistics/ActivityTableModel.h"
#include "statistics/ActivityView.h"
#include "statistics/TimeEntriesPanel.h"

#include <QAbstractItemModelTester>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

using namespace vemo;
using test::ActivityListFixture;

namespace {

QStringList visibleHeaders(QTableView* table)
{
    QStringList titles;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (!table->isColumnHidden(column))
            titles << table->model()->headerData(column, Qt::Horizontal).toString();
    }
    return titles;
}

// The activity view of a fixture's state, store and tree.
struct ViewFixture : ActivityListFixture {
    explicit ViewFixture(const QString& zone = QStringLiteral("UTC"))
        : ActivityListFixture(zone), view(state, tree, *store.context, *store.settings)
    {
    }
    ActivityView view;
};

} // namespace

class ActivityViewTest : public QObject {
    Q_OBJECT

private slots:
    void columnSets();
    void columnWidthLimits();
    void cellTexts();
    void titlesArePlainTextInTooltips();
    void tableSelectionReachesTheList();
    void collapsingColumnsReloadsWithoutSelection();
    void timeEntriesPanel();
    void oneMenuOverTableAndTimeEntries();
};

void ActivityViewTest::columnSets()
{
    ViewFixture f;
    QCOMPARE(visibleHeaders(f.view.fullTable()),
             (QStringList{"Duration", "Project", "Tag", "Application", "Start", "End", "Title", "Url"}));
    QCOMPARE(f.view.fullTable()->objectName(), QStringLiteral("ActivityTable"));
    QCOMPARE(visibleHeaders(f.view.compactTable()), (QStringList{"Duration", "Title", "Url"}));
    QVERIFY(f.view.compactTable()->objectName().isEmpty());
    QVERIFY(!f.view.fullTable()->accessibleName().isEmpty());
    QVERIFY(!f.view.compactTable()->accessibleName().isEmpty());
    QCOMPARE(f.view.currentTable(), f.view.fullTable());
    f.add(QStringLiteral("a"), {}, 30, QTime(9, 0));
    f.state.setIsCompactColumns(true);
    QCOMPARE(f.view.currentTable(), f.view.compactTable());
    test::settle(f.view.activityList());
    QCOMPARE(f.view.compactTable()->model()->rowCount(), 1);
    // Hidden columns take no room, also after the reload.
    QCOMPARE(f.view.compactTable()->horizontalHeader()->length(), 80 + 200 + 200);
}

void ActivityViewTest::columnWidthLimits()
{
    ViewFixture f;
    QHeaderView* header = f.view.fullTable()->horizontalHeader();
    QCOMPARE(header->sectionSize(ActivityTableModel::duration), 80);
    QCOMPARE(header->sectionSize(ActivityTableModel::project), 100);
    QCOMPARE(header->sectionSize(ActivityTableModel::title), 200);
    QCOMPARE(header->sectionResizeMode(ActivityTableModel::start), QHeaderView::Fixed);
    header->resizeSection(ActivityTableModel::title, 5000);
    QCOMPARE(header->sectionSize(ActivityTableModel::title), 1000);
    header->resizeSection(ActivityTableModel::application, 20);
    QCOMPARE(header->sectionSize(ActivityTableModel::application), 100);
    header->resizeSection(ActivityTableModel::tag, 300);
    QCOMPARE(header->sectionSize(ActivityTableModel::tag), 150);
}

void ActivityViewTest::cellTexts()
{
    ViewFixture f(QStringLiteral("Europe/Berlin"));
    f.add(QStringLiteral("Inbox"), QStringLiteral("https://mail.example.org/"), 3725, QTime(8, 5, 9));
    f.add(QStringLiteral("Chat"), {}, 42, QTime(23, 59, 0), f.chat);
    QImage icon(15, 15, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    f.state.setAppIcons({{QStringLiteral("org.example.Chat"), icon}});
    f.view.activityList().updateDataSet();
    test::settle(f.view.activityList());
    ActivityTableModel& model = f.view.tableModel();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, ActivityTableModel::duration).data().toString(), QStringLiteral(" 1h 2m "));
    QCOMPARE(model.index(1, ActivityTableModel::duration).data().toString(), QStringLiteral(" <1m "));
    QCOMPARE(model.index(0, ActivityTableModel::project).data().toString(), QStringLiteral("Work"));
    QCOMPARE(model.index(0, ActivityTableModel::tag).data().toString(), QStringLiteral("Mail"));
    QCOMPARE(model.index(0, ActivityTableModel::application).data().toString(), QStringLiteral("Mail"));
    QCOMPARE(model.index(0, ActivityTableModel::start).data().toString(), QStringLiteral("08:05:09"));
    QCOMPARE(model.index(0, ActivityTableModel::end).data().toString(), QStringLiteral("09:07:14"));
    QCOMPARE(model.index(1, ActivityTableModel::end).data().toString(), QStringLiteral("23:59:42"));
    QCOMPARE(model.index(0, ActivityTableModel::url).data().toString(), QStringLiteral("https://mail.example.org/"));
    QCOMPARE(model.index(0, ActivityTableModel::duration).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignTrailing | Qt::AlignVCenter);
    const QPixmap fallback = model.index(0, ActivityTableModel::application).data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(fallback.size(), QSize(15, 15));
    const QPixmap own = model.index(1, ActivityTableModel::application).data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(own.toImage().pixelColor(7, 7), QColor(Qt::red));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Duration"));
}

void ActivityViewTest::titlesArePlainTextInTooltips()
{
    ViewFixture f;
    const QString title = QStringLiteral("<b>bold</b> &amp; <img src=x>");
    const QString url = QStringLiteral("https://example.org/?q=<i>x</i>");
    f.add(title, url, 30, QTime(9, 0));
    f.view.activityList().updateDataSet();
    test::settle(f.view.activityList());
    for (int column : {int(ActivityTableModel::title), int(ActivityTableModel::url)}) {
        const QModelIndex index = f.view.tableModel().index(0, column);
        QTextDocument shown;
        shown.setHtml(index.data(Qt::ToolTipRole).toString());
        QCOMPARE(shown.toPlainText(), index.data().toString());
    }
    QCOMPARE(f.view.tableModel().index(0, ActivityTableModel::title).data().toString(), title);
}

void ActivityViewTest::tableSelectionReachesTheList()
{
    ViewFixture f;
    const auto a = f.add(QStringLiteral("a"), {}, 30, QTime(9, 0));
    const auto b = f.add(QStringLiteral("b"), {}, 20, QTime(9, 1));
    f.add(QStringLiteral("c"), {}, 10, QTime(9, 2));
    f.view.activityList().updateDataSet();
    test::settle(f.view.activityList());
    QTableView* table = f.view.currentTable();
    table->selectionModel()->select(f.view.tableModel().index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(f.view.tableModel().index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QList<ActivityItem>& rows = f.view.activityList().dataSet();
    QCOMPARE(f.view.activityList().tableRowSelections(), (QSet<QUuid>{rows[0].id, rows[1].id}));
    QCOMPARE(f.view.activityList().activitySelections(), (QList<QUuid>{a->id(), b->id()}));
    table->clearSelection();
    QVERIFY(f.view.activityList().tableRowSelections().isEmpty());
}

void ActivityViewTest::collapsingColumnsReloadsWithoutSelection()
{
    ViewFixture f;
    f.add(QStringLiteral("a"), {}, 30, QTime(9, 0));
    f.view.activityList().updateDataSet();
    test::settle(f.view.activityList());
    f.view.currentTable()->selectRow(0);
    QCOMPARE(f.view.activityList().tableRowSelections().size(), 1);
    const QUuid before = f.view.activityList().dataSet().front().id;
    f.state.setIsCompactColumns(true);
    QVERIFY(f.view.activityList().tableRowSelections().isEmpty());
    QVERIFY(!f.view.compactTable()->selectionModel()->hasSelection());
    test::settle(f.view.activityList());
    QVERIFY(f.view.activityList().dataSet().front().id != before);
}

void ActivityViewTest::timeEntriesPanel()
{
    ViewFixture f;
    TimeEntriesPanel* panel = f.view.timeEntries();
    QVERIFY(!panel->toggleButton()->accessibleName().isEmpty());
    QVERIFY(!panel->chartView()->accessibleName().isEmpty());
    f.view.activityList().updateDataSet();
    test::settle(f.view.activityList());
    QVERIFY(panel->chartArea()->isHidden());

    panel->toggleButton()->click();
    QVERIFY(f.state.isShowTimeEntries());
    test::settle(f.view.activityList());
    QVERIFY(!panel->chartArea()->isHidden());
    QVERIFY(!panel->emptyLabel()->isHidden());
    QCOMPARE(panel->emptyLabel()->text(), QStringLiteral("No chart data available."));
    QVERIFY(panel->chartView()->isHidden());

    f.add(QStringLiteral("a"), {}, 1500, QTime(10, 15));
    f.add(QStringLiteral("b"), {}, 59, QTime(11, 0));
    f.state.toggleForceUpdate();
    test::settle(f.view.activityList());
    QVERIFY(panel->emptyLabel()->isHidden());
    QVERIFY(!panel->chartView()->isHidden());
    QList<qreal> bars(24, 0);
    bars[10] = 25;
    QCOMPARE(panel->barMinutes(), bars);

    panel->toggleButton()->click();
    QVERIFY(!f.state.isShowTimeEntries());
    QVERIFY(panel->chartArea()->isHidden());
}

void ActivityViewTest::oneMenuOverTableAndTimeEntries()
{
    ViewFixture f;
    for (QWidget* target : {static_cast<QWidget*>(f.view.timeEntries()), f.view.fullTable()->viewport()}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(target, &event);
        auto* menu = f.view.findChild<QMenu*>(QStringLiteral("ActivityContextMenu"));
        QVERIFY(menu);
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("ActivityUnifyToggle")));
        delete menu;
    }
}

QTEST_MAIN(ActivityViewTest)
#include "tst_activityview.moc"
