#include "model/Records.h"
#include "storage/ActivityQueries.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <functional>
#include <map>

using namespace vemo;

namespace {

QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// A small store with a live and a deleted record of each kind, every one named, so that a
// fetch's result can be read as a list of names in store order.
struct NamedStore {
    explicit NamedStore(test::StoreFixture& fixture) : context(*fixture.context)
    {
        const QDateTime start = utc("2026-12-18T10:00:00Z");
        const QDateTime end = utc("2026-12-18T10:30:00Z");
        auto p = add("P", std::make_shared<Project>(QStringLiteral("Work"), false));
        auto pDeleted = add("Pdel", std::make_shared<Project>(QStringLiteral("Gone"), false));
        pDeleted->setIsDeleted(true);

        auto f = add("F", std::make_shared<Filter>(p->id(), QStringLiteral("Mail"), QStringLiteral("Mail"),
                                                   QStringLiteral("org.example.Mail"), false));
        auto fDeleted = add("Fdel", std::make_shared<Filter>(p->id(), QStringLiteral("Chat"), QStringLiteral("Chat"),
                                                             QStringLiteral("org.example.Chat"), false));
        fDeleted->setIsDeleted(true);
        add("Fblank", std::make_shared<Filter>(p->id(), QStringLiteral(" "), QString(), QString(), false));
        add("Fempty", std::make_shared<Filter>(pDeleted->id(), QString(), QString(), QString(), false));

        auto activity = [&](const char* name, bool deleted) {
            auto record = add(name, std::make_shared<Activity>(p->id(), f->id(), QStringLiteral("Mail"),
                                                               QStringLiteral("org.example.Mail"), QStringLiteral("Inbox"),
                                                               QString(), QString(), 1800, start, end));
            record->setIsDeleted(deleted);
        };
        activity("A", false);
        activity("Adel", true);

        add("T", std::make_shared<TagUsage>(60, p->id(), f->id(), start));
        add("Tdel", std::make_shared<TagUsage>(60, p->id(), f->id(), start))->setIsDeleted(true);
        add("U", std::make_shared<AppUsage>(60, f->id(), QStringLiteral("Mail"), QStringLiteral("org.example.Mail"), start));
        add("Udel", std::make_shared<AppUsage>(60, f->id(), QStringLiteral("Mail"), QStringLiteral("org.example.Mail"), start))
            ->setIsDeleted(true);
        add("Uchat", std::make_shared<AppUsage>(60, fDeleted->id(), QStringLiteral("Chat"), QStringLiteral("org.example.Chat"), start));
        add("W", std::make_shared<WebUsage>(60, f->id(), QStringLiteral("mail.example.org"), start));
        add("Wdel", std::make_shared<WebUsage>(60, f->id(), QStringLiteral("mail.example.org"), start))->setIsDeleted(true);
        add("Wchat", std::make_shared<WebUsage>(60, fDeleted->id(), QStringLiteral("chat.example.org"), start));
        QVERIFY(context.save());
    }

    template <typename T>
    std::shared_ptr<T> add(const char* name, std::shared_ptr<T> record)
    {
        context.insert(record);
        names[record->id()] = QString::fromLatin1(name);
        ids[QString::fromLatin1(name)] = record->id();
        return record;
    }

    template <typename T>
    QStringList namesOf(const std::vector<std::shared_ptr<T>>& records) const
    {
        QStringList result;
        for (const auto& record : records)
            result << names.at(record->id());
        return result;
    }

    QUuid id(const char* name) const { return ids.at(QString::fromLatin1(name)); }

