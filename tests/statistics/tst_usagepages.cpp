#include "model/DayWindow.h"
#include "model/Records.h"
#include "statistics/UsageAggregation.h"
#include "statistics/UsagePageController.h"
#include "support/TestSupport.h"
#include "widgets/ContentViewState.h"

#include <QtTest>

#include <functional>

using namespace vemo;

namespace {

// Three filters: Mail and Chat of the project Work, News of the project Home.
enum FilterIndex { mail, chat, news };

struct Use {
    int filter;
    qint64 duration;
    QString text = {}; // bundle id or domain
    QString appName = {};
};

struct Tree {
    Tree(bool isHomeArchived = false, bool isChatOn = true)
    {
        ProjectTreeItem work;
        work.name = QStringLiteral("Work");
        work.filters = {FilterTreeItem{QUuid::createUuid(), QStringLiteral("Mail"), 0, true},
                        FilterTreeItem{QUuid::createUuid(), QStringLiteral("Chat"), 0, isChatOn}};
        ProjectTreeItem home;
        home.name = QStringLiteral("Home");
        home.isArchived = isHomeArchived;
        home.filters = {FilterTreeItem{QUuid::createUuid(), QStringLiteral("News"), 0, true}};
        model.setProjects({work, home});
    }
    const ProjectTreeItem& projectOf(int filter) const { return model.projects()[filter == news ? 1 : 0]; }
    QUuid filterId(int filter) const
    {
        return filter == news ? model.projects()[1].filters[0].id : model.projects()[0].filters[filter].id;
    }
    ProjectTreeViewModel model;
};

QDateTime todayAt(int hour, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 12, 18), QTime(hour, minute, second, ms), Qt::UTC);
}

void insertUse(ModelContext& context, const Tree& tree, UsagePageKind kind, const Use& use,
               const QDateTime& at = todayAt(9))
{
    const QUuid filterId = tree.filterId(use.filter);
    switch (kind) {
    case UsagePageKind::projects:
    case UsagePageKind::tags:
        context.insert(std::make_shared<TagUsage>(use.duration, tree.projectOf(use.filter).id, filterId, at));
        break;
    case UsagePageKind::applications:
        context.insert(std::make_shared<AppUsage>(use.duration, filterId, use.appName, use.text, at));
        break;
    case UsagePageKind::websites:
        context.insert(std::make_shared<WebUsage>(use.duration, filterId, use.text, at));
        break;
    }
}

// "name:duration" per row, in order.
QString describe(const std::vector<UsageRow>& rows)
{
    QStringList parts;
    for (const UsageRow& row : rows)
        parts << QStringLiteral("%1:%2").arg(row.name).arg(row.duration);
    return parts.join(QLatin1Char(','));
}

UsagePageData load(UsagePageKind kind, const Tree& tree, ModelContext& context)
{
    const auto data = loadUsagePage(kind, tree.model, todayAt(0), todayAt(23, 59, 59), context);
    return data ? *data : UsagePageData{};
}

} // namespace

Q_DECLARE_METATYPE(QList<Use>)
Q_DECLARE_METATYPE(UsagePageKind)

class UsagePageTests : public QObject {
    Q_OBJECT

private slots:
    void rowsChartAndTotal_data();
    void rowsChartAndTotal();
    void rangeBounds_data();
    void rangeBounds();
    void emptyTreeKeepsThePage();
    void ratioText_data();
    void ratioText();
    void selectionExportAndReselection();
    void triggersOfEachPage_data();
    void triggersOfEachPage();
    void triggersOfOneTurnMakeOneReload_data();
    void triggersOfOneTurnMakeOneReload();
    void rowIdsAreDistinctVersion4();
};

