#include "model/Records.h"
#include "storage/ActivityQueries.h"
#include "model/DayWindow.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "support/TestSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QtTest>

#include <algorithm>
#include <random>

using namespace vemo;

namespace {

QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// Key texts with an accented letter, so that canonical equivalence can be shown.
const QString kBundle = QStringLiteral("org.example.M\u00e9l");
const QString kDomain = QStringLiteral("m\u00e9l.example.org");
const QString kUrl = QStringLiteral("https://m\u00e9l.example.org/inbox");

// What a second connection sees: the saved durations of a table in store order.
QList<qint64> savedDurations(const QString& storePath, const char* table)
{
    SQLite::Database other(storePath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(other, std::string("SELECT duration FROM ") + table + " ORDER BY pk");
    QList<qint64> durations;
    while (query.executeStep())
        durations << query.getColumn(0).getInt64();
    return durations;
}

int savedCount(const QString& storePath, const char* table)
{
    SQLite::Database other(storePath.toStdString(), SQLite::OPEN_READONLY);
    return other.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt();
}

// Two projects, P with the filters F and G and Q with the filter H, saved.
struct UsageStore {
    explicit UsageStore(test::StoreFixture& fixture) : fixture(fixture), context(*fixture.context)
    {
        p = std::make_shared<Project>(QStringLiteral("Work"), false);
        q = std::make_shared<Project>(QStringLiteral("Home"), false);
        f = std::make_shared<Filter>(p->id(), QStringLiteral("Mail"), QStringLiteral("Mail"), kBundle, false);
        g = std::make_shared<Filter>(p->id(), QStringLiteral("Chat"), QStringLiteral("Chat"), kBundle, false);
        h = std::make_shared<Filter>(q->id(), QStringLiteral("News"), QStringLiteral("News"), kBundle, false);
        for (const auto& project : {p, q})
            context.insert(project);
        for (const auto& filter : {f, g, h})
            context.insert(filter);
        QVERIFY(context.save());
    }

    ActivityPtr activity(const FilterPtr& filter, const QDateTime& startAt, qint64 duration,
                         const QDateTime& endAt = {}, const QString& url = kUrl, const QString& domainName = kDomain)
    {
        auto record = std::make_shared<Activity>(filter->projectId(), filter->id(), filter->appName(), filter->appBundleId(),
                                                 QStringLiteral("Title"), url, domainName, duration, startAt,
                                                 endAt.isValid() ? endAt : startAt.addSecs(duration));
        context.insert(record);
        return record;
    }

    void recordAll(const Activity& activity)
    {
        recordTagUsage(activity, context);
        recordAppUsage(activity, context);
        recordWebUsage(activity, context);
    }

    test::StoreFixture& fixture;
    ModelContext& context;
    ProjectPtr p, q;
    FilterPtr f, g, h;
};

// Every live record of a kind, in store order.
template <typename T>
std::vector<std::shared_ptr<T>> liveRecords(ModelContext& context)
{
    return *context.fetch<T>("isDeleted = 0");
}

template <typename T>
std::shared_ptr<T> makeUsage(const Filter& filter, const QDateTime& createdAt, qint64 duration)
{
    if constexpr (std::is_same_v<T, TagUsage>)
        return std::make_shared<TagUsage>(duration, filter.projectId(), filter.id(), createdAt);
    else if constexpr (std::is_same_v<T, AppUsage>)
        return std::make_shared<AppUsage>(duration, filter.id(), filter.appName(), kBundle, createdAt);
    else
        return std::make_shared<WebUsage>(duration, filter.id(), kDomain, createdAt);
}

template <typename T>
void rebuild(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    if constexpr (std::is_same_v<T, TagUsage>)
        rebuildTagUsages(from, to, context);
    else if constexpr (std::is_same_v<T, AppUsage>)
        rebuildAppUsages(from, to, context);
    else
        rebuildWebUsages(from, to, context);
}

template <typename T>
std::vector<std::shared_ptr<T>> fetchInRange(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    if constexpr (std::is_same_v<T, TagUsage>)
        return fetchTagUsages(from, to, context);
    else if constexpr (std::is_same_v<T, AppUsage>)
        return fetchAppUsages(from, to, context);
    else
        return fetchWebUsages(from, to, context);
}

// Runs `body` instantiated for the kind named in the current data row.
template <typename Body>
void forKind(const QString& kind, Body body)
{
    if (kind == QLatin1String("tag"))
        body(TagUsage());
    else if (kind == QLatin1String("app"))
        body(AppUsage());
    else
        body(WebUsage());
}

void addKindRows(const char* name)
{
    for (const char* kind : {"tag", "app", "web"})
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(name)))) << kind;
}

