#include "TreeTests.h"
#include "TreeTestSupport.h"

#include "tree/ProjectTreeItemModel.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace vemo;
using namespace vemo::test;

namespace {

using Model = ProjectTreeItemModel;

struct ItemModelFixture {
    explicit ItemModelFixture(const QList<TreeSpec>& spec)
    {
        tree.setProjects(makeTree(spec));
        model.setDropAction([this] { ++drops; });
    }
    QModelIndex filter(int project, int row) const { return model.index(row, 0, model.projectIndex(project)); }
    std::unique_ptr<QMimeData> drag(const QModelIndexList& rows) const
    {
        return std::unique_ptr<QMimeData>(model.mimeData(rows));
    }

    ProjectTreeViewModel tree;
    Model model{tree};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    int drops = 0;
};

const QList<TreeSpec> kFourProjects{{QStringLiteral("A"), {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}},
                                    {QStringLiteral("B*"), {QStringLiteral("b1")}},
                                    {QStringLiteral("C"), {}},
                                    {QStringLiteral("D"), {QStringLiteral("d1")}}};

} // namespace

void TreeModelTests::passesTheModelTester()
{
    ItemModelFixture fixture(kFourProjects);
    ProjectTreeViewModel& tree = fixture.tree;
    // Every kind of change goes past the tester.
    tree.selectItems({tree.projects()[0].id});
    tree.modifyDurations([](QList<ProjectTreeItem>& projects) { projects[0].filters[0].duration = 60; });
    tree.setDurationTotal(60);
    tree.updateProject(tree.projects()[2].id, QStringLiteral("C2"), true);
    tree.appendProject(makeTree({{QStringLiteral("E"), {}}}).front());
    tree.appendFilter(tree.projects()[4].id, makeTree({{QStringLiteral("E"), {QStringLiteral("e1")}}}).front().filters[0]);
    tree.renameFilter(tree.projects()[4].id, tree.projects()[4].filters[0].id, QStringLiteral("e2"));
    tree.moveProjects({0, 4}, 2);
    tree.moveFilters(tree.projects()[1].id, {0}, 2);
    tree.removeFilter(tree.projects()[1].id, tree.projects()[1].filters[0].id);
    tree.removeProject(tree.projects()[0].id);
    tree.setProjects(makeTree({{QStringLiteral("Z"), {QStringLiteral("z")}}}));

    const QModelIndex root = fixture.model.rootIndex();
    QCOMPARE(fixture.model.rowCount(), 1);
    QCOMPARE(root.data(Model::NameIdentifierRole).toString(), QStringLiteral("Edit_TOP"));
    QCOMPARE(fixture.model.projectIndex(0).data().toString(), QStringLiteral("Z"));
    QCOMPARE(fixture.filter(0, 0).data(Model::DurationIdentifierRole).toString(), QStringLiteral("Duration_z"));
}

// A click switches filters and writes durations: neither may reset the rows the view holds.
void TreeModelTests::valueChangesKeepTheRows()
{
    ItemModelFixture fixture(kFourProjects);
    QSignalSpy resets(&fixture.model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&fixture.model, &QAbstractItemModel::dataChanged);
    const QPersistentModelIndex held = fixture.filter(0, 1);

    fixture.tree.selectItems({fixture.tree.projects()[0].filters[1].id});
    fixture.tree.modifyDurations([](QList<ProjectTreeItem>& projects) { projects[0].filters[1].duration = 3600; });
    fixture.tree.setDurationTotal(3600);

    QCOMPARE(resets.count(), 0);
    QVERIFY(held.isValid());
    QCOMPARE(held.data(Model::DurationRole).toLongLong(), 3600);
    QCOMPARE(held.data(Model::DurationTextRole).toString(), QStringLiteral(" 1h 0m "));
    QCOMPARE(fixture.model.rootIndex().data(Model::DurationTextRole).toString(), QStringLiteral(" 1h 0m "));
    QVERIFY(changes.count() >= 2);
}

void TreeModelTests::movesKeepOffsetsOfHiddenItems_data()
{
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QStringList>("order");

    // B is archived and hidden; the offsets count it all the same.
    QTest::newRow("first to 3") << QList<int>{0} << 3 << QStringList{"B", "C", "A", "D"};
    QTest::newRow("last to 0") << QList<int>{3} << 0 << QStringList{"D", "A", "B", "C"};
    QTest::newRow("to the end") << QList<int>{0} << 4 << QStringList{"B", "C", "D", "A"};
    QTest::newRow("two over the hidden one") << QList<int>{0, 2} << 4 << QStringList{"B", "D", "A", "C"};
    QTest::newRow("onto itself") << QList<int>{1} << 1 << QStringList{"A", "B", "C", "D"};
}

