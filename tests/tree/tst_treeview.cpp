#include "TreeTests.h"
#include "TreeTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

using namespace vemo;
using namespace vemo::test;

namespace {

using Model = ProjectTreeItemModel;

const QList<TreeSpec> kTree{{QStringLiteral("Work"), {QStringLiteral("Mail"), QStringLiteral("Code")}},
                            {QStringLiteral("Old*"), {QStringLiteral("Legacy")}},
                            {QStringLiteral("Home"), {QStringLiteral("Read")}}};

QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QSet<QUuid> idsOf(const TreeViewFixture& fixture, const QStringList& names)
{
    QSet<QUuid> ids;
    for (const QString& name : names)
        ids.insert(fixture.filterId(name));
    return ids;
}

} // namespace

void TreeViewTests::clicksSelectAndEnable_data()
{
    QTest::addColumn<QStringList>("clicks"); // the first plain, the others with Ctrl
    QTest::addColumn<bool>("isShowArchived");
    QTest::addColumn<QStringList>("enabled");

    QTest::newRow("root") << QStringList{"Projects"} << false << QStringList{"Unassigned", "Mail", "Code", "Read"};
    QTest::newRow("root, archived shown") << QStringList{"Projects"} << true
                                          << QStringList{"Unassigned", "Mail", "Code", "Legacy", "Read"};
    QTest::newRow("project") << QStringList{"Work"} << false << QStringList{"Mail", "Code"};
    QTest::newRow("filter") << QStringList{"Code"} << false << QStringList{"Code"};
    QTest::newRow("project and another's filter") << QStringList{"Home", "Code"} << false << QStringList{"Read", "Code"};
    QTest::newRow("archived project, shown") << QStringList{"Old"} << true << QStringList{"Legacy"};
}

void TreeViewTests::clicksSelectAndEnable()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, isShowArchived);
    QFETCH(QStringList, enabled);
    TreeViewFixture fixture(kTree);
    fixture.treeModel.setIsShowArchivedProject(isShowArchived);
    QCoreApplication::processEvents();

    for (int i = 0; i < clicks.size(); ++i)
        fixture.click(clicks[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);

    QSet<QUuid> selected;
    for (const QString& name : clicks)
        selected.insert(fixture.row(name).data(Model::IdRole).toUuid());
    QCOMPARE(fixture.state.selectedItems(), selected);
    const QList<QUuid>& enableFilters = fixture.treeModel.enableFilters();
    QCOMPARE(QSet<QUuid>(enableFilters.begin(), enableFilters.end()), idsOf(fixture, enabled));

    // Empty space below the rows clears the selection and so switches every filter off.
    QTest::mouseClick(fixture.view->viewport(), Qt::LeftButton, {}, QPoint(20, fixture.view->viewport()->height() - 5));
    QVERIFY(fixture.state.selectedItems().isEmpty());
    QVERIFY(fixture.treeModel.enableFilters().isEmpty());
}

void TreeViewTests::rightClickKeepsTheSelection()
{
    TreeViewFixture fixture(kTree);
    fixture.click(QStringLiteral("Mail"));
    const QRect other = fixture.view->visualRect(fixture.row(QStringLiteral("Home")));
    QTest::mousePress(fixture.view->viewport(), Qt::RightButton, {}, other.center());
    QTest::mouseRelease(fixture.view->viewport(), Qt::RightButton, {}, other.center());
    QCOMPARE(fixture.state.selectedItems(), QSet<QUuid>{fixture.filterId(QStringLiteral("Mail"))});
    QCOMPARE(fixture.view->selectionModel()->selectedIndexes(), QModelIndexList{fixture.row(QStringLiteral("Mail"))});
}

// A click switches filters and writes durations into the tree; the rows must stay as they are.
void TreeViewTests::clicksKeepExpansionAndSelection()
{
    TreeViewFixture fixture(kTree);
    fixture.addUsage(QStringLiteral("Read"), 600);
    fixture.view->collapse(fixture.row(QStringLiteral("Work")));
    QVERIFY(!fixture.treeModel.projects()[1].isExpanded);

    // A range needs the row clicked first to stay the current one.
    fixture.click(QStringLiteral("Home"));
    fixture.click(QStringLiteral("Read"), Qt::ShiftModifier);

    QVERIFY(!fixture.view->isExpanded(fixture.row(QStringLiteral("Work"))));
    QCOMPARE(fixture.state.selectedItems(),
             (QSet<QUuid>{fixture.projectId(QStringLiteral("Home")), fixture.filterId(QStringLiteral("Read"))}));
    QCOMPARE(fixture.view->selectionModel()->selectedIndexes().size(), 2);
    QCOMPARE(fixture.row(QStringLiteral("Read")).data(Model::DurationTextRole).toString(), QStringLiteral(" 10m "));
}

