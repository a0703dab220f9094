#include "CaptureTests.h"
#include "CaptureTestSupport.h"

#include "capture/CaptureJournal.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vemo;
using namespace vemo::test;

namespace {

const QString editor = QStringLiteral("org.example.Editor");
const QDateTime start(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC);

QString seconds(double value) { return QString::number(value, 'g', 12); }

// "title=duration@from-to" per capture, times in seconds after the start.
QString describe(const std::vector<std::shared_ptr<CaptureData>>& captures)
{
    QStringList items;
    for (const auto& capture : captures)
        items << QStringLiteral("%1=%2@%3-%4")
                     .arg(capture->title.value_or(QStringLiteral("(none)")), seconds(capture->duration),
                          seconds(start.msecsTo(capture->createdAt) / 1000.0),
                          seconds(start.msecsTo(capture->updatedAt) / 1000.0));
    return items.join(u' ');
}

QString describe(const std::vector<ActivityPtr>& activities)
{
    QStringList items;
    for (const auto& activity : activities)
        items << QStringLiteral("%1=%2@%3-%4")
                     .arg(activity->title())
                     .arg(activity->duration())
                     .arg(seconds(start.msecsTo(activity->startAt()) / 1000.0),
                          seconds(start.msecsTo(activity->endAt()) / 1000.0));
    return items.join(u' ');
}

std::shared_ptr<CaptureData> capture(const QString& title, double duration, double from, double to)
{
    auto made = std::make_shared<CaptureData>();
    made->name = QStringLiteral("Editor");
    made->bundleId = editor;
    made->title = title;
    made->url = QString();
    made->duration = duration;
    made->createdAt = start.addMSecs(qint64(from * 1000));
    made->updatedAt = start.addMSecs(qint64(to * 1000));
    return made;
}

// One tick at `at` seconds after the start, with the window titled `title` in front ("-": none).
void tick(CaptureFixture& fixture, double at, const QString& title)
{
    fixture.clock.set(start.addMSecs(qint64(at * 1000)));
    if (title == QLatin1String("-"))
        fixture.showNothing();
    else
        fixture.show(editor, QStringLiteral("Editor"), title);
    fixture.engine.captureTick(*fixture.context);
}

// One tick per token: "A@1.5" shows the window titled "A" 1.5 s after the start.
void play(CaptureFixture& fixture, const QString& samples)
{
    for (const QString& token : samples.split(u' ', Qt::SkipEmptyParts))
        tick(fixture, token.section(u'@', 1).toDouble(), token.section(u'@', 0, 0));
}

// What another process sees of the store.
int storedActivities(const QString& storePath)
{
    SQLite::Database reader(storePath.toStdString(), SQLite::OPEN_READONLY);
    return reader.execAndGet("SELECT count(*) FROM Activity").getInt();
}

// Another process's write transaction on the store, as an `sqlite3` shell in BEGIN IMMEDIATE.
struct ForeignLock {
    explicit ForeignLock(const QString& storePath) : database(storePath.toStdString(), SQLite::OPEN_READWRITE)
    {
        database.exec("BEGIN IMMEDIATE");
    }
    void release() { database.exec("ROLLBACK"); }
    SQLite::Database database;
};

} // namespace

class JournalTests : public QObject {
    Q_OBJECT

private slots:
    void writesAndReadsBack();
    void damagedJournalIsIgnored_data();
    void damagedJournalIsIgnored();
    void failedWriteKeepsThePreviousJournal();
    void followsTheCapturesWhileTheyChange();
    void nextStartRecordsWhatWasLeft_data();
    void nextStartRecordsWhatWasLeft();
    void captureGoesOnWhileTheStoreIsLocked();
    void quitUnderLockLeavesCapturesToTheNextStart();
};