template <typename T>
void checkRangeFetchBounds(test::StoreFixture& fixture)
{
    UsageStore store(fixture);
    const DayWindow day = *dayWindowOfDate(QDate(2026, 12, 18));
    for (const QDateTime& at : {day.start.addMSecs(-1), day.start, day.end, day.end.addMSecs(1)})
        store.context.insert(makeUsage<T>(*store.f, at, 1));
    auto deleted = makeUsage<T>(*store.f, day.start, 1);
    store.context.insert(deleted);
    deleted->setIsDeleted(true);
    auto zero = makeUsage<T>(*store.f, day.start.addSecs(3600), 0);
    store.context.insert(zero);
    QVERIFY(store.context.save());
    auto unsaved = makeUsage<T>(*store.f, day.start.addSecs(7200), 1);
    store.context.insert(unsaved);

    QList<QDateTime> found;
    for (const auto& usage : fetchInRange<T>(day.start, day.end, store.context))
        found << usage->createdAt();
    QCOMPARE(found, (QList<QDateTime>{day.start, day.end, zero->createdAt(), unsaved->createdAt()}));
}

// A day with stale totals and activities of every sort around it; the rebuild of the day
// must end with exactly the totals of the live activities that start on it.
template <typename T>
void checkRebuildScenario(test::StoreFixture& fixture)
{
    UsageStore store(fixture);
    ModelContext& context = store.context;
    const DayWindow day = *dayWindowOfDate(QDate(2026, 12, 18));
    const char* table = T::staticSchema().table;

    context.insert(makeUsage<T>(*store.f, utc("2026-12-18T23:59:59.500Z"), 999)); // in the day's last second
    context.insert(makeUsage<T>(*store.g, utc("2026-12-18T09:00:00Z"), 50));       // no activity left
    context.insert(makeUsage<T>(*store.f, utc("2026-12-19T08:00:00Z"), 77));       // the next day
    auto deleted = makeUsage<T>(*store.f, utc("2026-12-18T10:00:00Z"), 5);
    context.insert(deleted);
    deleted->setIsDeleted(true);

    store.activity(store.f, utc("2026-12-18T10:00:00Z"), 30);
    store.activity(store.f, utc("2026-12-18T11:00:00Z"), 20);
    const ActivityPtr newKey = store.activity(store.h, utc("2026-12-18T12:00:00Z"), 10);
    store.activity(store.f, utc("2026-12-18T13:00:00Z"), 1000)->setIsDeleted(true);
    store.activity(store.f, utc("2026-12-18T23:50:00Z"), 1200, utc("2026-12-19T00:10:00Z")); // runs past the range
    store.activity(store.f, utc("2026-12-19T08:00:00Z"), 40);
    store.activity(store.f, utc("2026-12-17T23:50:00Z"), 600, utc("2026-12-18T00:10:00Z")); // started the day before
    QVERIFY(context.save());

    rebuild<T>(day.start, day.end, context);
    QVERIFY(!context.hasChanges());
    QCOMPARE(savedDurations(fixture.storePath(), table), (QList<qint64>{1250, 0, 77, 5, 10}));
    const auto live = fetchInRange<T>(day.start, day.end, context);
    QCOMPARE(live.size(), size_t(3));
    QCOMPARE(live[2]->filterId(), store.h->id());
    QCOMPARE(live[2]->createdAt(), newKey->startAt());
}

// The fields that tell usage records apart, the same for the three kinds: the key (the
// project for TagUsage only, the bundle identifier or the domain as `text`), the name an
// AppUsage keeps, the day and the total.
struct UsageRow {
    QUuid projectId;
    QUuid filterId;
    QString text;
    QString appName;
    QDateTime createdAt;
    qint64 duration = 0;
    bool isDeleted = false;
    bool operator==(const UsageRow&) const = default;
};

UsageRow rowOf(const TagUsage& usage)
{
    return {usage.projectId(), usage.filterId(), {}, {}, usage.createdAt(), usage.duration(), usage.isDeleted()};
}
UsageRow rowOf(const AppUsage& usage)
{
    return {{}, usage.filterId(), usage.appBundleId(), usage.appName(), usage.createdAt(), usage.duration(), usage.isDeleted()};
}
UsageRow rowOf(const WebUsage& usage)
{
    return {{}, usage.filterId(), usage.domainName(), {}, usage.createdAt(), usage.duration(), usage.isDeleted()};
}

// What a new record of kind T made from the activity holds.
template <typename T>
UsageRow rowFrom(const Activity& activity)
{
    if constexpr (std::is_same_v<T, TagUsage>)
        return {activity.projectId(), activity.filterId(), {}, {}, activity.startAt(), activity.duration(), false};
    else if constexpr (std::is_same_v<T, AppUsage>)
        return {{}, activity.filterId(), activity.appBundleId(), activity.appName(), activity.startAt(), activity.duration(), false};
    else
        return {{}, activity.filterId(), activity.domainName(), {}, activity.startAt(), activity.duration(), false};
}

// Every record of a kind, deleted ones too, in store order.
template <typename T>
QList<UsageRow> allRows(ModelContext& context)
{
    QList<UsageRow> rows;
    const auto usages = *context.fetch<T>();
    for (const auto& usage : usages)
        rows << rowOf(*usage);
    return rows;
}

