#include "model/Records.h"
#include "storage/Productivity.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace vemo;

namespace {

enum class Case {
    counted,
    atDayEnd,
    yesterday,    // 1 ms before today's start in the user's zone
    tomorrow,     // today's start of the next day
    archivedProject,
    deletedFilter,
    deletedProject,
    usageNamesArchivedProject, // the usage's own projectId is an archived project; its filter's is live
};

struct Usage {
    qint64 rating;
    qint64 duration;
    Case kind = Case::counted;
};

} // namespace

Q_DECLARE_METATYPE(QList<Usage>)

class ProductivityTests : public QObject {
    Q_OBJECT

private slots:
    void todaysUsageOfLiveFilters_data();
    void todaysUsageOfLiveFilters();
};

void ProductivityTests::todaysUsageOfLiveFilters_data()
{
    QTest::addColumn<QList<Usage>>("usages");
    QTest::addColumn<int>("expected");

    QTest::newRow("no usage") << QList<Usage>{} << 0;
    QTest::newRow("only yesterday and tomorrow")
        << QList<Usage>{{90, 3600, Case::yesterday}, {90, 3600, Case::tomorrow}} << 0;
    QTest::newRow("both ends of today") << QList<Usage>{{100, 60}, {0, 60, Case::atDayEnd}} << 50;
    QTest::newRow("3600 s at 100 and 3600 s at 0") << QList<Usage>{{100, 3600}, {0, 3600}} << 50;
    QTest::newRow("1800 s at 80 and 600 s at 20") << QList<Usage>{{80, 1800}, {20, 600}} << 65;
    QTest::newRow("90 throughout") << QList<Usage>{{90, 1800}, {90, 9}} << 90;
    QTest::newRow("120 s at 29") << QList<Usage>{{29, 120}} << 29;
    QTest::newRow("1 s at 57") << QList<Usage>{{57, 1}} << 57;
    QTest::newRow("archived project") << QList<Usage>{{100, 60}, {0, 600, Case::archivedProject}} << 100;
    QTest::newRow("deleted filter") << QList<Usage>{{100, 60}, {0, 600, Case::deletedFilter}} << 100;
    QTest::newRow("deleted project") << QList<Usage>{{100, 60}, {0, 600, Case::deletedProject}} << 100;
    QTest::newRow("only excluded usage") << QList<Usage>{{50, 60, Case::archivedProject}} << 0;
    QTest::newRow("project reached through the filter")
        << QList<Usage>{{100, 60}, {0, 60, Case::usageNamesArchivedProject}} << 50;
}

void ProductivityTests::todaysUsageOfLiveFilters()
{
    QFETCH(QList<Usage>, usages);
    QFETCH(int, expected);
    // Half past midnight in Berlin, still the 17th in UTC: "today" is the user's day.
    test::StoreFixture fixture(QDateTime(QDate(2026, 12, 17), QTime(23, 30), Qt::UTC),
                               QStringLiteral("Europe/Berlin"));
    const QDateTime todayStart(QDate(2026, 12, 17), QTime(23, 0), Qt::UTC);
    const QDateTime tomorrowStart = todayStart.addDays(1);
    ModelContext& context = *fixture.context;

    auto live = std::make_shared<Project>(QStringLiteral("Work"), false);
    auto archived = std::make_shared<Project>(QStringLiteral("Old"), true);
    auto deleted = std::make_shared<Project>(QStringLiteral("Gone"), false);
    deleted->setIsDeleted(true);
    for (const auto& project : {live, archived, deleted})
        context.insert(project);

    for (const Usage& usage : usages) {
        const ProjectPtr& owner =
            usage.kind == Case::archivedProject ? archived : usage.kind == Case::deletedProject ? deleted : live;
        auto filter = std::make_shared<Filter>(owner->id(), QStringLiteral("Tag"), QStringLiteral("App"),
                                               QStringLiteral("org.example.App"), QString(), false, QString(), false,
                                               0, usage.rating, false, QString(), false, QString());
        filter->setIsDeleted(usage.kind == Case::deletedFilter);
        context.insert(filter);
        QDateTime createdAt = todayStart;
        if (usage.kind == Case::atDayEnd)
            createdAt = tomorrowStart.addMSecs(-1);
        else if (usage.kind == Case::yesterday)
            createdAt = todayStart.addMSecs(-1);
        else if (usage.kind == Case::tomorrow)
            createdAt = tomorrowStart;
        const QUuid usageProject = usage.kind == Case::usageNamesArchivedProject ? archived->id() : owner->id();
        context.insert(std::make_shared<TagUsage>(usage.duration, usageProject, filter->id(), createdAt));
    }
    QVERIFY(context.save());

    QCOMPARE(calculateProductivity(context), expected);
}

QTEST_GUILESS_MAIN(ProductivityTests)

#include "tst_productivity.moc"