void TreeModelTests::movesKeepOffsetsOfHiddenItems()
{
    QFETCH(QList<int>, sources);
    QFETCH(int, destination);
    QFETCH(QStringList, order);
    ItemModelFixture fixture(kFourProjects);
    const QPersistentModelIndex heldFilter = fixture.filter(0, 2);
    const QUuid heldId = heldFilter.data(Model::IdRole).toUuid();
    QModelIndexList rows;
    for (int source : sources)
        rows.append(fixture.model.projectIndex(source));
    const auto data = fixture.drag(rows);

    QVERIFY(fixture.model.dropMimeData(data.get(), Qt::MoveAction, destination, 0, fixture.model.rootIndex()));

    QCOMPARE(projectNames(fixture.tree), order);
    QCOMPARE(fixture.drops, 1);
    // The rows the view holds follow their items.
    QCOMPARE(heldFilter.data(Model::IdRole).toUuid(), heldId);
    QCOMPARE(heldFilter.parent().data().toString(), QStringLiteral("A"));
}

void TreeModelTests::filterMovesStayInTheirProject()
{
    ItemModelFixture fixture(kFourProjects);
    const auto data = fixture.drag({fixture.filter(0, 0)});
    QVERIFY(fixture.model.dropMimeData(data.get(), Qt::MoveAction, 3, 0, fixture.model.projectIndex(0)));
    QCOMPARE(filterNames(fixture.tree, 0), (QStringList{"a2", "a3", "a1"}));
    QCOMPARE(filterNames(fixture.tree, 1), QStringList{"b1"});
}

void TreeModelTests::refusedDrops_data()
{
    QTest::addColumn<QString>("dragged"); // "root", "project", "filter", "mixed"
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("onto"); // "root", "project 0", "project 3", "filter"

    QTest::newRow("project onto a row") << "project" << -1 << "project 3";
    QTest::newRow("project onto the root row") << "project" << -1 << "root";
    QTest::newRow("project into a project") << "project" << 0 << "project 3";
    QTest::newRow("filter onto its project") << "filter" << -1 << "project 0";
    QTest::newRow("filter into another project") << "filter" << 0 << "project 3";
    QTest::newRow("filter among projects") << "filter" << 1 << "root";
    QTest::newRow("filter under a filter") << "filter" << 0 << "filter";
    QTest::newRow("the root") << "root" << 1 << "root";
    QTest::newRow("a project with a filter") << "mixed" << 1 << "root";
}

void TreeModelTests::refusedDrops()
{
    QFETCH(QString, dragged);
    QFETCH(int, row);
    QFETCH(QString, onto);
    ItemModelFixture fixture(kFourProjects);
    const QList<ProjectTreeItem> before = fixture.tree.projects();
    QModelIndexList rows;
    if (dragged == QLatin1String("root"))
        rows = {fixture.model.rootIndex()};
    else if (dragged == QLatin1String("project"))
        rows = {fixture.model.projectIndex(0)};
    else if (dragged == QLatin1String("filter"))
        rows = {fixture.filter(0, 0)};
    else
        rows = {fixture.model.projectIndex(2), fixture.filter(0, 0)};
    const QModelIndex parent = onto == QLatin1String("root")        ? fixture.model.rootIndex()
                               : onto == QLatin1String("project 0") ? fixture.model.projectIndex(0)
                               : onto == QLatin1String("project 3") ? fixture.model.projectIndex(3)
                                                                    : fixture.filter(0, 1);
    const auto data = fixture.drag(rows);

    QVERIFY(!fixture.model.canDropMimeData(data.get(), Qt::MoveAction, row, 0, parent));
    QVERIFY(!fixture.model.dropMimeData(data.get(), Qt::MoveAction, row, 0, parent));
    QCOMPARE(fixture.tree.projects(), before);
    QCOMPARE(fixture.drops, 0);
}

// An editor's insert or removal reaches the view as rows, not as a new tree.
void TreeModelTests::editsFollowWithoutReset()
{
    ItemModelFixture fixture(kFourProjects);
    QSignalSpy resets(&fixture.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&fixture.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&fixture.model, &QAbstractItemModel::rowsRemoved);
    const QPersistentModelIndex held = fixture.filter(3, 0);

    fixture.tree.appendFilter(fixture.tree.projects()[3].id, makeTree({{QStringLiteral("X"), {QStringLiteral("d2")}}})[0].filters[0]);
    fixture.tree.removeProject(fixture.tree.projects()[1].id);

    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(held.data().toString(), QStringLiteral("d1"));
    QCOMPARE(held.parent().row(), 2);
    QCOMPARE(fixture.model.rowCount(held.parent()), 2);
}
