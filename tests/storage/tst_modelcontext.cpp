#include "model/Records.h"
#include "storage/ModelContext.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <linux/capability.h>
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
    void identityMapGivesOneObjectPerRecord();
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