void UsagePageTests::rowsChartAndTotal_data()
{
    QTest::addColumn<UsagePageKind>("kind");
    QTest::addColumn<bool>("isHomeArchived");
    QTest::addColumn<bool>("isChatOn");
    QTest::addColumn<bool>("isShowArchived");
    QTest::addColumn<QList<Use>>("uses");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("chart");
    QTest::addColumn<qint64>("total");

    const auto tags = UsagePageKind::tags;
    const auto projects = UsagePageKind::projects;
    const auto apps = UsagePageKind::applications;
    const auto webs = UsagePageKind::websites;
    QTest::newRow("nothing counted") << tags << false << true << false << QList<Use>{} << "" << "" << qint64(1);
    QTest::newRow("all durations 0") << tags << false << true << false << QList<Use>{{mail, 0}, {chat, 0}} << ""
                                     << "" << qint64(1);
    QTest::newRow("largest first, a key of zeros has no row")
        << tags << false << true << false << QList<Use>{{mail, 100}, {chat, 0}, {news, 300}, {mail, 100}}
        << "News:300,Mail:200" << "News:300,Mail:200" << qint64(500);
    QTest::newRow("switched-off filter counts nowhere")
        << tags << false << false << false << QList<Use>{{mail, 100}, {chat, 900}} << "Mail:100" << "Mail:100"
        << qint64(100);
    QTest::newRow("archived project hidden") << tags << true << true << false << QList<Use>{{mail, 100}, {news, 50}}
                                             << "Mail:100" << "Mail:100" << qint64(100);
    QTest::newRow("archived project shown") << tags << true << true << true << QList<Use>{{mail, 100}, {news, 50}}
                                            << "Mail:100,News:50" << "Mail:100,News:50" << qint64(150);
    QTest::newRow("3.0 % goes to Misc.") << tags << false << true << false << QList<Use>{{mail, 970}, {chat, 30}}
                                         << "Mail:970,Chat:30" << "Mail:970,Misc.:30" << qint64(1000);
    QTest::newRow("3.1 % is a slice") << tags << false << true << false << QList<Use>{{mail, 969}, {chat, 31}}
                                      << "Mail:969,Chat:31" << "Mail:969,Chat:31" << qint64(1000);
    QTest::newRow("remainder of 0.05 % adds no Misc.")
        << tags << false << true << false << QList<Use>{{mail, 9995}, {chat, 5}} << "Mail:9995,Chat:5"
        << "Mail:9995" << qint64(10000);
    QTest::newRow("remainder of 0.06 % adds Misc.")
        << tags << false << true << false << QList<Use>{{mail, 9994}, {chat, 6}} << "Mail:9994,Chat:6"
        << "Mail:9994,Misc.:6" << qint64(10000);
    QList<Use> smallSites;
    QStringList smallRows;
    for (int i = 0; i < 34; ++i) {
        smallSites.append({i % 3, 1, QStringLiteral("s%1.example").arg(i)});
        smallRows << QStringLiteral("s%1.example:1").arg(i);
    }
    QTest::newRow("only Misc. when every row is at most 3 %")
        << webs << false << true << false << smallSites << smallRows.join(QLatin1Char(',')) << "Misc.:34"
        << qint64(34);
    QTest::newRow("ties keep first occurrence")
        << tags << false << true << false << QList<Use>{{news, 50}, {chat, 50}, {mail, 50}, {news, 0}}
        << "News:50,Chat:50,Mail:50" << "News:50,Chat:50,Mail:50" << qint64(150);
    QTest::newRow("projects: filters of a project are one row")
        << projects << false << true << false << QList<Use>{{mail, 10}, {news, 25}, {chat, 20}}
        << "Work:30,Home:25" << "Work:30,Home:25" << qint64(55);
    QTest::newRow("applications: one bundle under two filters, named by its first record")
        << apps << false << true << false
        << QList<Use>{{chat, 0, "org.example.mail", "Mailer"}, {mail, 40, "org.example.mail", "Mail"},
                      {news, 30, "", "Unknown"}}
        << "Mailer:40,Unknown:30" << "Mailer:40,Unknown:30" << qint64(70);
    QTest::newRow("applications: canonically equal bundle ids are one key")
        << apps << false << true << false
        << QList<Use>{{mail, 40, QStringLiteral("org.example.m\u00e9l"), "Mel"},
                      {chat, 30, QStringLiteral("org.example.me\u0301l"), "Mel2"},
                      {news, 10, QStringLiteral("org.example.Mel"), "Other"}}
        << "Mel:70,Other:10" << "Mel:70,Other:10" << qint64(80);
    QTest::newRow("websites: empty domains count nowhere")
        << webs << false << true << false
        << QList<Use>{{mail, 40, "a.example"}, {chat, 9000, ""}, {news, 60, "b.example"}, {mail, 20, "a.example"}}
        << "a.example:60,b.example:60" << "a.example:60,b.example:60" << qint64(120);
}