    ModelContext& context;
    std::map<QUuid, QString> names;
    std::map<QString, QUuid> ids;
};

// Two filters of one project with two activities each, saved.
struct ActivityStore {
    explicit ActivityStore(test::StoreFixture& fixture) : context(*fixture.context)
    {
        project = std::make_shared<Project>(QStringLiteral("Work"), false);
        other = std::make_shared<Project>(QStringLiteral("Home"), false);
        mail = std::make_shared<Filter>(project->id(), QStringLiteral("Mail"), QStringLiteral("Mail"),
                                        QStringLiteral("org.example.Mail"), false);
        chat = std::make_shared<Filter>(other->id(), QStringLiteral("Chat"), QStringLiteral("Chat"),
                                        QStringLiteral("org.example.Chat"), false);
        for (const auto& record : {project, other})
            context.insert(record);
        for (const auto& record : {mail, chat})
            context.insert(record);
        for (int i = 0; i < 4; ++i) {
            const FilterPtr& filter = i < 2 ? mail : chat;
            const QDateTime start = utc("2026-12-18T08:00:00Z").addSecs(i * 3600);
            auto activity = std::make_shared<Activity>(filter->projectId(), filter->id(), filter->appName(),
                                                       filter->appBundleId(), QStringLiteral("Title %1").arg(i),
                                                       QStringLiteral("https://example.org/%1").arg(i),
                                                       QStringLiteral("example.org"), 600, start, start.addSecs(600));
            context.insert(activity);
            activities.push_back(activity);
        }
        QVERIFY(context.save());
    }

    ModelContext& context;
    ProjectPtr project;
    ProjectPtr other;
    FilterPtr mail;
    FilterPtr chat;
    std::vector<ActivityPtr> activities;
};

} // namespace

class TestQueries : public QObject {
    Q_OBJECT

private slots:
    void fetchesAndDeletedRecords_data();
    void fetchesAndDeletedRecords();
    void whichWritesSave_data();
    void whichWritesSave();
    void softDeletionOfProjectsAndFilters();
    void duplicateFilterCopiesMatchingSettings();
    void activityRangeFetchNeedsWholeActivityInRange_data();
    void activityRangeFetchNeedsWholeActivityInRange();
    void activitySoftDeletion();
    void assignActivitiesReachesDeletedOnesAndMovesOnlyTheFiling();
    void activityTimeSpan_data();
    void activityTimeSpan();
};

void TestQueries::fetchesAndDeletedRecords_data()
{
    QTest::addColumn<QString>("fetch");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("fetchProject by id: deleted included") << "fetchProject" << QStringList{"P", "Pdel"};
    QTest::newRow("fetchProjects: live only") << "fetchProjects" << QStringList{"P"};
    QTest::newRow("fetchFilters: live only") << "fetchFilters" << QStringList{"F", "Fblank", "Fempty"};
    QTest::newRow("fetchTaggedFilters: blank tag counts, deleted included")
        << "fetchTaggedFilters" << QStringList{"F", "Fdel", "Fblank"};
    QTest::newRow("fetchFilter by id: deleted included") << "fetchFilter" << QStringList{"F", "Fdel", "Fblank", "Fempty"};
    QTest::newRow("fetchFilters of project: deleted included") << "fetchFiltersOfProject" << QStringList{"F", "Fdel", "Fblank"};
    QTest::newRow("fetchActivities by range") << "fetchActivitiesByRange" << QStringList{"A"};
    QTest::newRow("fetchActivities by project") << "fetchActivitiesByProject" << QStringList{"A"};
    QTest::newRow("fetchActivities by filter") << "fetchActivitiesByFilter" << QStringList{"A"};
    QTest::newRow("fetchTagUsages by range") << "fetchTagUsagesByRange" << QStringList{"T"};
    QTest::newRow("fetchTagUsages by project") << "fetchTagUsagesByProject" << QStringList{"T"};
    QTest::newRow("fetchTagUsages by filter") << "fetchTagUsagesByFilter" << QStringList{"T"};
    QTest::newRow("fetchAppUsages by range") << "fetchAppUsagesByRange" << QStringList{"U", "Uchat"};
    QTest::newRow("fetchAppUsages of project: its deleted filters too")
        << "fetchAppUsagesOfProject" << QStringList{"U", "Uchat"};
    QTest::newRow("fetchAppUsages of filter") << "fetchAppUsagesOfFilter" << QStringList{"U"};
    QTest::newRow("fetchWebUsages by range") << "fetchWebUsagesByRange" << QStringList{"W", "Wchat"};
    QTest::newRow("fetchWebUsages of project: its deleted filters too")
        << "fetchWebUsagesOfProject" << QStringList{"W", "Wchat"};
    QTest::newRow("fetchWebUsages of filter") << "fetchWebUsagesOfFilter" << QStringList{"W"};
}

