#include "ActivityListFixture.h"

#include "statistics/ActivityDataSet.h"

#include <QtTest>

using namespace vemo;
using test::ActivityListFixture;

namespace {

QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// 24 totals with the given hours set.
QList<qint64> hours(std::initializer_list<std::pair<int, qint64>> set, qint64 others = 0)
{
    QList<qint64> totals(24, others);
    for (const auto& [hour, seconds] : set)
        totals[hour] = seconds;
    return totals;
}

QSet<QUuid> idsOf(const QList<ActivityItem>& rows)
{
    QSet<QUuid> ids;
    for (const ActivityItem& row : rows)
        ids.insert(row.id);
    return ids;
}

} // namespace

class ActivityListTest : public QObject {
    Q_OBJECT

private slots:
    void threshold_data();
    void threshold();
    void sectionSelection_data();
    void sectionSelection();
    void searchWords_data();
    void searchWords();
    void unifyMergesEqualTitleAndUrl();
    void unifyTakesTheEndOfTheLastRowFetched();
    void unifyComparesCanonicalForms();
    void orderIsLongestThenEarliest();
    void selectionMapsToSourceIdsAndReloadClearsIt();
    void unloadedTreeKeepsTheRows();
    void unsavedActivitiesAreListed();
    void onlyTheLatestReloadIsShown();
    void rowsSelectedDuringAReloadAreDropped();
    void closingDuringAReload();
    void timeEntriesReloadOnlyWhenSwitchedOn();
    void hourlyDurations_data();
    void hourlyDurations();
    void hourlyDurationsAcrossClockChanges_data();
    void hourlyDurationsAcrossClockChanges();
    void hourlyDurationsOfRowsAddUp();
    void hourlyTotalsIgnoreUnify();
};

void ActivityListTest::threshold_data()
{
    QTest::addColumn<double>("stored"); // negative: never stored
    QTest::addColumn<QList<qint64>>("listed");
    QTest::newRow("unset") << -1.0 << QList<qint64>{5, 4, 3, 2, 1};
    QTest::newRow("whole") << 5.0 << QList<qint64>{5};
    QTest::newRow("fractional") << 2.5 << QList<qint64>{5, 4, 3};
}

void ActivityListTest::threshold()
{
    QFETCH(double, stored);
    QFETCH(QList<qint64>, listed);
    ActivityListFixture f;
    if (stored >= 0)
        f.store.settings->setMinimumDurationToDisplay(stored);
    for (qint64 seconds = 0; seconds <= 5; ++seconds)
        f.add(QStringLiteral("t%1").arg(seconds), {}, seconds, QTime(9, 0, int(seconds)));
    f.list.handleAppear();
    QList<qint64> durations;
    for (const ActivityItem& row : f.rows())
        durations << row.duration;
    QCOMPARE(durations, listed);
}

void ActivityListTest::sectionSelection_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("selection"); // project, filter, bundle id or domain of the fixture
    QTest::addColumn<bool>("chatSwitchedOff");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("projects") << int(MenuType::projects) << "Work" << false << QStringList{"chat", "mail"};
    QTest::newRow("tags") << int(MenuType::tags) << "Chat" << false << QStringList{"chat"};
    QTest::newRow("tag switched off") << int(MenuType::tags) << "Chat" << true << QStringList{};
    QTest::newRow("project of a switched-off tag") << int(MenuType::projects) << "Work" << true << QStringList{"mail"};
    QTest::newRow("applications") << int(MenuType::applications) << "org.example.Browser" << false
                                  << QStringList{"news"};
    QTest::newRow("websites") << int(MenuType::websites) << "mail.example.org" << false << QStringList{"mail"};
    QTest::newRow("empty selection") << int(MenuType::tags) << "" << false << QStringList{};
    QTest::newRow("stats") << int(MenuType::stats) << "Work" << false << QStringList{};
}