void UsagePageTests::rowsChartAndTotal()
{
    QFETCH(UsagePageKind, kind);
    QFETCH(bool, isHomeArchived);
    QFETCH(bool, isChatOn);
    QFETCH(bool, isShowArchived);
    QFETCH(QList<Use>, uses);
    test::StoreFixture fixture;
    Tree tree(isHomeArchived, isChatOn);
    tree.model.setIsShowArchivedProject(isShowArchived);
    tree.model.updateEnabledFilters();
    for (const Use& use : uses)
        insertUse(*fixture.context, tree, kind, use);
    const UsagePageData data = load(kind, tree, *fixture.context);
    QTEST(describe(data.table), "table");
    QTEST(describe(data.chart), "chart");
    QTEST(data.durationTotal, "total");
}

void UsagePageTests::rangeBounds_data()
{
    QTest::addColumn<QDateTime>("createdAt");
    QTest::addColumn<bool>("isCounted");
    QTest::newRow("last ms of the day before") << todayAt(0).addMSecs(-1) << false;
    QTest::newRow("first ms of the day") << todayAt(0) << true;
    QTest::newRow("after 23:59:59") << todayAt(23, 59, 59, 500) << true;
    QTest::newRow("next day's start") << todayAt(0).addDays(1) << false;
}

void UsagePageTests::rangeBounds()
{
    QFETCH(QDateTime, createdAt);
    test::StoreFixture fixture;
    Tree tree;
    insertUse(*fixture.context, tree, UsagePageKind::tags, {mail, 60}, createdAt);
    // The range as the date bar sets it: 00:00:00 of the first day to 23:59:59 of the last.
    const UsagePageData data = load(UsagePageKind::tags, tree, *fixture.context);
    QTEST(data.table.size() == 1, "isCounted");
}

void UsagePageTests::emptyTreeKeepsThePage()
{
    test::StoreFixture fixture;
    ProjectTreeViewModel empty;
    QVERIFY(!loadUsagePage(UsagePageKind::tags, empty, todayAt(0), todayAt(23), *fixture.context));
}

void UsagePageTests::ratioText_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("below 1 %") << qint64(4) << qint64(1000) << "<1%";
    QTest::newRow("1.9 % truncates") << qint64(19) << qint64(1000) << "1%";
    QTest::newRow("99.9 % truncates") << qint64(999) << qint64(1000) << "99%";
    QTest::newRow("whole") << qint64(1000) << qint64(1000) << "100%";
}

void UsagePageTests::ratioText()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, total);
    QTEST(vemo::ratioText(duration, total), "text");
}

void UsagePageTests::selectionExportAndReselection()
{
    test::StoreFixture fixture;
    Tree tree;
    ContentViewState state;
    state.setMinSelectedDate(todayAt(0));
    state.setMaxSelectedDate(todayAt(23, 59, 59));
    for (const Use& use : QList<Use>{{mail, 300}, {chat, 200}, {news, 100}})
        insertUse(*fixture.context, tree, UsagePageKind::tags, use);
    UsagePageController page(UsagePageKind::tags, state, tree.model, *fixture.context);
    state.setFilterSelections({tree.filterId(news)});
    page.appear();
    QVERIFY(state.filterSelections().isEmpty()); // a page shown anew exports its empty selection

    const auto& rows = page.data().table;
    page.setTableSelection({rows[0].id, rows[2].id, QUuid::createUuid()});
    QCOMPARE(QSet<QUuid>(state.filterSelections().begin(), state.filterSelections().end()),
             QSet<QUuid>({tree.filterId(mail), tree.filterId(news)}));

    // A reload gives new row ids; the rows whose keys are exported are selected again.
    const QUuid oldMailRow = rows[0].id;
    state.toggleForceUpdate();
    test::endEventLoopTurn();
    QVERIFY(!page.tableSelection().contains(oldMailRow));
    QCOMPARE(page.tableSelection(), rowsOfKeys(page.data().table, usageKeys(state.filterSelections())));
    QCOMPARE(page.tableSelection().size(), 2);

    // A key that leaves the table leaves the export with it.
    tree.model.modifyProjects([](QList<ProjectTreeItem>& projects) { projects[1].filters[0].isToggled = false; });
    test::endEventLoopTurn();
    QCOMPARE(state.filterSelections(), QList<QUuid>{tree.filterId(mail)});
    QCOMPARE(page.tableSelection().size(), 1);
}