// The rebuild by its plain rule, on copies of the rows: the live records of the range start at
// 0 in store order; each live activity that starts in the range, in store order, adds to the
// first of them with its key and day, or appends a new record.
template <typename T>
QList<UsageRow> rebuiltByRule(QList<UsageRow> rows, const std::vector<ActivityPtr>& activities, const QDateTime& from,
                              const QDateTime& to)
{
    auto inRange = [&](const QDateTime& moment) { return moment >= from && moment <= to; };
    const auto canonical = [](const QString& text) { return text.normalized(QString::NormalizationForm_C); };
    QList<qsizetype> working;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].isDeleted && inRange(rows[i].createdAt)) {
            rows[i].duration = 0;
            working << i;
        }
    }
    for (const ActivityPtr& activity : activities) {
        if (activity->isDeleted() || !inRange(activity->startAt()))
            continue;
        if (std::is_same_v<T, WebUsage> && activity->domainName().isEmpty())
            continue;
        const DayWindow day = *dayWindow(activity->startAt());
        const UsageRow made = rowFrom<T>(*activity);
        auto found = std::find_if(working.begin(), working.end(), [&](qsizetype i) {
            return rows[i].projectId == made.projectId && rows[i].filterId == made.filterId
                && canonical(rows[i].text) == canonical(made.text) && day.contains(rows[i].createdAt);
        });
        if (found != working.end()) {
            rows[*found].duration += made.duration;
        } else {
            working << rows.size();
            rows << made;
        }
    }
    return rows;
}

} // namespace

class TestUsages : public QObject {
    Q_OBJECT

private slots:
    void firstRecordingInsertsSecondAddsAndSaves();
    void recordingKeys_data();
    void recordingKeys();
    void recordingFilesUnderTheStartDay_data();
    void recordingFilesUnderTheStartDay();
    void webRecordingNeedsUrlAndDomain_data();
    void webRecordingNeedsUrlAndDomain();
    void rangeFetchBounds_data();
    void rangeFetchBounds();
    void firstMatchingRecordWins();
    void recordingFindsTheFirstLiveRecordOfItsKeyAndDay_data();
    void recordingFindsTheFirstLiveRecordOfItsKeyAndDay();
    void recordingTheThreeKindsSavesOnce();
    void rebuildOfAGeneratedMonthFollowsThePlainRule_data();
    void rebuildOfAGeneratedMonthFollowsThePlainRule();
    void rebuildZeroesAndReAdds_data();
    void rebuildZeroesAndReAdds();
    void rebuildOfSeveralDaysKeepsEachDayApart();
    void webRebuildCountsActivitiesWithADomain();
    void rebuildAfterReassignAndDeleteMovesTotals();
    void rebuildWithFailingFetchChangesNothing_data();
    void rebuildWithFailingFetchChangesNothing();
    void deletionOfAProjectsAndAFiltersRecords();
};

void TestUsages::firstRecordingInsertsSecondAddsAndSaves()
{
    test::StoreFixture fixture;
    UsageStore store(fixture);
    const QString path = fixture.storePath();

    const ActivityPtr first = store.activity(store.f, utc("2026-12-18T10:00:00Z"), 60);
    store.recordAll(*first);
    QVERIFY(store.context.hasChanges());
    for (const char* table : {"Activity", "TagUsage", "AppUsage", "WebUsage"})
        QCOMPARE(savedCount(path, table), 0);

    const ActivityPtr second = store.activity(store.f, utc("2026-12-18T11:00:00Z"), 30);
    recordTagUsage(*second, store.context);
    // The tag recorder added to an existing record and saved everything pending with it.
    QVERIFY(!store.context.hasChanges());
    QCOMPARE(savedCount(path, "Activity"), 2);
    QCOMPARE(savedDurations(path, "TagUsage"), QList<qint64>{90});
    QCOMPARE(savedDurations(path, "AppUsage"), QList<qint64>{60});
    QCOMPARE(savedDurations(path, "WebUsage"), QList<qint64>{60});
    recordAppUsage(*second, store.context);
    recordWebUsage(*second, store.context);
    QCOMPARE(savedDurations(path, "AppUsage"), QList<qint64>{90});
    QCOMPARE(savedDurations(path, "WebUsage"), QList<qint64>{90});

    const auto tags = fetchTagUsages(utc("2026-12-18T00:00:00Z"), utc("2026-12-18T23:59:59.999Z"), store.context);
    QCOMPARE(tags.front()->createdAt(), first->startAt());
    QCOMPARE(tags.front()->projectId(), store.p->id());
}

