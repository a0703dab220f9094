#include "model/Records.h"
#include "storage/ActivityQueries.h"
#include "storage/ModelContext.h"
#include "storage/UsageQueries.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <linux/capability.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vemo;

namespace {

// File modes bind this thread while it lives, also when the tests run as root: the thread's
// right to override them is set aside.
class FileModesBind {
public:
    FileModesBind()
    {
        ::syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        ::syscall(SYS_capset, &m_header, lowered);
    }
    ~FileModesBind() { ::syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestModelContext : public QObject {
    Q_OBJECT

private slots:
    void recordDefaultsAndInitialisers();
    void fetchSeesUnsavedInsertOtherConnectionDoesNot();
    void storeOrderWithIndexes();
    void rangeFetchesKeepStoreOrder_data();
    void rangeFetchesKeepStoreOrder();
    void identityMapGivesOneObjectPerRecord();
    void heldRecordsStayDroppedOnesAreFreed_data();
    void heldRecordsStayDroppedOnesAreFreed();
    void recordsOutliveTheirContext();
    void storedIdTextReadsAsQUuidReadsIt_data();
    void storedIdTextReadsAsQUuidReadsIt();
    void storedTextsReadBackExactly_data();
    void storedTextsReadBackExactly();
    void fieldWriteNotifiesBeforeAndAfterEvenWhenEqual();
    void failedSaveKeepsChangesPending();
    void failedFetchLeavesTheNextOneUnharmed();
    void autosaveRetriesUntilItSaves();
    void foreignLockIsWaitedForOnlyBySaving();
    void refusesForeignFilesAndLeavesThemUntouched_data();
    void refusesForeignFilesAndLeavesThemUntouched();
    void refusesStoresItCannotWrite_data();
    void refusesStoresItCannotWrite();
    void newStoreIsPrivate();
    void dataSavedBeforeSigkillSurvives();
};

void TestModelContext::recordDefaultsAndInitialisers()
{
    test::StoreFixture fixture;
    Filter builtIn(QUuid::createUuid(), QStringLiteral("Unassigned"), QStringLiteral("various apps"), QString(), true);
    QVERIFY(builtIn.isNameChangeOnly());
    QVERIFY(builtIn.matchExpressionOfTitle().isEmpty() && builtIn.regexOfPreprocessUrl().isEmpty());
    QCOMPARE(builtIn.logicalOperator(), 0);
    QCOMPARE(builtIn.rating(), 0);
    QVERIFY(!builtIn.isTitleRegexOn() && !builtIn.isUrlRegexOn() && !builtIn.isPreprocessTitleOn());

    Filter copy(builtIn.projectId(), builtIn.tagName(), builtIn.appName(), builtIn.appBundleId(), QString(), false,
                QString(), false, 0, 0, false, QString(), false, QString());
    QVERIFY(!copy.isNameChangeOnly());

    const QDateTime made = fixture.clock.now();
    auto project = Project::makeNameChangeOnly(QStringLiteral("Others"), true);
    QVERIFY(!project->isArchived());
    QVERIFY(project->id() != QUuid());
    QCOMPARE(project->createdAt(), made);
    QVERIFY(!project->extraColumn1() && !project->extraColumn5());

    auto usage = std::make_shared<TagUsage>(5, QUuid::createUuid(), QUuid::createUuid(), made.addSecs(3600));
    QVERIFY(usage->id() != usage->projectId() && usage->id() != usage->filterId());
    QCOMPARE(usage->createdAt(), made.addSecs(3600));
    QCOMPARE(usage->updatedAt(), made);

    // Made earlier than inserted: keeps the time of construction.
    fixture.clock.advance(60000);
    fixture.context->insert(project);
    QCOMPARE(project->createdAt(), made);
    QVERIFY(fixture.context->save());
    fixture.reopen();
    auto projects = fixture.context->fetch<Project>();
    QVERIFY(projects);
    QCOMPARE(projects->size(), size_t(1));
    QCOMPARE(projects->front()->createdAt(), made);
    QCOMPARE(projects->front()->id(), project->id());
    QVERIFY(projects->front()->isNameChangeOnly());
    QVERIFY(!projects->front()->extraColumn3());
}

void TestModelContext::fetchSeesUnsavedInsertOtherConnectionDoesNot()
{
    test::StoreFixture fixture;
    auto project = std::make_shared<Project>(QStringLiteral("Work"), false);
    fixture.context->insert(project);
    QCOMPARE(fixture.context->fetch<Project>()->size(), size_t(1));

    SQLite::Database other(fixture.storePath().toStdString(), SQLite::OPEN_READONLY);
    auto countOther = [&] {
        SQLite::Statement count(other, "SELECT count(*) FROM Project");
        count.executeStep();
        return count.getColumn(0).getInt();
    };
    QCOMPARE(countOther(), 0);
    project->setProjectName(QStringLiteral("Work 2"));
    QCOMPARE(fixture.context->fetch<Project>("projectName = ?", {QStringLiteral("Work 2")})->size(), size_t(1));
    QVERIFY(fixture.context->save());
    QCOMPARE(countOther(), 1);
}

void TestModelContext::storeOrderWithIndexes()
{
    test::StoreFixture fixture;
    const QDateTime base = fixture.clock.now();
    // Inserted with start times in falling order: the startAt index would return them reversed.
    for (int i = 0; i < 5; ++i) {
        auto activity = std::make_shared<Activity>(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("a"),
                                                   QStringLiteral("b"), QString::number(i), QString(), QString(), 1,
                                                   base.addSecs(-i * 60), base);
        fixture.context->insert(activity);
    }
    QVERIFY(fixture.context->save());
    fixture.reopen();
    auto rows = fixture.context->fetch<Activity>("startAt >= ?", {instantValue(base.addSecs(-3600))});
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(5));
    for (int i = 0; i < 5; ++i)
        QCOMPARE((*rows)[size_t(i)]->title(), QString::number(i));
}

void TestModelContext::rangeFetchesKeepStoreOrder_data()
{
    QTest::addColumn<QList<int>>("minutes");
    QTest::newRow("falling") << QList<int>{50, 40, 30, 20, 10};
    QTest::newRow("interleaved") << QList<int>{10, 40, 20, 50, 30};
    QTest::newRow("equal moments") << QList<int>{30, 30, 10, 30};
    QTest::newRow("re-added earlier") << QList<int>{10, 20, 30, 5};
}

// The range fetches search the time indexes, which give rows by time; the records must still
// come in the order they were inserted (the first one receives later durations).
void TestModelContext::rangeFetchesKeepStoreOrder()
{
    QFETCH(QList<int>, minutes);
    test::StoreFixture fixture; // in UTC
    const QDateTime dayStart(fixture.clock.now().date(), QTime(0, 0), Qt::UTC);
    const QDateTime dayEnd = dayStart.addDays(1).addMSecs(-1);
    for (int i = 0; i < minutes.size(); ++i) {
        const QDateTime at = dayStart.addSecs(minutes[i] * 60);
        fixture.context->insert(std::make_shared<TagUsage>(i, QUuid::createUuid(), QUuid::createUuid(), at));
        fixture.context->insert(std::make_shared<Activity>(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("a"),
                                                           QStringLiteral("b"), QString(), QString(), QString(), i, at,
                                                           at.addSecs(60)));
    }
    const auto durations = [&](const auto& records) {
        QList<int> result;
        for (const auto& record : records)
            result << int(record->duration());
        return result;
    };
    QList<int> insertionOrder;
    for (int i = 0; i < minutes.size(); ++i)
        insertionOrder << i;
    for (const bool saved : {false, true}) {
        if (saved) {
            QVERIFY(fixture.context->save());
            fixture.reopen();
        }
        QCOMPARE(durations(fetchTagUsages(dayStart, dayEnd, *fixture.context)), insertionOrder);
        QCOMPARE(durations(fetchActivities(dayStart, dayEnd, *fixture.context)), insertionOrder);
    }
}

void TestModelContext::identityMapGivesOneObjectPerRecord()
{
    test::StoreFixture fixture;
    auto a = std::make_shared<Project>(QStringLiteral("Same"), false);
    auto b = std::make_shared<Project>(QStringLiteral("Same"), false);
    b->setId(a->id());
    fixture.context->insert(a);
    fixture.context->insert(b);
    QVERIFY(fixture.context->save());
    auto first = fixture.context->fetch<Project>();
    auto second = fixture.context->fetch<Project>("id = ?", {uuidValue(a->id())});
    QCOMPARE(first->size(), size_t(2));
    QCOMPARE(second->size(), size_t(2));
    QVERIFY((*first)[0] == a && (*first)[1] == b);
    QVERIFY((*first)[0] != (*first)[1]);
    QVERIFY((*second)[0] == a);
}

void TestModelContext::heldRecordsStayDroppedOnesAreFreed_data()
{
    QTest::addColumn<QList<qint64>>("rows");
    QList<qint64> consecutive;
    QList<qint64> strided;
    QList<qint64> scattered;
    std::mt19937_64 random(7);
    for (qint64 i = 1; i <= 600; ++i) {
        consecutive << i;
        strided << i * 1024;
        scattered << qint64(random() >> 2);
    }
    std::sort(scattered.begin(), scattered.end());
    QTest::newRow("consecutive rows") << consecutive;
    QTest::newRow("every 1024th row") << strided;
    QTest::newRow("scattered rows") << scattered;
}

// A record stays one object while someone holds it; one that no one holds is freed and the
// context forgets it, so that reading it again makes a new object with the stored values.
void TestModelContext::heldRecordsStayDroppedOnesAreFreed()
{
    QFETCH(QList<qint64>, rows);
    test::StoreFixture fixture;
    {
        SQLite::Database other(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(other);
        SQLite::Statement insert(other, "INSERT INTO Project (pk, id, projectName, createdAt, updatedAt) VALUES (?, ?, ?, 0, 0)");
        for (const qint64 pk : rows) {
            insert.bind(1, int64_t(pk));
            insert.bind(2, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
            insert.bind(3, "P" + std::to_string(pk));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }
    fixture.reopen();
    ModelContext& context = *fixture.context;
    auto all = *context.fetch<Project>();
    QCOMPARE(all.size(), size_t(rows.size()));
    QCOMPARE(context.heldRecordCount(), all.size());

    std::vector<size_t> dropOrder;
    for (size_t i = 0; i < all.size(); ++i)
        if (i % 3 != 0)
            dropOrder.push_back(i);
    std::shuffle(dropOrder.begin(), dropOrder.end(), std::mt19937(11));
    for (const size_t i : dropOrder)
        all[i].reset();
    QCOMPARE(context.heldRecordCount(), all.size() - dropOrder.size());

    const auto again = *context.fetch<Project>();
    QCOMPARE(again.size(), all.size());
    for (size_t i = 0; i < again.size(); ++i) {
        QCOMPARE(again[i]->persistentId(), rows[qsizetype(i)]);
        QCOMPARE(again[i]->projectName(), QStringLiteral("P%1").arg(rows[qsizetype(i)]));
        if (all[i])
            QVERIFY(again[i] == all[i]);
    }
    all.clear();
    QCOMPARE(context.heldRecordCount(), again.size());
}

void TestModelContext::recordsOutliveTheirContext()
{
    test::StoreFixture fixture;
    fixture.context->insert(std::make_shared<Project>(QStringLiteral("Kept"), false));
    QVERIFY(fixture.context->save());
    fixture.reopen();
    ProjectPtr project = fixture.context->fetch<Project>()->front();
    fixture.context.reset();
    project->setProjectName(QStringLiteral("Written after closing"));
    project.reset();
    fixture.reopen();
    QCOMPARE(fixture.context->fetch<Project>()->front()->projectName(), QStringLiteral("Kept"));
}

void TestModelContext::storedIdTextReadsAsQUuidReadsIt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("stored form") << QByteArray("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    QTest::newRow("lower case") << QByteArray("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    QTest::newRow("nil") << QByteArray("00000000-0000-0000-0000-000000000000");
    QTest::newRow("braces") << QByteArray("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    QTest::newRow("not a digit") << QByteArray("6F9619FF-8B86-D011-B42D-00C04FC964FG");
    QTest::newRow("digit beside a letter") << QByteArray("6F9619FF-8B86-D011-B42D-00C04FC964:F");
    QTest::newRow("dash moved") << QByteArray("6F9619F-F8B86-D011-B42D-00C04FC964FF");
    QTest::newRow("not ASCII") << QByteArray("6F9619FF-8B86-D011-B42D-00C04FC964\xc3\xa9");
    QTest::newRow("empty") << QByteArray();
}

void TestModelContext::storedIdTextReadsAsQUuidReadsIt()
{
    QFETCH(QByteArray, text);
    test::StoreFixture fixture;
    fixture.context->insert(std::make_shared<Project>(QStringLiteral("P"), false));
    QVERIFY(fixture.context->save());
    {
        SQLite::Database other(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement update(other, "UPDATE Project SET id = ?");
        update.bind(1, text.toStdString());
        update.exec();
    }
    fixture.reopen();
    QCOMPARE(fixture.context->fetch<Project>()->front()->id(), QUuid::fromString(QString::fromUtf8(text)));
}

void TestModelContext::storedTextsReadBackExactly_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("short and empty") << QStringList{"", "a", "Mail", "Mail", "Chat", ""};
    QStringList lengths;
    for (const int length : {7, 8, 9, 15, 16, 17, 47, 48, 49})
        lengths << QString(length, QLatin1Char('x')) << QString(length - 1, QLatin1Char('x')) + QLatin1Char('y');
    QTest::newRow("lengths around the kept ones") << lengths;
    QTest::newRow("equal ends, other middle")
        << QStringList{"https://aaa.example.org/page/1", "https://bbb.example.org/page/1", "https://aaa.example.org/page/1",
                       "abcdefgh12345678", "abcdefgh87654321", "abcdefgh-abcdefgh", "abcdefgh+abcdefgh"};
    QTest::newRow("not ASCII") << QStringList{QStringLiteral("Café"), QStringLiteral("Ünïcödé – Fenster"),
                                              QStringLiteral("日本語のタイトル"), QStringLiteral("Café")};
}

// Texts that recur share one string; every record must still read its own text.
void TestModelContext::storedTextsReadBackExactly()
{
    QFETCH(QStringList, texts);
    test::StoreFixture fixture;
    const QDateTime now = fixture.clock.now();
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts) {
            fixture.context->insert(std::make_shared<Activity>(QUuid::createUuid(), QUuid::createUuid(), text, text,
                                                               text, text, text, 1, now, now));
        }
    }
    QVERIFY(fixture.context->save());
    fixture.reopen();
    for (int fetch = 0; fetch < 2; ++fetch) {
        const auto activities = *fixture.context->fetch<Activity>();
        QCOMPARE(activities.size(), size_t(texts.size() * 2));
        for (size_t i = 0; i < activities.size(); ++i) {
            const QString& expected = texts[qsizetype(i) % texts.size()];
            QCOMPARE(activities[i]->appName(), expected);
            QCOMPARE(activities[i]->title(), expected);
            QCOMPARE(activities[i]->domainName(), expected);
        }
    }
}

void TestModelContext::fieldWriteNotifiesBeforeAndAfterEvenWhenEqual()
{
    test::StoreFixture fixture;
    Project project(QStringLiteral("P"), false);
    QStringList events;
    project.addObserver([&](int field, ObservationPhase phase) {
        events << QStringLiteral("%1:%2:%3")
                      .arg(QLatin1String(Project::staticSchema().fields[size_t(field)].name))
                      .arg(phase == ObservationPhase::WillChange ? QStringLiteral("will") : QStringLiteral("did"))
                      .arg(project.projectName());
    });
    project.setProjectName(QStringLiteral("P"));
    project.setProjectName(QStringLiteral("Q"));
    QCOMPARE(events, (QStringList{"projectName:will:P", "projectName:did:P", "projectName:will:P", "projectName:did:Q"}));
}

void TestModelContext::failedSaveKeepsChangesPending()
{
    test::StoreFixture fixture;
    fixture.context->setBusyTimeout(50);
    SQLite::Database blocker(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
    blocker.exec("BEGIN IMMEDIATE");

    auto project = std::make_shared<Project>(QStringLiteral("Pending"), false);
    fixture.context->insert(project); // cannot start its transaction: the other writer holds the lock
    QVERIFY(!fixture.context->save());
    QVERIFY(fixture.context->hasChanges());

    blocker.exec("ROLLBACK");
    QVERIFY(fixture.context->save());
    QVERIFY(!fixture.context->hasChanges());
    fixture.reopen();
    auto projects = fixture.context->fetch<Project>();
    QCOMPARE(projects->size(), size_t(1));
    QCOMPARE(projects->front()->projectName(), QStringLiteral("Pending"));
}

void TestModelContext::failedFetchLeavesTheNextOneUnharmed()
{
    test::StoreFixture fixture;
    auto project = std::make_shared<Project>(QStringLiteral("Work"), false);
    fixture.context->insert(project);
    const char* condition = "id IN (SELECT value FROM json_each(?))";
    // Fails while it runs, not while it is prepared: the statement is kept for the next fetch.
    QVERIFY(!fixture.context->fetch<Project>(condition, {QStringLiteral("not a list")}));
    const auto found = fixture.context->fetch<Project>(condition, {uuidListValue({project->id()})});
    QVERIFY(found);
    QCOMPARE(found->size(), size_t(1));
    QVERIFY(found->front() == project);
    QVERIFY(fixture.context->save());
}

void TestModelContext::autosaveRetriesUntilItSaves()
{
    test::StoreFixture fixture;
    fixture.context->setBusyTimeout(10);
    fixture.context->setAutosaveDelay(5);
    QSignalSpy saved(fixture.context.get(), &ModelContext::saved);
    SQLite::Database other(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
    auto countOther = [&] { return other.execAndGet("SELECT count(*) FROM Project").getInt(); };

    other.exec("BEGIN IMMEDIATE");
    fixture.context->insert(std::make_shared<Project>(QStringLiteral("Blocked"), false));
    QTest::qWait(100); // a few autosaves fail while the other writer holds the lock
    QCOMPARE(saved.count(), 0);
    other.exec("ROLLBACK");

    QVERIFY(saved.wait(10000));
    QVERIFY(!fixture.context->hasChanges());
    QCOMPARE(countOther(), 1);
}

// While another connection holds the lock, the first pending change waits for it once; after
// that neither writes nor fetches wait again (each wait prints its line), only saving does.
void TestModelContext::foreignLockIsWaitedForOnlyBySaving()
{
    test::StoreFixture fixture;
    fixture.context->setAutosaveDelay(60 * 60 * 1000);
    SQLite::Database other(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");

    test::StdoutCapture output;
    auto project = std::make_shared<Project>(QStringLiteral("Waiting"), false);
    fixture.context->insert(project);
    project->setProjectName(QStringLiteral("Renamed"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(fixture.context->fetch<Project>());
    fixture.context->insert(std::make_shared<Project>(QStringLiteral("Second"), false));
    QCOMPARE(output.lines().size(), 1);
    QVERIFY(!fixture.context->save());
    QVERIFY(!fixture.context->beginWriting());

    other.exec("ROLLBACK");
    QVERIFY(fixture.context->beginWriting());
    QCOMPARE(fixture.context->fetch<Project>("projectName = ?", {QStringLiteral("Renamed")})->size(), size_t(1));
    QVERIFY(fixture.context->save());
    fixture.reopen();
    const auto projects = fixture.context->fetch<Project>();
    QStringList names;
    for (const auto& stored : *projects)
        names << stored->projectName();
    QCOMPARE(names, (QStringList{"Renamed", "Second"}));
}

void TestModelContext::refusesForeignFilesAndLeavesThemUntouched_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("text file") << QByteArray("text");
    QTest::newRow("other sqlite database") << QByteArray("sqlite");
    QTest::newRow("other schema version") << QByteArray("version");
}

void TestModelContext::refusesForeignFilesAndLeavesThemUntouched()
{
    QFETCH(QByteArray, kind);
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("x.store"));
    if (kind == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is not a database at all, just some words\n").repeated(200));
    } else if (kind == "sqlite") {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE notes (body TEXT)");
    } else {
        {
            test::StoreFixture fixture;
            fixture.context.reset(); // the last connection to close folds the journal into the file
            QFile::copy(fixture.storePath(), path);
        }
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE VemoStoreInfo SET value = '2.0.0' WHERE key = 'schemaVersion'");
        db.exec("PRAGMA journal_mode = DELETE");
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    QString error;
    auto context = ModelContext::open(path, &error);
    QVERIFY(!context);
    QVERIFY(!error.isEmpty());
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TestModelContext::refusesStoresItCannotWrite_data()
{
    QTest::addColumn<bool>("isJournalReadOnly");
    QTest::newRow("store file of mode 0400") << false;
    QTest::newRow("journal files this user may not write") << true;
}

void TestModelContext::refusesStoresItCannotWrite()
{
    QFETCH(bool, isJournalReadOnly);
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("x.store"));
    {
        auto context = ModelContext::open(path, nullptr);
        context->insert(std::make_shared<Project>(QStringLiteral("Kept"), false));
        QVERIFY(context->save());
    }
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    if (isJournalReadOnly) {
        // As another user's journal files are: left after a crash, readable, not writable.
        for (const auto& [suffix, size] : {std::pair{"-wal", 0}, std::pair{"-shm", 32768}}) {
            QFile journal(path + QLatin1String(suffix));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write(QByteArray(size, '\0'));
            journal.close();
            QVERIFY(journal.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
    } else {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }
    const QByteArray original = contents(path);

    QString error;
    {
        FileModesBind modesBind;
        QVERIFY(!ModelContext::open(path, &error));
    }
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(contents(path), original);
    QCOMPARE(QFile::exists(path + QStringLiteral("-wal")), isJournalReadOnly);
}

void TestModelContext::newStoreIsPrivate()
{
    test::StoreFixture fixture;
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(fixture.storePath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

void TestModelContext::dataSavedBeforeSigkillSurvives()
{
    if (qEnvironmentVariableIsSet("VEMO_CHILD_STORE")) {
        // Child: write, save, then wait to be killed.
        QString error;
        auto context = ModelContext::open(qEnvironmentVariable("VEMO_CHILD_STORE"), &error);
        for (int i = 0; i < 200; ++i)
            context->insert(std::make_shared<Project>(QStringLiteral("P%1").arg(i), false));
        context->save();
        context->insert(std::make_shared<Project>(QStringLiteral("unsaved"), false));
        printf("saved\n");
        fflush(stdout);
        QThread::sleep(60);
        return;
    }
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("kill.store"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEMO_CHILD_STORE"), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("dataSavedBeforeSigkillSurvives")});
    QByteArray output;
    while (!output.contains("saved\n") && child.waitForReadyRead(20000))
        output += child.readAllStandardOutput();
    QVERIFY(output.contains("saved\n"));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));

    QString error;
    auto context = ModelContext::open(path, &error);
    QVERIFY2(context, qPrintable(error));
    auto projects = context->fetch<Project>();
    QCOMPARE(projects->size(), size_t(200));
    QCOMPARE(projects->back()->projectName(), QStringLiteral("P199"));
}

QTEST_GUILESS_MAIN(TestModelContext)
#include "tst_modelcontext.moc"