void JournalTests::writesAndReadsBack()
{
    QTemporaryDir directory;
    CaptureJournal journal(directory.filePath(QStringLiteral("store.captures")));
    StdoutCapture output;
    QVERIFY(journal.read().empty());

    auto untitled = capture(QString(), 12.25, 0, 30.5);
    untitled->title.reset();
    auto browsing = capture(QStringLiteral("Привет – 日本 \"q\""), 0, 40, 40);
    browsing->url = QStringLiteral("https://a.example/p?q=1");
    const mode_t umask = ::umask(0);
    const bool isWritten = journal.write({untitled, browsing});
    ::umask(umask);
    QVERIFY(isWritten);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(journal.path()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    const auto read = journal.read();
    QCOMPARE(describe(read), QStringLiteral("(none)=12.25@0-30.5 Привет – 日本 \"q\"=0@40-40"));
    QVERIFY(read[0]->url && read[0]->url->isEmpty());
    QCOMPARE(read[1]->url, std::optional<QString>(QStringLiteral("https://a.example/p?q=1")));
    QCOMPARE(read[1]->name, QStringLiteral("Editor"));
    QCOMPARE(read[1]->bundleId, editor);

    QVERIFY(journal.write({}));
    QVERIFY(!QFile::exists(journal.path()));
    QVERIFY(output.text().isEmpty());
}

void JournalTests::damagedJournalIsIgnored_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("isCut");

    QTest::newRow("cut off in the middle") << QByteArray() << QByteArray() << true;
    QTest::newRow("junk") << QByteArray("*") << QByteArray("\xff\x00 not a journal") << false;
    QTest::newRow("empty file") << QByteArray("*") << QByteArray() << false;
    QTest::newRow("a list instead of the journal") << QByteArray("*") << QByteArray("[1, 2]") << false;
    QTest::newRow("title of the wrong type") << QByteArray("\"title\":\"T\"") << QByteArray("\"title\":5") << false;
    QTest::newRow("start missing") << QByteArray("\"createdAt\":") << QByteArray("\"createdOn\":") << false;
    QTest::newRow("start not a whole number") << QByteArray("\"createdAt\":") << QByteArray("\"createdAt\":0.5,\"x\":")
                                              << false;
}

// A damaged file yields nothing and one line, never a crash or a half-read list.
void JournalTests::damagedJournalIsIgnored()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, isCut);
    QTemporaryDir directory;
    CaptureJournal journal(directory.filePath(QStringLiteral("store.captures")));
    QVERIFY(journal.write({capture(QStringLiteral("T"), 5, 0, 5), capture(QStringLiteral("U"), 7, 10, 17)}));
    QFile file(journal.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray original = bytes;
    if (isCut)
        bytes.truncate(bytes.size() / 2);
    else if (from == "*")
        bytes = to;
    else
        bytes.replace(from, to);
    QVERIFY(bytes != original);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    StdoutCapture output;
    QVERIFY(journal.read().empty());
    const QStringList lines = output.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("The journal of open captures ") + journal.path()),
             qPrintable(lines[0]));
}

// The journal is replaced as a whole: a write that fails halfway leaves the previous one readable.
void JournalTests::failedWriteKeepsThePreviousJournal()
{
    QTemporaryDir directory;
    CaptureJournal journal(directory.filePath(QStringLiteral("store.captures")));
    QVERIFY(journal.write({capture(QStringLiteral("Before"), 5, 0, 5)}));

    // Files of this process may grow to 4 KiB only: the new journal cannot be written in full.
    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit saved = limit;
    limit.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    StdoutCapture output;
    const bool isWritten = journal.write({capture(QStringLiteral("After ").repeated(2000), 9, 0, 9)});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!isWritten);
    QCOMPARE(output.lines().size(), 1);
    QCOMPARE(describe(journal.read()), QStringLiteral("Before=5@0-5"));
}