void TestUsages::recordingKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("otherProject");
    QTest::addColumn<bool>("otherFilter");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QDateTime>("startAt");
    QTest::addColumn<int>("records");

    // The first activity: project P, filter F, kBundle "Mail", kDomain, 10:00 UTC, 60 s.
    const QDateTime later = utc("2026-12-18T15:00:00Z");
    const QString decomposedBundle = QStringLiteral("org.example.Me\u0301l");
    const QString decomposedDomain = QStringLiteral("me\u0301l.example.org");
    QTest::newRow("tag, same key") << "tag" << false << false << kBundle << "Mail" << kDomain << later << 1;
    QTest::newRow("tag, other project") << "tag" << true << false << kBundle << "Mail" << kDomain << later << 2;
    QTest::newRow("tag, other filter") << "tag" << false << true << kBundle << "Mail" << kDomain << later << 2;
    QTest::newRow("tag, last second of the day")
        << "tag" << false << false << kBundle << "Mail" << kDomain << utc("2026-12-18T23:59:59.500Z") << 1;
    QTest::newRow("tag, next day") << "tag" << false << false << kBundle << "Mail" << kDomain
                                   << utc("2026-12-19T00:00:00Z") << 2;
    QTest::newRow("app, other name, same bundle") << "app" << false << false << kBundle << "Post" << kDomain << later << 1;
    QTest::newRow("app, other bundle, same name")
        << "app" << false << false << QStringLiteral("org.example.Post") << "Mail" << kDomain << later << 2;
    QTest::newRow("app, bundle differs in case")
        << "app" << false << false << kBundle.toUpper() << "Mail" << kDomain << later << 2;
    QTest::newRow("app, canonically equivalent bundle")
        << "app" << false << false << decomposedBundle << "Mail" << kDomain << later << 1;
    QTest::newRow("app, other project") << "app" << true << false << kBundle << "Mail" << kDomain << later << 1;
    QTest::newRow("web, other domain")
        << "web" << false << false << kBundle << "Mail" << QStringLiteral("example.org") << later << 2;
    QTest::newRow("web, domain differs in case")
        << "web" << false << false << kBundle << "Mail" << kDomain.toUpper() << later << 2;
    QTest::newRow("web, canonically equivalent domain")
        << "web" << false << false << kBundle << "Mail" << decomposedDomain << later << 1;
    QTest::newRow("web, other application") << "web" << false << false << QStringLiteral("org.example.Post") << "Post"
                                            << kDomain << later << 1;
}

void TestUsages::recordingKeys()
{
    QFETCH(QString, kind);
    QFETCH(bool, otherProject);
    QFETCH(bool, otherFilter);
    QFETCH(QString, bundle);
    QFETCH(QString, appName);
    QFETCH(QString, domain);
    QFETCH(QDateTime, startAt);
    QFETCH(int, records);
    test::StoreFixture fixture;
    UsageStore store(fixture);
    store.recordAll(*store.activity(store.f, utc("2026-12-18T10:00:00Z"), 60));
    auto second = std::make_shared<Activity>(otherProject ? store.q->id() : store.p->id(),
                                             otherFilter ? store.g->id() : store.f->id(), appName, bundle,
                                             QStringLiteral("Other title"), kUrl, domain, 30, startAt, startAt.addSecs(30));
    store.context.insert(second);
    store.recordAll(*second);

    forKind(kind, [&](auto kindTag) {
        using T = decltype(kindTag);
        const auto usages = liveRecords<T>(store.context);
        QCOMPARE(int(usages.size()), records);
        QCOMPARE(usages.front()->duration(), records == 1 ? 90 : 60);
        if constexpr (std::is_same_v<T, AppUsage>) {
            QCOMPARE(usages.front()->appName(), QStringLiteral("Mail")); // the first activity's name stays
            QCOMPARE(usages.front()->appBundleId(), kBundle);
        }
    });
}

void TestUsages::recordingFilesUnderTheStartDay_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("startAt");
    QTest::addColumn<QDateTime>("endAt");
    QTest::addColumn<QDate>("day");
    QTest::newRow("Berlin, 23:50 to 00:20") << "Europe/Berlin" << utc("2026-12-18T22:50:00Z")
                                            << utc("2026-12-18T23:20:00Z") << QDate(2026, 12, 18);
    QTest::newRow("Berlin, in the last second of the day")
        << "Europe/Berlin" << utc("2026-12-18T22:59:59.500Z") << utc("2026-12-18T23:00:30Z") << QDate(2026, 12, 18);
    QTest::newRow("Sao Paulo, second pass of the repeated last hour")
        << "America/Sao_Paulo" << utc("2019-02-17T02:30:00Z") << utc("2019-02-17T03:30:00Z") << QDate(2019, 2, 16);
    QTest::newRow("Sao Paulo, first moment of a day without midnight")
        << "America/Sao_Paulo" << utc("2018-11-04T03:00:00Z") << utc("2018-11-04T03:10:00Z") << QDate(2018, 11, 4);
}

void TestUsages::recordingFilesUnderTheStartDay()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, startAt);
    QFETCH(QDateTime, endAt);
    QFETCH(QDate, day);
    test::StoreFixture fixture(startAt, zone);
    UsageStore store(fixture);
    const qint64 duration = startAt.secsTo(endAt);
    store.recordAll(*store.activity(store.f, startAt, duration, endAt));

    const DayWindow window = *dayWindowOfDate(day);
    const DayWindow before = *dayWindowOfDate(day.addDays(-1));
    const DayWindow after = *dayWindowOfDate(day.addDays(1));
    const auto tags = fetchTagUsages(window.start, window.end, store.context);
    QCOMPARE(tags.size(), size_t(1));
    QCOMPARE(tags.front()->duration(), duration);
    QCOMPARE(fetchAppUsages(window.start, window.end, store.context).size(), size_t(1));
    QCOMPARE(fetchWebUsages(window.start, window.end, store.context).size(), size_t(1));
    QVERIFY(fetchTagUsages(before.start, before.end, store.context).empty());
    QVERIFY(fetchTagUsages(after.start, after.end, store.context).empty());
}