void TreeViewTests::showAndHideArchived()
{
    TreeViewFixture fixture(kTree);
    fixture.addUsage(QStringLiteral("Legacy"), 3600);
    fixture.addUsage(QStringLiteral("Mail"), 600);
    fixture.state.toggleForceUpdate();
    const int oldRow = fixture.row(QStringLiteral("Old")).row();
    const QModelIndex root = fixture.view->itemModel()->rootIndex();
    QVERIFY(fixture.view->isRowHidden(oldRow, root));
    QCOMPARE(fixture.treeModel.durationTotal(), 600);
    fixture.settings->setSavedProjectTree(QByteArray("[]"));

    std::unique_ptr<QMenu> menu(fixture.view->makeMenu(root));
    QAction* toggle = menu->findChild<QAction*>(QStringLiteral("ShowArchivedProjectButton"));
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), QStringLiteral("Show Archived Project"));
    toggle->trigger();
    QCoreApplication::processEvents();

    QVERIFY(fixture.treeModel.isShowArchivedProject());
    QVERIFY(!fixture.view->isRowHidden(fixture.row(QStringLiteral("Old")).row(), root));
    QCOMPARE(fixture.treeModel.durationTotal(), 4200);
    QVERIFY(fixture.settings->savedProjectTree()->contains("Legacy"));
    menu.reset(fixture.view->makeMenu(root));
    toggle = menu->findChild<QAction*>(QStringLiteral("ShowArchivedProjectButton"));
    QCOMPARE(toggle->text(), QStringLiteral("Hide Archived Project"));

    toggle->trigger();
    QCoreApplication::processEvents();
    QVERIFY(fixture.view->isRowHidden(fixture.row(QStringLiteral("Old")).row(), root));
    QCOMPARE(fixture.treeModel.durationTotal(), 600);
}

void TreeViewTests::rebuildRestoresSelectionAndExpansion()
{
    TreeViewFixture fixture(kTree);
    fixture.view->collapse(fixture.row(QStringLiteral("Home")));
    fixture.click(QStringLiteral("Code"));

    fixture.controller->rebuildProjectTree();

    QCOMPARE(fixture.view->selectionModel()->selectedIndexes(), QModelIndexList{fixture.row(QStringLiteral("Code"))});
    QVERIFY(!fixture.view->isExpanded(fixture.row(QStringLiteral("Home"))));
    QVERIFY(fixture.view->isExpanded(fixture.row(QStringLiteral("Work"))));
    QCOMPARE(fixture.treeModel.enableFilters(), QList<QUuid>{fixture.filterId(QStringLiteral("Code"))});
}

void TreeViewTests::relaunchKeepsOrderExpansionAndArchive()
{
    TreeViewFixture fixture(kTree);
    const QModelIndex root = fixture.view->itemModel()->rootIndex();
    fixture.treeModel.setIsShowArchivedProject(true);
    // Home to the front by a drop, Work collapsed; the drop saves the tree.
    fixture.view->collapse(fixture.row(QStringLiteral("Work")));
    std::unique_ptr<QMimeData> dragged(fixture.view->itemModel()->mimeData({fixture.row(QStringLiteral("Home"))}));
    QVERIFY(fixture.view->itemModel()->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, root));
    const QList<ProjectTreeItem> before = fixture.treeModel.projects();

    // The next launch: new objects over the same files.
    ProjectTreeViewModel relaunched;
    ContentViewState state;
    ContentViewController::Services services;
    ContentViewController controller(state, relaunched, *fixture.context, fixture.productivity, *fixture.settings,
                                     services);
    controller.loadProjectTree();
    ProjectTreeView view(relaunched, state, *fixture.context, *fixture.settings);

    QStringList order;
    for (const ProjectTreeItem& item : relaunched.projects())
        order.append(item.name);
    QCOMPARE(order, (QStringList{"Home", "Others", "Work", "Old"}));
    QCOMPARE(relaunched.projects()[2].isExpanded, false);
    QCOMPARE(relaunched.projects()[3].isArchived, true);
    QVERIFY(!relaunched.isShowArchivedProject());
    QVERIFY(view.isRowHidden(3, view.itemModel()->rootIndex()));
    QVERIFY(!view.isExpanded(view.itemModel()->projectIndex(2)));
    QCOMPARE(relaunched.projects().size(), before.size());
}

void TreeViewTests::rowMenus()
{
    TreeViewFixture fixture(kTree);
    std::unique_ptr<QMenu> menu(fixture.view->makeMenu(fixture.row(QStringLiteral("Work"))));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->text());
    QCOMPARE(texts, (QStringList{"Edit Project", "New Filter"}));
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("EditProjectButton_Work")));

    menu.reset(fixture.view->makeMenu(fixture.row(QStringLiteral("Mail"))));
    QVERIFY(actionNamed(menu.get(), QStringLiteral("Edit Filter")));
    actionNamed(menu.get(), QStringLiteral("Duplicate Filter"))->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(filterNames(fixture.treeModel, 1), (QStringList{"Mail", "Code", "Copy of Mail"}));

    const QModelIndex copy = fixture.row(QStringLiteral("Copy of Mail"));
    QCOMPARE(copy.data(Model::NameIdentifierRole).toString(), QStringLiteral("Edit_Copy of Mail"));
    QCOMPARE(copy.data(Model::DurationIdentifierRole).toString(), QStringLiteral("Duration_Copy of Mail"));
}

// Names are user data: markup and mnemonics in them are shown as typed.
void TreeViewTests::namesArePlainText()
{
    const QString name = QStringLiteral("<b>R&D</b>");
    TreeViewFixture fixture({{name, {QStringLiteral("x")}}});
    const QModelIndex row = fixture.row(name);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), name);
    QVERIFY(row.data(Qt::ToolTipRole).toString().contains(name.toHtmlEscaped()));
}