// While the captures change, the journal is never more than 10 s behind them; while nothing
// changes, it is not written at all.
void JournalTests::followsTheCapturesWhileTheyChange()
{
    CaptureFixture fixture;
    CaptureJournal journal(fixture.directory.filePath(QStringLiteral("test.store.captures")));
    fixture.engine.setJournalPath(journal.path());
    for (int at = 0; at <= 30; ++at) {
        tick(fixture, at, QStringLiteral("A"));
        const auto written = journal.read();
        QCOMPARE(written.size(), size_t(1));
        QVERIFY2(written[0]->duration >= at - 10, qPrintable(describe(written)));
    }

    // The first tick without a sample writes what the last ones changed; the next ones do not write.
    tick(fixture, 40, QStringLiteral("-"));
    QCOMPARE(describe(journal.read()), QStringLiteral("A=30@0-30"));
    QVERIFY(QFile::remove(journal.path()));
    for (int at = 50; at <= 100; at += 10)
        tick(fixture, at, QStringLiteral("-"));
    QVERIFY(!QFile::exists(journal.path()));

    // A window that takes the front ends the idle capture: both are journaled, the ended one
    // until its record is saved.
    tick(fixture, 101, QStringLiteral("B"));
    QCOMPARE(describe(journal.read()), QStringLiteral("B=0@101-101 A=30@0-30"));
    QVERIFY(fixture.context->save());
    tick(fixture, 120, QStringLiteral("B"));
    QCOMPARE(describe(journal.read()), QStringLiteral("B=1@101-120"));
    QCOMPARE(describe(fixture.activities()), QStringLiteral("A=30@0-30"));
}

void JournalTests::nextStartRecordsWhatWasLeft_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("isFiltered");
    QTest::addColumn<bool>("isRecordedBefore");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("filter");

    QTest::newRow("open capture, unassigned") << 42.7 << false << false << "A=42@0-50 B=3@60-63" << "Unassigned";
    QTest::newRow("open capture, matched by a filter") << 42.7 << true << false << "A=42@0-50 B=3@60-63" << "Mine";
    QTest::newRow("below the minimum") << 0.5 << false << false << "B=3@60-63" << "";
    // The store saved its record after the journal was last written.
    QTest::newRow("recorded before the crash") << 42.7 << false << true << "A=42@0-50 B=3@60-63" << "Unassigned";
}

// The captures a crash left are recorded as if they had ended at their last update, with the
// same classification and usage totals as at a tick, once; then the journal is cleared.
void JournalTests::nextStartRecordsWhatWasLeft()
{
    QFETCH(double, duration);
    QFETCH(bool, isFiltered);
    QFETCH(bool, isRecordedBefore);
    QFETCH(QString, recorded);
    QFETCH(QString, filter);
    CaptureFixture fixture;
    if (isFiltered) {
        auto mine = std::make_shared<Filter>(fixture.workProject->id(), QStringLiteral("Mine"),
                                             QStringLiteral("Editor"), editor, QStringLiteral("A"), false, QString(),
                                             false, 0, 0, false, QString(), false, QString());
        fixture.context->insert(mine);
    }
    QVERIFY(fixture.context->save());
    fixture.clock.set(start.addSecs(3600));
    CaptureJournal journal(fixture.directory.filePath(QStringLiteral("test.store.captures")));
    const auto left = [&] {
        return std::vector<std::shared_ptr<CaptureData>>{capture(QStringLiteral("A"), duration, 0, 50),
                                                         capture(QStringLiteral("B"), 3.2, 60, 63)};
    };
    if (isRecordedBefore) {
        QVERIFY(journal.write(left()));
        CaptureEngine earlier(fixture.probe, fixture.catalog, fixture.runner, *fixture.settings);
        earlier.setJournalPath(journal.path());
        earlier.recordJournalCaptures(*fixture.context);
        QVERIFY(fixture.context->save());
    }
    QVERIFY(journal.write(left()));

    CaptureEngine next(fixture.probe, fixture.catalog, fixture.runner, *fixture.settings);
    next.setJournalPath(journal.path());
    next.recordJournalCaptures(*fixture.context);
    QVERIFY(next.openCaptures().empty());
    QVERIFY(fixture.context->save());
    QVERIFY(!QFile::exists(journal.path()));

    fixture.reopen();
    const auto activities = fixture.activities();
    QCOMPARE(describe(activities), recorded);
    const auto filters = fixture.context->fetch<Filter>().value_or(std::vector<FilterPtr>{});
    for (const auto& activity : activities) {
        if (activity->title() != QLatin1String("A"))
            continue;
        const auto of = std::find_if(filters.begin(), filters.end(), [&](const FilterPtr& candidate) {
            return candidate->id() == activity->filterId();
        });
        QVERIFY(of != filters.end());
        QCOMPARE((*of)->tagName(), filter);
    }
    qint64 total = 0;
    for (const auto& usage : fixture.context->fetch<TagUsage>().value_or(std::vector<TagUsagePtr>{}))
        total += usage->duration();
    qint64 expected = 0;
    for (const auto& activity : activities)
        expected += activity->duration();
    QCOMPARE(total, expected);
}