void TestQueries::fetchesAndDeletedRecords()
{
    QFETCH(QString, fetch);
    QFETCH(QStringList, expected);
    test::StoreFixture fixture;
    NamedStore store(fixture);
    ModelContext& context = *fixture.context;
    const QDateTime from = utc("2026-12-18T00:00:00Z");
    const QDateTime to = utc("2026-12-18T23:59:59.999Z");
    const QUuid p = store.id("P");
    const QUuid f = store.id("F");

    const std::map<QString, std::function<QStringList()>> fetches{
        {"fetchProject",
         [&] {
             QStringList found;
             for (const char* name : {"P", "Pdel"})
                 if (const ProjectPtr project = fetchProject(store.id(name), context))
                     found << store.names.at(project->id());
             return found;
         }},
        {"fetchProjects", [&] { return store.namesOf(fetchProjects(context)); }},
        {"fetchFilters", [&] { return store.namesOf(fetchFilters(context)); }},
        {"fetchTaggedFilters", [&] { return store.namesOf(fetchTaggedFilters(context)); }},
        {"fetchFilter",
         [&] {
             QStringList found;
             for (const char* name : {"F", "Fdel", "Fblank", "Fempty"})
                 if (const FilterPtr filter = fetchFilter(store.id(name), context))
                     found << store.names.at(filter->id());
             return found;
         }},
        {"fetchFiltersOfProject", [&] { return store.namesOf(fetchFilters(OfProject{p}, context)); }},
        {"fetchActivitiesByRange", [&] { return store.namesOf(fetchActivities(from, to, context)); }},
        {"fetchActivitiesByProject", [&] { return store.namesOf(fetchActivities(ActivityKeyPath::projectId, p, context)); }},
        {"fetchActivitiesByFilter", [&] { return store.namesOf(fetchActivities(ActivityKeyPath::filterId, f, context)); }},
        {"fetchTagUsagesByRange", [&] { return store.namesOf(fetchTagUsages(from, to, context)); }},
        {"fetchTagUsagesByProject", [&] { return store.namesOf(fetchTagUsages(TagUsageKeyPath::projectId, p, context)); }},
        {"fetchTagUsagesByFilter", [&] { return store.namesOf(fetchTagUsages(TagUsageKeyPath::filterId, f, context)); }},
        {"fetchAppUsagesByRange", [&] { return store.namesOf(fetchAppUsages(from, to, context)); }},
        {"fetchAppUsagesOfProject", [&] { return store.namesOf(fetchAppUsages(OfProject{p}, context)); }},
        {"fetchAppUsagesOfFilter", [&] { return store.namesOf(fetchAppUsages(OfFilter{f}, context)); }},
        {"fetchWebUsagesByRange", [&] { return store.namesOf(fetchWebUsages(from, to, context)); }},
        {"fetchWebUsagesOfProject", [&] { return store.namesOf(fetchWebUsages(OfProject{p}, context)); }},
        {"fetchWebUsagesOfFilter", [&] { return store.namesOf(fetchWebUsages(OfFilter{f}, context)); }},
    };
    QCOMPARE(fetches.at(fetch)(), expected);
}

void TestQueries::whichWritesSave_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("saves");
    QTest::newRow("deleteProject of an unknown id does nothing") << "deleteProjectUnknown" << false;
    QTest::newRow("deleteProject") << "deleteProject" << true;
    QTest::newRow("deleteFilter of an unknown id still saves") << "deleteFilterUnknown" << true;
    QTest::newRow("deleteFilters of a project without filters still saves") << "deleteFiltersNone" << true;
    QTest::newRow("duplicateFilter inserts without saving") << "duplicateFilter" << false;
    QTest::newRow("deleteActivities of no ids still saves") << "deleteActivitiesNone" << true;
    QTest::newRow("deleteActivities of a project without activities") << "deleteActivitiesOfProjectNone" << true;
    QTest::newRow("assignActivities of no ids still saves") << "assignActivitiesNone" << true;
    QTest::newRow("deleteTagUsages of a filter without records") << "deleteTagUsagesNone" << true;
    QTest::newRow("deleteAppUsages of a project without filters") << "deleteAppUsagesNone" << true;
    QTest::newRow("deleteWebUsages of a filter without records") << "deleteWebUsagesNone" << true;
}