void UsagePageTests::triggersOfEachPage_data()
{
    QTest::addColumn<UsagePageKind>("kind");
    QTest::addColumn<bool>("reloadsOnTreeChange");
    QTest::newRow("projects") << UsagePageKind::projects << true;
    QTest::newRow("tags") << UsagePageKind::tags << true;
    QTest::newRow("applications") << UsagePageKind::applications << false;
    QTest::newRow("websites") << UsagePageKind::websites << false;
}

void UsagePageTests::triggersOfEachPage()
{
    QFETCH(UsagePageKind, kind);
    QFETCH(bool, reloadsOnTreeChange);
    test::StoreFixture fixture;
    Tree tree;
    ContentViewState state;
    UsagePageController page(kind, state, tree.model, *fixture.context);
    QSignalSpy reloads(&page, &UsagePageController::reloaded);
    page.appear();
    // Each trigger in a turn of the event loop of its own.
    const QList<std::function<void()>> triggers{
        [&] { state.toggleForceUpdate(); },
        [&] { state.setMinSelectedDate(todayAt(0).addDays(-1)); },
        [&] { state.setMaxSelectedDate(todayAt(23)); },
        [&] { tree.model.setIsShowArchivedProject(true); },
    };
    for (const auto& trigger : triggers) {
        trigger();
        test::endEventLoopTurn();
    }
    QCOMPARE(reloads.count(), 5);
    tree.model.modifyProjects([](QList<ProjectTreeItem>& projects) { projects[0].name = QStringLiteral("Job"); });
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), reloadsOnTreeChange ? 6 : 5);
}

void UsagePageTests::triggersOfOneTurnMakeOneReload_data()
{
    QTest::addColumn<UsagePageKind>("kind");
    QTest::addColumn<QString>("rows");
    QTest::newRow("projects") << UsagePageKind::projects << "Work:60";
    QTest::newRow("tags") << UsagePageKind::tags << "Mail:60";
    QTest::newRow("applications") << UsagePageKind::applications << "Mail:60";
    QTest::newRow("websites") << UsagePageKind::websites << "mail.example.org:60";
}

void UsagePageTests::triggersOfOneTurnMakeOneReload()
{
    QFETCH(UsagePageKind, kind);
    QFETCH(QString, rows);
    test::StoreFixture fixture;
    Tree tree;
    ContentViewState state;
    state.setMinSelectedDate(todayAt(0));
    state.setMaxSelectedDate(todayAt(23, 59, 59));
    insertUse(*fixture.context, tree, kind, {mail, 60, "mail.example.org", "Mail"}, todayAt(9).addDays(-1));
    UsagePageController page(kind, state, tree.model, *fixture.context);
    QSignalSpy reloads(&page, &UsagePageController::reloaded);
    page.appear();
    QVERIFY(page.data().table.empty());

    // The range moves to yesterday in two steps, among other triggers: one reload, after all.
    state.setMinSelectedDate(todayAt(0).addDays(-1));
    state.toggleForceUpdate();
    tree.model.setIsShowArchivedProject(true);
    tree.model.modifyProjects([](QList<ProjectTreeItem>& projects) { projects[0].isExpanded = false; });
    state.setMaxSelectedDate(todayAt(23, 59, 59).addDays(-1));
    QCOMPARE(reloads.count(), 1);
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 2);
    QCOMPARE(describe(page.data().table), rows);
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 2);

    // Showing the page loads at once; a trigger of the same turn before it adds nothing.
    state.toggleForceUpdate();
    page.appear();
    QCOMPARE(reloads.count(), 3);
    test::endEventLoopTurn();
    QCOMPARE(reloads.count(), 3);
}

void UsagePageTests::rowIdsAreDistinctVersion4()
{
    QSet<QUuid> ids;
    for (int i = 0; i < 1000; ++i) {
        const QUuid id = newRowId();
        QCOMPARE(id.version(), QUuid::Random);
        QCOMPARE(id.variant(), QUuid::DCE);
        ids.insert(id);
    }
    QCOMPARE(ids.size(), 1000);
}

QTEST_GUILESS_MAIN(UsagePageTests)
#include "tst_usagepages.moc"