void TestUsages::webRecordingNeedsUrlAndDomain_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("url and domain") << kUrl << kDomain << true;
    QTest::newRow("no url") << QString() << kDomain << false;
    QTest::newRow("no domain") << kUrl << QString() << false;
}

void TestUsages::webRecordingNeedsUrlAndDomain()
{
    QFETCH(QString, url);
    QFETCH(QString, domain);
    QFETCH(bool, recorded);
    test::StoreFixture fixture;
    UsageStore store(fixture);
    store.recordAll(*store.activity(store.f, utc("2026-12-18T10:00:00Z"), 60, {}, url, domain));
    QCOMPARE(liveRecords<WebUsage>(store.context).size(), size_t(recorded ? 1 : 0));
    QCOMPARE(liveRecords<TagUsage>(store.context).size(), size_t(1));
    QCOMPARE(liveRecords<AppUsage>(store.context).size(), size_t(1));
}

void TestUsages::rangeFetchBounds_data()
{
    QTest::addColumn<QString>("kind");
    addKindRows("both bounds, zero durations and unsaved records in; deleted ones out");
}

void TestUsages::rangeFetchBounds()
{
    QFETCH(QString, kind);
    test::StoreFixture fixture(utc("2026-12-18T10:00:00Z"), QStringLiteral("Europe/Berlin"));
    forKind(kind, [&](auto kindTag) { checkRangeFetchBounds<decltype(kindTag)>(fixture); });
}

void TestUsages::firstMatchingRecordWins()
{
    test::StoreFixture fixture;
    UsageStore store(fixture);
    auto first = makeUsage<TagUsage>(*store.f, utc("2026-12-18T09:00:00Z"), 100);
    auto twin = makeUsage<TagUsage>(*store.f, utc("2026-12-18T08:00:00Z"), 200);
    store.context.insert(first);
    store.context.insert(twin);
    recordTagUsage(*store.activity(store.f, utc("2026-12-18T10:00:00Z"), 30), store.context);
    QCOMPARE(first->duration(), 130);
    QCOMPARE(twin->duration(), 200);

    store.activity(store.f, utc("2026-12-18T11:00:00Z"), 20);
    rebuildTagUsages(utc("2026-12-18T00:00:00Z"), utc("2026-12-18T23:59:59.999Z"), store.context);
    QCOMPARE(first->duration(), 50);
    QCOMPARE(twin->duration(), 0);
}

void TestUsages::recordingFindsTheFirstLiveRecordOfItsKeyAndDay_data()
{
    QTest::addColumn<QString>("kind");
    addKindRows("deleted, other-key, previous-day and twin records on the day");
}

// The day's records of the activity's filter hold, in store order: a deleted one of its key,
// one of another key (another project; a bundle or domain that differs in case), the live one
// (its text in decomposed form), a live twin; then the key's record of the previous day and
// another filter's. Only the live one takes the duration; once it and its twin are deleted, a
// new record is made.
void TestUsages::recordingFindsTheFirstLiveRecordOfItsKeyAndDay()
{
    QFETCH(QString, kind);
    test::StoreFixture fixture(utc("2026-12-18T10:00:00Z"), QStringLiteral("Europe/Berlin"));
    UsageStore store(fixture);
    ModelContext& context = store.context;
    const DayWindow day = *dayWindowOfDate(QDate(2026, 12, 18));
    forKind(kind, [&](auto kindTag) {
        using T = decltype(kindTag);
        const QString decomposed = std::is_same_v<T, WebUsage> ? QStringLiteral("me\u0301l.example.org")
                                                                 : QStringLiteral("org.example.Me\u0301l");
        auto record = [&](const Filter& filter, const QDateTime& createdAt, qint64 duration) {
            auto usage = makeUsage<T>(filter, createdAt, duration);
            context.insert(usage);
            return usage;
        };
        record(*store.f, day.start.addSecs(3600), 500)->setIsDeleted(true);
        auto otherKey = record(*store.f, day.start.addSecs(7200), 7);
        if constexpr (std::is_same_v<T, TagUsage>)
            otherKey->setProjectId(store.q->id());
        else if constexpr (std::is_same_v<T, AppUsage>)
            otherKey->setAppBundleId(kBundle.toUpper());
        else
            otherKey->setDomainName(kDomain.toUpper());
        auto live = record(*store.f, day.start.addSecs(10800), 100);
        if constexpr (std::is_same_v<T, AppUsage>)
            live->setAppBundleId(decomposed);
        else if constexpr (std::is_same_v<T, WebUsage>)
            live->setDomainName(decomposed);
        auto twin = record(*store.f, day.end, 200);
        record(*store.f, day.start.addMSecs(-1), 40);
        record(*store.g, day.start.addSecs(3600), 9);
        QVERIFY(context.save());
        const QList<UsageRow> before = allRows<T>(context);

        recordUsages(*store.activity(store.f, day.start.addSecs(12 * 3600), 30), context);
        QList<UsageRow> expected = before;
        expected[2].duration = 130;
        QCOMPARE(allRows<T>(context), expected);

        live->setIsDeleted(true);
        twin->setIsDeleted(true);
        const ActivityPtr later = store.activity(store.f, day.start.addSecs(13 * 3600), 20);
        recordUsages(*later, context);
        expected = allRows<T>(context).mid(0, before.size());
        QCOMPARE(allRows<T>(context), expected << rowFrom<T>(*later));
    });
}