void ActivityListTest::sectionSelection()
{
    QFETCH(int, section);
    QFETCH(QString, selection);
    QFETCH(bool, chatSwitchedOff);
    QFETCH(QStringList, listed);
    ActivityListFixture f;
    f.add(QStringLiteral("mail"), QStringLiteral("https://mail.example.org/inbox"), 30, QTime(9, 0));
    f.add(QStringLiteral("chat"), QStringLiteral("https://chat.example.org/"), 40, QTime(9, 1), f.chat);
    f.add(QStringLiteral("news"), QStringLiteral("https://news.example.org/"), 50, QTime(9, 2), f.news);
    if (chatSwitchedOff)
        f.tree.modifyProjects([](QList<ProjectTreeItem>& projects) { projects[0].filters[1].isToggled = false; });
    f.state.setProjectSelections({});
    f.state.setMenuSelection(MenuType(section));
    if (selection == QLatin1String("Work"))
        f.state.setProjectSelections({f.work->id()});
    else if (selection == QLatin1String("Chat"))
        f.state.setFilterSelections({f.chat->id()});
    else if (!selection.isEmpty())
        (section == int(MenuType::applications) ? f.state.setApplicationSelections({selection})
                                                : f.state.setWebsiteSelections({selection}));
    f.list.updateDataSet();
    QCOMPARE(f.titles(), listed);
}

void ActivityListTest::searchWords_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("listed");
    QTest::newRow("case differs") << "mail  inbox" << "Inbox - Mail" << "" << false;
    QTest::newRow("one word in the title, one in the url") << "mail  inbox" << "mail" << "inbox/today" << true;
    QTest::newRow("only blanks") << "   " << "anything" << "" << true;
    QTest::newRow("leading and trailing blanks") << " mail " << "my mail" << "" << true;
    QTest::newRow("any order, overlapping") << "bcd abc" << "abcd" << "" << true;
    QTest::newRow("tab is an ordinary character") << "a\tb" << "a b" << "" << false;
    QTest::newRow("tab found as it is") << "a\tb" << "x a\tb" << "" << true;
    QTest::newRow("url part") << "example.org/today" << "title" << "https://example.org/today" << true;
    QTest::newRow("a word missing") << "mail news" << "mail" << "https://example.org/" << false;
    QTest::newRow("blank joins title and url") << "title https" << "the title" << "https://example.org/" << true;
    QTest::newRow("non-ASCII, case-sensitive") << "\u00e9t\u00e9" << "\u00c9T\u00c9 \u00e9t\u00e9" << "" << true;
}

void ActivityListTest::searchWords()
{
    QFETCH(QString, search);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(bool, listed);
    ActivityListFixture f;
    f.add(title, url, 30, QTime(9, 0));
    f.state.setSearchText(search);
    QCOMPARE(f.rows().size(), listed ? 1 : 0);
}

void ActivityListTest::unifyMergesEqualTitleAndUrl()
{
    ActivityListFixture f;
    const QString url = QStringLiteral("https://mail.example.org/");
    const auto a = f.add(QStringLiteral("Inbox"), url, 10, QTime(9, 0));
    const auto b = f.add(QStringLiteral("Inbox"), url, 20, QTime(10, 0), f.chat);
    const auto c = f.add(QStringLiteral("Inbox"), url, 5, QTime(11, 0));
    f.add(QStringLiteral("Inbox"), QStringLiteral("https://other.example.org/"), 7, QTime(12, 0));
    f.state.setIsDetailUnified(true);
    QCOMPARE(f.rows().size(), 2);
    const ActivityItem& merged = f.rows().front();
    QCOMPARE(merged.duration, 35);
    QCOMPARE(merged.sourceIDs, (QList<QUuid>{a->id(), b->id(), c->id()}));
    QCOMPARE(merged.startAt, f.at(QTime(9, 0)));
    QCOMPARE(merged.endAt, f.at(QTime(11, 0, 5)));
    QCOMPARE(merged.tagName, QStringLiteral("Mail"));
    QCOMPARE(merged.appName, QStringLiteral("Mail"));
    QCOMPARE(f.rows().back().duration, 7);
}

void ActivityListTest::unifyTakesTheEndOfTheLastRowFetched()
{
    ActivityListFixture f;
    f.add(QStringLiteral("Inbox"), {}, 10, QTime(9, 0));
    f.add(QStringLiteral("Inbox"), {}, 5, QTime(11, 0));
    f.add(QStringLiteral("Inbox"), {}, 20, QTime(10, 0));
    f.state.setIsDetailUnified(true);
    QCOMPARE(f.rows().size(), 1);
    QCOMPARE(f.rows().front().endAt, f.at(QTime(10, 0, 20)));
}