void TestQueries::whichWritesSave()
{
    QFETCH(QString, write);
    QFETCH(bool, saves);
    test::StoreFixture fixture;
    ActivityStore store(fixture);
    ModelContext& context = *fixture.context;
    const QUuid unknown = QUuid::createUuid();
    // A pending change that only a save writes.
    context.insert(std::make_shared<Project>(QStringLiteral("Pending"), false));

    const std::map<QString, std::function<void()>> writes{
        {"deleteProjectUnknown", [&] { deleteProject(unknown, context); }},
        {"deleteProject", [&] { deleteProject(store.project->id(), context); }},
        {"deleteFilterUnknown", [&] { deleteFilter(unknown, context); }},
        {"deleteFiltersNone", [&] { deleteFilters(OfProject{unknown}, context); }},
        {"duplicateFilter", [&] { duplicateFilter(store.mail->id(), context); }},
        {"deleteActivitiesNone", [&] { deleteActivities(QList<QUuid>{}, context); }},
        {"deleteActivitiesOfProjectNone", [&] { deleteActivities(OfProject{unknown}, context); }},
        {"assignActivitiesNone", [&] { assignActivities({}, *store.chat, context); }},
        {"deleteTagUsagesNone", [&] { deleteTagUsages(OfFilter{unknown}, context); }},
        {"deleteAppUsagesNone", [&] { deleteAppUsages(OfProject{unknown}, context); }},
        {"deleteWebUsagesNone", [&] { deleteWebUsages(OfFilter{unknown}, context); }},
    };
    writes.at(write)();
    QCOMPARE(context.hasChanges(), !saves);
}