// The three recorders of an activity that adds to records save once, with the activity; one
// whose three records are new saves nothing.
void TestUsages::recordingTheThreeKindsSavesOnce()
{
    test::StoreFixture fixture;
    UsageStore store(fixture);
    const QString path = fixture.storePath();
    QSignalSpy saves(&store.context, &ModelContext::saved);

    recordUsages(*store.activity(store.f, utc("2026-12-18T10:00:00Z"), 60), store.context);
    QCOMPARE(saves.size(), 0);
    QVERIFY(store.context.hasChanges());

    recordUsages(*store.activity(store.f, utc("2026-12-18T11:00:00Z"), 30), store.context);
    QCOMPARE(saves.size(), 1);
    QVERIFY(!store.context.hasChanges());
    QCOMPARE(savedCount(path, "Activity"), 2);
    for (const char* table : {"TagUsage", "AppUsage", "WebUsage"})
        QCOMPARE(savedDurations(path, table), QList<qint64>{90});

    // Only the tag record exists for another application's activity: it still saves once.
    recordUsages(*store.activity(store.f, utc("2026-12-18T12:00:00Z"), 10, {}, kUrl, QStringLiteral("example.org")),
                 store.context);
    QCOMPARE(saves.size(), 2);
    QCOMPARE(savedDurations(path, "WebUsage"), (QList<qint64>{90, 10}));
}

void TestUsages::rebuildOfAGeneratedMonthFollowsThePlainRule_data()
{
    QTest::addColumn<bool>("together");
    QTest::newRow("the three kinds together") << true;
    QTest::newRow("each kind by itself") << false;
}

// A month of activities in Berlin (with the change to summer time) recorded, then reassigned,
// deleted and given stale, twin and last-millisecond records; the rebuild of days 3 to 27 must
// leave every table as the plain rule does.
void TestUsages::rebuildOfAGeneratedMonthFollowsThePlainRule()
{
    QFETCH(bool, together);
    test::StoreFixture fixture(utc("2026-04-01T10:00:00Z"), QStringLiteral("Europe/Berlin"));
    UsageStore store(fixture);
    ModelContext& context = store.context;
    std::mt19937 random(20260301);
    auto pick = [&](int count) { return int(random() % unsigned(count)); };
    const FilterPtr filters[] = {store.f, store.g, store.h};
    const QString bundles[] = {kBundle, QStringLiteral("org.example.Me\u0301l"), QStringLiteral("org.example.Post")};
    const QString domains[] = {kDomain, QStringLiteral("me\u0301l.example.org"), QStringLiteral("example.org"), QString()};

    std::vector<ActivityPtr> activities;
    for (int day = 1; day <= 31; ++day) {
        const DayWindow window = *dayWindowOfDate(QDate(2026, 3, day));
        for (int i = 0; i < 12; ++i) {
            const FilterPtr& filter = filters[pick(3)];
            // Some start in the day's last minutes and run into the next.
            const qint64 offset = i == 11 ? window.start.secsTo(window.end) - 60 * pick(10) : pick(86000);
            const QDateTime startAt = window.start.addSecs(offset);
            const qint64 duration = 1 + pick(3600);
            auto activity = std::make_shared<Activity>(filter->projectId(), filter->id(), QStringLiteral("App %1").arg(pick(2)),
                                                       bundles[pick(3)], QStringLiteral("Title"), pick(4) ? kUrl : QString(),
                                                       domains[pick(4)], duration, startAt, startAt.addSecs(duration));
            context.insert(activity);
            recordUsages(*activity, context);
            activities.push_back(activity);
        }
    }
    for (const ActivityPtr& activity : activities) {
        switch (pick(8)) {
        case 0:
            activity->setIsDeleted(true);
            break;
        case 1: {
            const FilterPtr& filter = filters[pick(3)];
            activity->setProjectId(filter->projectId());
            activity->setFilterId(filter->id());
            break;
        }
        default:
            break;
        }
    }
    for (int day = 2; day <= 28; day += 2) {
        const DayWindow window = *dayWindowOfDate(QDate(2026, 3, day));
        const FilterPtr& filter = filters[pick(3)];
        context.insert(makeUsage<TagUsage>(*filter, window.start.addSecs(pick(86000)), 11));
        context.insert(makeUsage<AppUsage>(*filter, window.end, 12));
        auto deleted = makeUsage<WebUsage>(*filter, window.start.addSecs(pick(86000)), 13);
        context.insert(deleted);
        deleted->setIsDeleted(pick(2) == 0);
    }
    QVERIFY(context.save());

    const QDateTime from = dayWindowOfDate(QDate(2026, 3, 3))->start;
    const QDateTime to = dayWindowOfDate(QDate(2026, 3, 27))->end;
    const auto storedActivities = *context.fetch<Activity>();
    const QList<UsageRow> tags = rebuiltByRule<TagUsage>(allRows<TagUsage>(context), storedActivities, from, to);
    const QList<UsageRow> apps = rebuiltByRule<AppUsage>(allRows<AppUsage>(context), storedActivities, from, to);
    const QList<UsageRow> webs = rebuiltByRule<WebUsage>(allRows<WebUsage>(context), storedActivities, from, to);
    if (together) {
        rebuildUsages(from, to, context);
    } else {
        rebuildTagUsages(from, to, context);
        rebuildAppUsages(from, to, context);
        rebuildWebUsages(from, to, context);
    }
    QVERIFY(!context.hasChanges());
    QCOMPARE(allRows<TagUsage>(context), tags);
    QCOMPARE(allRows<AppUsage>(context), apps);
    QCOMPARE(allRows<WebUsage>(context), webs);
}