void ActivityListTest::unifyComparesCanonicalForms()
{
    ActivityListFixture f;
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    const QString url = QStringLiteral("https://caf\u00e9.example.org/");
    const QString urlDecomposed = QStringLiteral("https://cafe\u0301.example.org/");
    f.add(composed, url, 10, QTime(9, 0));
    f.add(decomposed, url, 20, QTime(9, 1));
    f.add(decomposed, urlDecomposed, 30, QTime(9, 2));
    f.add(composed, {}, 40, QTime(9, 3));
    f.state.setIsDetailUnified(true);
    QCOMPARE(f.rows().size(), 2);
    QCOMPARE(f.rows().front().duration, 60);
    QCOMPARE(f.rows().front().title, composed);
    QCOMPARE(f.rows().front().sourceIDs.size(), 3);
    QCOMPARE(f.rows().back().duration, 40);
}

void ActivityListTest::orderIsLongestThenEarliest()
{
    ActivityListFixture f;
    f.add(QStringLiteral("late"), {}, 30, QTime(15, 0));
    f.add(QStringLiteral("short"), {}, 10, QTime(8, 0));
    f.add(QStringLiteral("early"), {}, 30, QTime(9, 0));
    f.add(QStringLiteral("long"), {}, 90, QTime(16, 0));
    f.list.updateDataSet();
    QCOMPARE(f.titles(), (QStringList{"long", "early", "late", "short"}));
}

void ActivityListTest::selectionMapsToSourceIdsAndReloadClearsIt()
{
    ActivityListFixture f;
    QList<QUuid> merged;
    for (int i = 0; i < 3; ++i)
        merged << f.add(QStringLiteral("Inbox"), QStringLiteral("https://mail.example.org/"), 60, QTime(9, i))->id();
    const auto noUrl = f.add(QStringLiteral("Editor"), {}, 10, QTime(10, 0));
    f.state.setIsDetailUnified(true);
    const ActivityItem mergedRow = f.rows().front();
    const ActivityItem noUrlRow = f.rows().back();

    f.list.setTableRowSelections({mergedRow.id});
    QCOMPARE(f.list.activitySelections(), merged);
    QVERIFY(!f.list.isDisableOpenUrl());

    f.list.setTableRowSelections({mergedRow.id, noUrlRow.id, QUuid::createUuid()});
    QCOMPARE(f.list.activitySelections(), merged + QList<QUuid>{noUrl->id()});
    QVERIFY(f.list.isDisableOpenUrl());

    f.state.toggleForceUpdate();
    QVERIFY(f.list.tableRowSelections().isEmpty());
    QVERIFY(f.list.activitySelections().isEmpty());
    QVERIFY(!f.list.isDisableOpenUrl());
    QVERIFY(!idsOf(f.rows()).contains(mergedRow.id));
}

void ActivityListTest::unloadedTreeKeepsTheRows()
{
    ActivityListFixture f;
    f.add(QStringLiteral("mail"), {}, 30, QTime(9, 0));
    f.list.updateDataSet();
    f.list.setTableRowSelections({f.rows().front().id});
    f.tree.setProjects({});
    f.add(QStringLiteral("more"), {}, 40, QTime(9, 5));
    f.state.toggleForceUpdate();
    QCOMPARE(f.titles(), QStringList{"mail"});
    QVERIFY(f.list.tableRowSelections().isEmpty());
}

void ActivityListTest::unsavedActivitiesAreListed()
{
    ActivityListFixture f;
    f.add(QStringLiteral("saved"), {}, 30, QTime(9, 0));
    const auto pending = std::make_shared<Activity>(f.work->id(), f.mail->id(), f.mail->appName(),
                                                    f.mail->appBundleId(), QStringLiteral("pending"), QString(),
                                                    QString(), 40, f.at(QTime(9, 5)), f.at(QTime(9, 5, 40)));
    f.store.context->insert(pending);
    QVERIFY(f.store.context->hasChanges());
    f.list.updateDataSet();
    QCOMPARE(f.titles(), (QStringList{"pending", "saved"}));
}