// Another process holds the store's write lock: sampling goes on, ended captures wait (in the
// journal too) with one attempt at the lock per tick, and all of them are recorded once the
// lock is released.
void JournalTests::captureGoesOnWhileTheStoreIsLocked()
{
    CaptureFixture fixture;
    CaptureJournal journal(fixture.directory.filePath(QStringLiteral("test.store.captures")));
    fixture.engine.setJournalPath(journal.path());
    play(fixture, QStringLiteral("A@0 A@1 A@2"));

    ForeignLock lock(fixture.storePath());
    StdoutCapture output;
    play(fixture, QStringLiteral("B@63 B@64 C@125 C@126 B@127 B@128"));
    QVERIFY(output.lines().size() <= 6);
    QCOMPARE(describe(fixture.engine.openCaptures()),
             QStringLiteral("A=2@0-2 B=1@63-64 C=1@125-126 B=1@127-128"));
    QCOMPARE(storedActivities(fixture.storePath()), 0);
    QVERIFY(describe(journal.read()).startsWith(QStringLiteral("A=2@0-2 B=1@63-64 ")));

    lock.release();
    tick(fixture, 129, QStringLiteral("B"));
    QVERIFY(fixture.context->save());
    QCOMPARE(describe(fixture.engine.openCaptures()), QStringLiteral("C=1@125-126 B=2@127-129"));
    fixture.reopen();
    QCOMPARE(describe(fixture.activities()), QStringLiteral("A=2@0-2 B=1@63-64"));
}

// A quit that cannot get the lock leaves every capture to the journal; the next start records them.
void JournalTests::quitUnderLockLeavesCapturesToTheNextStart()
{
    CaptureFixture fixture;
    CaptureJournal journal(fixture.directory.filePath(QStringLiteral("test.store.captures")));
    fixture.engine.setJournalPath(journal.path());
    play(fixture, QStringLiteral("A@0 A@1 A@2 B@3 B@5 A@6"));

    {
        ForeignLock lock(fixture.storePath());
        StdoutCapture output;
        fixture.engine.endAllCaptures(*fixture.context);
        QCOMPARE(storedActivities(fixture.storePath()), 0);
        QCOMPARE(describe(journal.read()), QStringLiteral("A=3@0-6 B=1@3-5"));
        fixture.context.reset(); // the process ends
        lock.release();
    }

    fixture.reopen();
    CaptureEngine next(fixture.probe, fixture.catalog, fixture.runner, *fixture.settings);
    next.setJournalPath(journal.path());
    next.recordJournalCaptures(*fixture.context);
    QVERIFY(fixture.context->save());
    QCOMPARE(describe(fixture.activities()), QStringLiteral("A=3@0-6 B=1@3-5"));
    QVERIFY(!QFile::exists(journal.path()));
}

int vemo::test::runJournalTests(int argc, char** argv)
{
    JournalTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_journal.moc"