void TestUsages::rebuildZeroesAndReAdds_data()
{
    QTest::addColumn<QString>("kind");
    addKindRows("one day");
}

void TestUsages::rebuildZeroesAndReAdds()
{
    QFETCH(QString, kind);
    test::StoreFixture fixture;
    forKind(kind, [&](auto kindTag) { checkRebuildScenario<decltype(kindTag)>(fixture); });
}

void TestUsages::rebuildOfSeveralDaysKeepsEachDayApart()
{
    test::StoreFixture fixture(utc("2026-12-18T10:00:00Z"), QStringLiteral("Europe/Berlin"));
    UsageStore store(fixture);
    // In store order the days alternate: each activity must be matched in its own day.
    const ActivityPtr first = store.activity(store.f, utc("2026-12-18T09:00:00Z"), 30);
    const ActivityPtr nextDay = store.activity(store.f, utc("2026-12-18T23:30:00Z"), 20); // 00:30 in Berlin
    store.activity(store.f, utc("2026-12-18T10:00:00Z"), 10);
    rebuildTagUsages(dayWindowOfDate(QDate(2026, 12, 18))->start, dayWindowOfDate(QDate(2026, 12, 19))->end,
                     store.context);
    const auto tags = liveRecords<TagUsage>(store.context);
    QCOMPARE(tags.size(), size_t(2));
    QCOMPARE(tags[0]->duration(), 40);
    QCOMPARE(tags[0]->createdAt(), first->startAt());
    QCOMPARE(tags[1]->duration(), 20);
    QCOMPARE(tags[1]->createdAt(), nextDay->startAt());
}

void TestUsages::webRebuildCountsActivitiesWithADomain()
{
    test::StoreFixture fixture;
    UsageStore store(fixture);
    const ActivityPtr noUrl = store.activity(store.f, utc("2026-12-18T10:00:00Z"), 60, {}, QString(), kDomain);
    store.recordAll(*noUrl);
    store.recordAll(*store.activity(store.f, utc("2026-12-18T11:00:00Z"), 30, {}, kUrl, QString()));
    QVERIFY(liveRecords<WebUsage>(store.context).empty());

    rebuildWebUsages(utc("2026-12-18T00:00:00Z"), utc("2026-12-18T23:59:59.999Z"), store.context);
    const auto web = liveRecords<WebUsage>(store.context);
    QCOMPARE(web.size(), size_t(1));
    QCOMPARE(web.front()->duration(), 60);
    QCOMPARE(web.front()->createdAt(), noUrl->startAt());
}

void TestUsages::rebuildAfterReassignAndDeleteMovesTotals()
{
    test::StoreFixture fixture(utc("2026-12-18T10:00:00Z"), QStringLiteral("Europe/Berlin"));
    UsageStore store(fixture);
    ModelContext& context = store.context;
    const ActivityPtr kept = store.activity(store.f, utc("2026-12-18T08:00:00Z"), 60);
    const ActivityPtr moved = store.activity(store.f, utc("2026-12-18T22:30:00Z"), 1800); // 23:30 to 00:00 in Berlin
    store.recordAll(*kept);
    store.recordAll(*moved);
    QVERIFY(context.save());

    // What the activity list does: reassign, take the span, widen it to whole days, rebuild.
    auto rebuildSpanOf = [&](const QList<QUuid>& ids) {
        const auto span = activityTimeSpan(ids, context);
        QVERIFY(span);
        const QDateTime from = dayWindow(span->first)->start;
        const QDateTime to = dayWindow(span->second)->end;
        rebuildTagUsages(from, to, context);
        rebuildAppUsages(from, to, context);
        rebuildWebUsages(from, to, context);
    };
    assignActivities({moved->id()}, *store.h, context);
    rebuildSpanOf({moved->id()});
    QVERIFY(!context.hasChanges());
    const auto tags = liveRecords<TagUsage>(context);
    QCOMPARE(tags.size(), size_t(2));
    QCOMPARE(tags[0]->duration(), 60);
    QCOMPARE(tags[1]->duration(), 1800);
    QCOMPARE(tags[1]->projectId(), store.q->id());
    QCOMPARE(tags[1]->filterId(), store.h->id());
    QCOMPARE(tags[1]->createdAt(), moved->startAt());
    QCOMPARE(savedDurations(fixture.storePath(), "AppUsage"), (QList<qint64>{60, 1800}));
    QCOMPARE(savedDurations(fixture.storePath(), "WebUsage"), (QList<qint64>{60, 1800}));

    deleteActivities(QList<QUuid>{kept->id()}, context);
    rebuildSpanOf({kept->id()});
    for (const char* table : {"TagUsage", "AppUsage", "WebUsage"})
        QCOMPARE(savedDurations(fixture.storePath(), table), (QList<qint64>{0, 1800}));
    QCOMPARE(liveRecords<TagUsage>(context).size(), size_t(2)); // left at 0, not deleted
}

void TestUsages::rebuildWithFailingFetchChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("brokenTable");
    QTest::newRow("tag, activities unreadable") << "tag" << "Activity";
    QTest::newRow("tag, records unreadable") << "tag" << "TagUsage";
    QTest::newRow("app, records unreadable") << "app" << "AppUsage";
    QTest::newRow("web, activities unreadable") << "web" << "Activity";
    QTest::newRow("web, records unreadable") << "web" << "WebUsage";
}

void TestUsages::rebuildWithFailingFetchChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, brokenTable);
    test::StoreFixture fixture;
    UsageStore store(fixture);
    forKind(kind, [&](auto kindTag) {
        using T = decltype(kindTag);
        const char* table = T::staticSchema().table;
        store.context.insert(makeUsage<T>(*store.f, utc("2026-12-18T09:00:00Z"), 100));
        store.activity(store.f, utc("2026-12-18T10:00:00Z"), 30);
        QVERIFY(store.context.save());

        SQLite::Database other(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
        const std::string name = brokenTable.toStdString();
        other.exec("ALTER TABLE " + name + " RENAME TO Hidden");
        rebuild<T>(utc("2026-12-18T00:00:00Z"), utc("2026-12-18T23:59:59.999Z"), store.context);
        QVERIFY(!store.context.hasChanges());
        other.exec("ALTER TABLE Hidden RENAME TO " + name);
        QCOMPARE(savedDurations(fixture.storePath(), table), QList<qint64>{100});
    });
}

void TestUsages::deletionOfAProjectsAndAFiltersRecords()
{
    test::StoreFixture fixture;
    UsageStore store(fixture);
    ModelContext& context = store.context;
    const QDateTime day = utc("2026-12-18T09:00:00Z");
    // A tag record keeps the project it was made with, even after its filter moved to Q.
    context.insert(std::make_shared<TagUsage>(5, store.p->id(), store.h->id(), day));
    for (const FilterPtr& filter : {store.f, store.g, store.h}) {
        context.insert(makeUsage<TagUsage>(*filter, day, 1));
        context.insert(makeUsage<AppUsage>(*filter, day, 1));
        context.insert(makeUsage<WebUsage>(*filter, day, 1));
    }
    store.g->setIsDeleted(true); // deleted before the project
    QVERIFY(context.save());
    fixture.clock.advance(60'000);

    // The project editor's deletion, in its order.
    deleteProject(store.p->id(), context);
    deleteFilters(OfProject{store.p->id()}, context);
    deleteActivities(OfProject{store.p->id()}, context);
    deleteTagUsages(OfProject{store.p->id()}, context);
    deleteAppUsages(OfProject{store.p->id()}, context);
    deleteWebUsages(OfProject{store.p->id()}, context);
    QVERIFY(!context.hasChanges());

    auto check = [&](auto kindTag, int deletedCount) {
        using T = decltype(kindTag);
        const auto live = liveRecords<T>(context);
        QCOMPARE(live.size(), size_t(1));
        QCOMPARE(live.front()->filterId(), store.h->id());
        const auto deleted = *context.fetch<T>("isDeleted = 1");
        QCOMPARE(int(deleted.size()), deletedCount);
        for (const auto& usage : deleted)
            QCOMPARE(usage->updatedAt(), fixture.clock.now());
    };
    check(TagUsage(), 3); // F's, G's and the one carrying P with H
    check(AppUsage(), 2); // F's and the deleted filter G's
    check(WebUsage(), 2);

    // A filter's records: found once, then there is nothing left to delete.
    deleteAppUsages(OfFilter{store.h->id()}, context);
    QVERIFY(liveRecords<AppUsage>(context).empty());
    const QDateTime deletedAt = fixture.clock.now();
    fixture.clock.advance(60'000);
    context.insert(std::make_shared<Project>(QStringLiteral("Pending"), false));
    deleteAppUsages(OfFilter{store.h->id()}, context);
    QVERIFY(!context.hasChanges());
    const auto ofH = *context.fetch<AppUsage>("filterId = ?", {uuidValue(store.h->id())});
    QCOMPARE(ofH.front()->updatedAt(), deletedAt);
}

QTEST_GUILESS_MAIN(TestUsages)
#include "tst_usages.moc"