void ActivityListTest::onlyTheLatestReloadIsShown()
{
    ActivityListFixture f;
    f.add(QStringLiteral("mail"), {}, 30, QTime(9, 0));
    f.add(QStringLiteral("chat"), {}, 20, QTime(9, 1), f.chat);
    QSignalSpy shown(&f.list, &ActivityList::dataSetChanged);
    f.state.setSearchText(QStringLiteral("mail"));
    f.state.setSearchText(QStringLiteral("chat"));
    QCOMPARE(f.titles(), QStringList{"chat"});
    QCOMPARE(shown.size(), 1);
}

void ActivityListTest::rowsSelectedDuringAReloadAreDropped()
{
    ActivityListFixture f;
    const auto mail = f.add(QStringLiteral("mail"), {}, 30, QTime(9, 0));
    f.list.updateDataSet();
    const ActivityItem shownRow = f.rows().front();
    f.state.toggleForceUpdate();
    QVERIFY(f.list.isReloading());
    f.list.setTableRowSelections({shownRow.id});
    QCOMPARE(f.list.activitySelections(), QList<QUuid>{mail->id()});
    QCOMPARE(f.titles(), QStringList{"mail"});
    QVERIFY(f.list.tableRowSelections().isEmpty());
    QVERIFY(f.list.activitySelections().isEmpty());
}

void ActivityListTest::closingDuringAReload()
{
    ActivityListFixture f;
    f.add(QStringLiteral("mail"), {}, 30, QTime(9, 0));
    {
        ActivityList closing(f.state, f.tree, *f.store.context, *f.store.settings);
        closing.updateDataSet();
        QVERIFY(closing.isReloading());
    }
    // Whatever the stopped build had sent reaches no one.
    QCoreApplication::processEvents();
    f.list.updateDataSet();
    QCOMPARE(f.titles(), QStringList{"mail"});
}

void ActivityListTest::timeEntriesReloadOnlyWhenSwitchedOn()
{
    ActivityListFixture f;
    f.add(QStringLiteral("mail"), {}, 30, QTime(9, 0));
    f.list.updateDataSet();
    test::settle(f.list);
    QVERIFY(f.list.hourlyDurationDataSet().isEmpty());
    QSignalSpy reloads(&f.list, &ActivityList::dataSetChanged);
    f.state.setIsShowTimeEntries(true);
    test::settle(f.list);
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(f.list.hourlyDurationDataSet(), hours({{9, 30}}));
    f.state.setIsShowTimeEntries(false);
    QVERIFY(!f.list.isReloading());
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(f.list.hourlyDurationDataSet(), hours({{9, 30}}));
}

void ActivityListTest::hourlyDurations_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QList<qint64>>("totals");
    QTest::newRow("within one hour") << utc("2026-12-18T10:15:00Z") << utc("2026-12-18T10:45:00Z") << qint64(1500)
                                     << hours({{10, 1500}});
    QTest::newRow("scaled over three hours") << utc("2026-12-18T10:30:00Z") << utc("2026-12-18T12:15:00Z")
                                             << qint64(3150) << hours({{10, 900}, {11, 1800}, {12, 450}});
    QTest::newRow("across an hour boundary") << utc("2026-12-18T10:59:30Z") << utc("2026-12-18T11:00:30Z")
                                             << qint64(60) << hours({{10, 30}, {11, 30}});
    QTest::newRow("shares truncated each") << utc("2026-12-18T10:40:00Z") << utc("2026-12-18T11:20:00Z")
                                           << qint64(999) << hours({{10, 499}, {11, 499}});
    QTest::newRow("even shares") << utc("2026-12-18T10:40:00Z") << utc("2026-12-18T11:20:00Z") << qint64(1000)
                                 << hours({{10, 500}, {11, 500}});
    QTest::newRow("across midnight") << utc("2026-12-18T23:30:00Z") << utc("2026-12-19T00:30:00Z") << qint64(3600)
                                     << hours({{23, 1800}, {0, 1800}});
    QTest::newRow("midnight walk") << utc("2026-12-18T22:30:00Z") << utc("2026-12-19T01:30:00Z") << qint64(10800)
                                   << hours({{22, 1800}, {23, 3600}, {0, 3600}, {1, 1800}});
    QTest::newRow("more than a day") << utc("2026-12-18T09:10:00Z") << utc("2026-12-19T09:20:00Z") << qint64(600)
                                     << hours({{9, 28}}, 24);
    QTest::newRow("no whole second elapsed") << utc("2026-12-18T10:59:59.600Z") << utc("2026-12-18T11:00:00.200Z")
                                             << qint64(5) << hours({{10, 5}});
    QTest::newRow("end before start") << utc("2026-12-18T11:00:00Z") << utc("2026-12-18T10:00:00Z") << qint64(300)
                                      << hours({{11, 300}});
}