void TestQueries::softDeletionOfProjectsAndFilters()
{
    test::StoreFixture fixture;
    ActivityStore store(fixture);
    ModelContext& context = *fixture.context;
    const QDateTime made = fixture.clock.now();
    auto spare = std::make_shared<Filter>(store.project->id(), QStringLiteral("Old"), QString(), QString(), false);
    context.insert(spare);
    spare->setIsDeleted(true);
    QVERIFY(context.save());

    fixture.clock.advance(60'000);
    deleteFilters(OfProject{store.project->id()}, context);
    QVERIFY(store.mail->isDeleted());
    QCOMPARE(store.mail->updatedAt(), fixture.clock.now());
    QCOMPARE(spare->updatedAt(), made); // already deleted: untouched
    QVERIFY(!store.chat->isDeleted());  // another project's filter
    QCOMPARE(store.chat->updatedAt(), made);

    // Deleting an already deleted record stamps it again.
    fixture.clock.advance(60'000);
    deleteFilter(spare->id(), context);
    QCOMPARE(spare->updatedAt(), fixture.clock.now());
    deleteProject(store.project->id(), context);
    fixture.clock.advance(60'000);
    deleteProject(store.project->id(), context);
    QVERIFY(store.project->isDeleted());
    QCOMPARE(store.project->updatedAt(), fixture.clock.now());
    QCOMPARE(store.project->projectName(), QStringLiteral("Work"));
    QVERIFY(!context.hasChanges());

    fixture.reopen();
    const ProjectPtr reread = fetchProject(store.project->id(), *fixture.context);
    QVERIFY(reread && reread->isDeleted());
    QCOMPARE(fetchProjects(*fixture.context).size(), size_t(1));
    // The filters and activities keep pointing at the deleted project.
    QCOMPARE(fetchFilters(OfProject{store.project->id()}, *fixture.context).size(), size_t(2));
    QCOMPARE(fetchActivities(ActivityKeyPath::projectId, store.project->id(), *fixture.context).size(), size_t(2));
}

void TestQueries::duplicateFilterCopiesMatchingSettings()
{
    test::StoreFixture fixture;
    ModelContext& context = *fixture.context;
    auto source = std::make_shared<Filter>(QUuid::createUuid(), QStringLiteral("Unassigned"), QStringLiteral("various apps"),
                                           QString(), true);
    context.insert(source);
    source->setMatchExpressionOfTitle(QStringLiteral("Re: .*"));
    source->setIsTitleRegexOn(true);
    source->setMatchExpressionOfUrl(QStringLiteral("example.org"));
    source->setLogicalOperator(1);
    source->setRating(70);
    source->setIsPreprocessUrlOn(true);
    source->setRegexOfPreprocessUrl(QStringLiteral("^[^?]*"));
    source->setIsDeleted(true); // found by identifier all the same
    QVERIFY(context.save());

    fixture.clock.advance(5000);
    duplicateFilter(QUuid::createUuid(), context);
    QCOMPARE(fetchTaggedFilters(context).size(), size_t(1));
    duplicateFilter(source->id(), context);
    QVERIFY(context.hasChanges());

    const auto filters = fetchTaggedFilters(context);
    QCOMPARE(filters.size(), size_t(2));
    const FilterPtr copy = filters[1];
    QCOMPARE(copy->tagName(), QStringLiteral("Copy of Unassigned"));
    QVERIFY(copy->id() != source->id());
    QVERIFY(!copy->isNameChangeOnly());
    QVERIFY(!copy->isDeleted());
    QCOMPARE(copy->createdAt(), fixture.clock.now());
    for (int field = 0; field < int(Filter::Field::Count); ++field) {
        const QLatin1String name(Filter::staticSchema().fields[size_t(field)].name);
        if (name == "id" || name == "tagName" || name == "isNameChangeOnly" || name == "isDeleted"
            || name == "createdAt" || name == "updatedAt")
            continue;
        QVERIFY2(copy->fieldValue(field) == source->fieldValue(field), name.data());
    }
}

void TestQueries::activityRangeFetchNeedsWholeActivityInRange_data()
{
    QTest::addColumn<QDateTime>("startAt");
    QTest::addColumn<QDateTime>("endAt");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("starts at from") << utc("2026-12-18T00:00:00Z") << utc("2026-12-18T00:10:00Z") << true;
    QTest::newRow("ends at to") << utc("2026-12-18T23:50:00Z") << utc("2026-12-18T23:59:59.999Z") << true;
    QTest::newRow("from the day before") << utc("2026-12-17T23:50:00Z") << utc("2026-12-18T00:10:00Z") << false;
    QTest::newRow("runs past to") << utc("2026-12-18T23:50:00Z") << utc("2026-12-19T00:10:00Z") << false;
}

void TestQueries::activityRangeFetchNeedsWholeActivityInRange()
{
    QFETCH(QDateTime, startAt);
    QFETCH(QDateTime, endAt);
    QFETCH(bool, fetched);
    test::StoreFixture fixture;
    auto activity = std::make_shared<Activity>(QUuid::createUuid(), QUuid::createUuid(), QString(), QString(), QString(),
                                               QString(), QString(), 600, startAt, endAt);
    fixture.context->insert(activity);
    const auto result = fetchActivities(utc("2026-12-18T00:00:00Z"), utc("2026-12-18T23:59:59.999Z"), *fixture.context);
    QCOMPARE(result.size(), size_t(fetched ? 1 : 0));
}

void TestQueries::activitySoftDeletion()
{
    test::StoreFixture fixture;
    ActivityStore store(fixture);
    ModelContext& context = *fixture.context;
    const QDateTime made = fixture.clock.now();
    const auto& a = store.activities;
    a[1]->setIsDeleted(true);
    QVERIFY(context.save());

    fixture.clock.advance(60'000);
    deleteActivities(OfFilter{store.mail->id()}, context);
    QVERIFY(a[0]->isDeleted());
    QCOMPARE(a[0]->updatedAt(), fixture.clock.now());
    QCOMPARE(a[1]->updatedAt(), made); // already deleted: left alone
    QVERIFY(!a[2]->isDeleted() && !a[3]->isDeleted());

    fixture.clock.advance(60'000);
    deleteActivities(QList<QUuid>{a[1]->id(), a[2]->id()}, context);
    QVERIFY(a[1]->isDeleted() && a[2]->isDeleted());
    QCOMPARE(a[1]->updatedAt(), fixture.clock.now()); // by identifier: stamped again
    QVERIFY(!a[3]->isDeleted());

    const QDateTime stamped = fixture.clock.now();
    fixture.clock.advance(60'000);
    deleteActivities(OfProject{store.other->id()}, context);
    QVERIFY(a[3]->isDeleted());
    QCOMPARE(a[3]->updatedAt(), fixture.clock.now());
    QCOMPARE(a[2]->updatedAt(), stamped);
    QVERIFY(!context.hasChanges());
}

void TestQueries::assignActivitiesReachesDeletedOnesAndMovesOnlyTheFiling()
{
    test::StoreFixture fixture;
    ActivityStore store(fixture);
    ModelContext& context = *fixture.context;
    const auto& a = store.activities;
    a[1]->setIsDeleted(true);
    QVERIFY(context.save());
    fixture.clock.advance(60'000);

    assignActivities({a[0]->id(), a[1]->id()}, *store.chat, context);
    QVERIFY(!context.hasChanges());
    fixture.reopen();
    const auto moved = fetchActivities(ActivityKeyPath::filterId, store.chat->id(), *fixture.context);
    QCOMPARE(moved.size(), size_t(3)); // a[0] and the two chat activities; a[1] is deleted
    auto rereadDeleted = fixture.context->fetch<Activity>("id = ?", {uuidValue(a[1]->id())})->front();
    for (const ActivityPtr& activity : {moved.front(), rereadDeleted}) {
        QCOMPARE(activity->projectId(), store.other->id());
        QCOMPARE(activity->filterId(), store.chat->id());
        QCOMPARE(activity->updatedAt(), fixture.clock.now());
        QCOMPARE(activity->appName(), QStringLiteral("Mail")); // the rest stays
        QCOMPARE(activity->duration(), 600);
    }
    QCOMPARE(moved.front()->id(), a[0]->id());
    QCOMPARE(moved.front()->title(), QStringLiteral("Title 0"));
}

void TestQueries::activityTimeSpan_data()
{
    QTest::addColumn<QList<int>>("activities");
    QTest::addColumn<bool>("deleteFirst");
    QTest::addColumn<QDateTime>("earliest");
    QTest::addColumn<QDateTime>("latest");
    // Activities 0..3 run 08:00-08:10, 09:00-09:10, 10:00-10:10, 11:00-11:10; 4 runs 07:30-12:00.
    QTest::newRow("ends from different activities")
        << QList<int>{2, 1} << false << utc("2026-12-18T09:00:00Z") << utc("2026-12-18T10:10:00Z");
    QTest::newRow("one spanning the others") << QList<int>{0, 4, 3} << false << utc("2026-12-18T07:30:00Z")
                                             << utc("2026-12-18T12:00:00Z");
    QTest::newRow("just deleted ones are still found")
        << QList<int>{0, 3} << true << utc("2026-12-18T08:00:00Z") << utc("2026-12-18T11:10:00Z");
    QTest::newRow("no ids") << QList<int>{} << false << QDateTime() << QDateTime();
    QTest::newRow("unknown ids") << QList<int>{-1} << false << QDateTime() << QDateTime();
}

void TestQueries::activityTimeSpan()
{
    QFETCH(QList<int>, activities);
    QFETCH(bool, deleteFirst);
    QFETCH(QDateTime, earliest);
    QFETCH(QDateTime, latest);
    test::StoreFixture fixture;
    ActivityStore store(fixture);
    auto spanning = std::make_shared<Activity>(store.project->id(), store.mail->id(), QString(), QString(), QString(),
                                               QString(), QString(), 16200, utc("2026-12-18T07:30:00Z"),
                                               utc("2026-12-18T12:00:00Z"));
    fixture.context->insert(spanning);
    store.activities.push_back(spanning);
    QList<QUuid> ids;
    for (int index : activities)
        ids << (index < 0 ? QUuid::createUuid() : store.activities[size_t(index)]->id());
    if (deleteFirst)
        deleteActivities(ids, *fixture.context);

    const auto span = vemo::activityTimeSpan(ids, *fixture.context);
    QCOMPARE(span.has_value(), earliest.isValid());
    if (span) {
        QCOMPARE(span->first, earliest);
        QCOMPARE(span->second, latest);
    }
}

QTEST_GUILESS_MAIN(TestQueries)
#include "tst_queries.moc"