void ActivityListTest::hourlyDurations()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(qint64, duration);
    QFETCH(QList<qint64>, totals);
    test::StoreFixture store; // UTC clock
    QCOMPARE(vemo::hourlyDurations({{start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), duration}}), totals);
}

void ActivityListTest::hourlyDurationsAcrossClockChanges_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QList<qint64>>("totals");
    // Berlin: on 29 March 2026 02:00 CET becomes 03:00 CEST, on 25 October 03:00 CEST becomes 02:00 CET.
    QTest::newRow("over the skipped hour") << utc("2026-03-29T00:30:00Z") << utc("2026-03-29T01:30:00Z")
                                           << hours({{1, 1800}, {3, 1800}});
    QTest::newRow("over the repeated hour") << utc("2026-10-25T00:30:00Z") << utc("2026-10-25T01:30:00Z")
                                            << hours({{2, 3600}});
    QTest::newRow("from the repeated hour on") << utc("2026-10-25T00:30:00Z") << utc("2026-10-25T02:30:00Z")
                                               << hours({{2, 5400}, {3, 1800}});
    QTest::newRow("in the repeated hour's second pass") << utc("2026-10-25T01:15:00Z") << utc("2026-10-25T01:45:00Z")
                                                        << hours({{2, 1800}});
}

void ActivityListTest::hourlyDurationsAcrossClockChanges()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QList<qint64>, totals);
    const TimedRow row{start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), start.secsTo(end)};
    QCOMPARE(vemo::hourlyDurations({row}, QStringLiteral("Europe/Berlin")), totals);
}

// Many rows in no order, several in each hour, across both clock changes: their totals are
// the sums of each row's own.
void ActivityListTest::hourlyDurationsOfRowsAddUp()
{
    const QString zone = QStringLiteral("Europe/Berlin");
    const QDateTime days[] = {utc("2026-03-29T00:10:00Z"), utc("2026-10-25T00:05:00Z"), utc("2026-12-18T21:00:00Z")};
    std::vector<TimedRow> rows;
    for (int i = 0; i < 90; ++i) {
        const QDateTime start = days[i % 3].addSecs((i * 7919) % 14400);
        const QDateTime end = start.addSecs(60 + (i * 104729) % 7200);
        rows.push_back({start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), 1000 + i});
    }
    QList<qint64> separately(24, 0);
    for (const TimedRow& row : rows) {
        const QList<qint64> own = vemo::hourlyDurations({row}, zone);
        for (int hour = 0; hour < 24; ++hour)
            separately[hour] += own[hour];
    }
    QCOMPARE(vemo::hourlyDurations(rows, zone), separately);
}

void ActivityListTest::hourlyTotalsIgnoreUnify()
{
    ActivityListFixture f(QStringLiteral("Europe/Berlin"));
    for (int i = 0; i < 3; ++i)
        f.add(QStringLiteral("Inbox"), {}, 1200, QTime(9 + i, 50));
    f.state.setIsShowTimeEntries(true);
    test::settle(f.list);
    const QList<qint64> separate = f.list.hourlyDurationDataSet();
    QCOMPARE(separate, hours({{9, 600}, {10, 1200}, {11, 1200}, {12, 600}}));
    f.state.setIsDetailUnified(true);
    QCOMPARE(f.rows().size(), 1);
    QCOMPARE(f.list.hourlyDurationDataSet(), separate);
}

QTEST_MAIN(ActivityListTest)
#include "tst_activitylist.moc"
