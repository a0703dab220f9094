// The real program in a temporary home: capture under Xvfb with helper windows, an orderly
// end on SIGTERM, one instance per user, what a crash leaves for the next start, a store
// that cannot be opened, and a standard output that no one reads.
#include "capture/CaptureJournal.h"
#include "support/HelperWindow.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>
#include <unistd.h>

using vemo::test::HelperWindow;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray desktopEntry(const QByteArray& name)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\n";
}

// A temporary home with its own settings, data and application entries.
struct Home {
    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    Home()
    {
        const QString home = root.path();
        QDir().mkpath(home + QStringLiteral("/run"));
        QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), home + QStringLiteral("/share"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    QString storePath() const { return root.path() + QStringLiteral("/data/Vemo/default.store"); }
};

// The arguments of the helper for a window of a fixture application, made active.
QStringList fixtureWindow(const QString& bundleId, const QString& title)
{
    return {QStringLiteral("--title"), title, QStringLiteral("--gtk-app-id"), bundleId, QStringLiteral("--class"),
            bundleId + QLatin1Char(',') + bundleId, QStringLiteral("--activate")};
}

// An X server of the test's own, which the test may stop.
class PrivateDisplay {
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { stop(); }

    bool start()
    {
        // Xvfb takes a free display number and writes it on standard output once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset")});
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(30000))
                return false;
        }
        m_name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
        return true;
    }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(10000);
        }
    }
    const QString& name() const { return m_name; }
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const
    {
        base.insert(QStringLiteral("DISPLAY"), m_name);
        return base;
    }

private:
    QProcess m_server;
    QString m_name;
};

// The duration of the journaled capture titled `title`; -1 without one.
double journaledSeconds(const Home& home, const QString& title)
{
    for (const auto& capture : vemo::CaptureJournal(vemo::captureJournalPath(home.storePath())).read()) {
        if (capture->title == title)
            return capture->duration;
    }
    return -1;
}

// The durations of the activities titled `title`, as another process reads the store.
QList<qint64> recordedSeconds(const Home& home, const QString& title)
{
    QList<qint64> durations;
    if (!QFileInfo::exists(home.storePath()))
        return durations;
    // The running program may hold the store's lock a moment (opening, checkpointing): wait for it.
    SQLite::Database store(home.storePath().toStdString(), SQLite::OPEN_READONLY, 5000);
    SQLite::Statement query(store, "SELECT duration FROM Activity WHERE title = ? ORDER BY pk");
    query.bind(1, title.toStdString());
    while (query.executeStep())
        durations << query.getColumn(0).getInt64();
    return durations;
}

QProcess* startVemo(const Home& home, QObject* parent, const QString& display = QString())
{
    auto* vemo = new QProcess(parent);
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    vemo->setProcessEnvironment(environment);
    vemo->setProgram(QStringLiteral(VEMO_EXECUTABLE));
    vemo->start();
    return vemo;
}

} // namespace

class TestVemoProgram : public QObject {
    Q_OBJECT

private slots:
    void recordsWhatIsInFront();
    void nextStartRecordsWhatAnEndLeft_data();
    void nextStartRecordsWhatAnEndLeft();
    void unopenableStoreEndsTheProgram();
    void withoutDisplayTheProgramSaysSoAndEnds();
    void closedStandardOutputDoesNotEndTheProgram();
};

void TestVemoProgram::recordsWhatIsInFront()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the test display (scripts/with-desktop)");

    Home home;
    writeFile(home.root.path() + QStringLiteral("/share/applications/org.example.Alpha.desktop"), desktopEntry("Alpha"));
    writeFile(home.root.path() + QStringLiteral("/share/applications/org.example.Beta.desktop"), desktopEntry("Beta"));

    auto alpha = std::make_unique<HelperWindow>();
    QVERIFY(alpha->start(fixtureWindow(QStringLiteral("org.example.Alpha"), QStringLiteral("Alpha notes"))));
    QProcess* vemo = startVemo(home, this);
    QVERIFY(vemo->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.storePath()), 10000);
    QTest::qWait(3500);

    // A second launch hands over to the running instance and ends.
    QProcess* second = startVemo(home, this);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(vemo->state(), QProcess::Running);

    // Both captures are still open when SIGTERM comes: only the orderly quit records them.
    HelperWindow beta;
    QVERIFY(beta.start(fixtureWindow(QStringLiteral("org.example.Beta"), QStringLiteral("Beta sheet"))));
    QTest::qWait(3500);

    ::kill(pid_t(vemo->processId()), SIGTERM);
    QVERIFY(vemo->waitForFinished(15000));
    QCOMPARE(vemo->exitStatus(), QProcess::NormalExit);
    QCOMPARE(vemo->exitCode(), 0);
    alpha.reset();

    SQLite::Database store(home.storePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement builtIn(store, "SELECT Filter.id FROM Filter JOIN Project ON Project.id = Filter.projectId "
                                     "WHERE Filter.isNameChangeOnly = 1 AND Filter.tagName = 'Unassigned' "
                                     "AND Project.isNameChangeOnly = 1 AND Project.projectName = 'Others'");
    QVERIFY(builtIn.executeStep());
    const std::string unassigned = builtIn.getColumn(0).getString();
    QVERIFY(!builtIn.executeStep());

    SQLite::Statement activities(store, "SELECT appBundleId, title, duration, filterId FROM Activity "
                                        "WHERE isDeleted = 0 ORDER BY pk");
    QStringList seen;
    QHash<QString, qint64> durations;
    while (activities.executeStep()) {
        const QString bundleId = QString::fromStdString(activities.getColumn(0).getString());
        seen << bundleId + QLatin1Char('|') + QString::fromStdString(activities.getColumn(1).getString());
        QCOMPARE(activities.getColumn(3).getString(), unassigned);
        QVERIFY(activities.getColumn(2).getInt64() >= 1);
        durations[bundleId] += activities.getColumn(2).getInt64();
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("org.example.Alpha|Alpha notes"),
                                QStringLiteral("org.example.Beta|Beta sheet")}));

    SQLite::Statement tagUsage(store, "SELECT filterId, SUM(duration) FROM TagUsage WHERE isDeleted = 0 GROUP BY filterId");
    QVERIFY(tagUsage.executeStep());
    QCOMPARE(tagUsage.getColumn(0).getString(), unassigned);
    QCOMPARE(tagUsage.getColumn(1).getInt64(), durations.value(QStringLiteral("org.example.Alpha")) +
                                                   durations.value(QStringLiteral("org.example.Beta")));
    QVERIFY(!tagUsage.executeStep());

    SQLite::Statement appUsage(store, "SELECT appBundleId, SUM(duration) FROM AppUsage WHERE isDeleted = 0 "
                                      "GROUP BY appBundleId ORDER BY appBundleId");
    for (const char* bundleId : {"org.example.Alpha", "org.example.Beta"}) {
        QVERIFY(appUsage.executeStep());
        QCOMPARE(appUsage.getColumn(0).getString(), std::string(bundleId));
        QCOMPARE(appUsage.getColumn(1).getInt64(), durations.value(QLatin1String(bundleId)));
    }
    QVERIFY(!appUsage.executeStep());
}

void TestVemoProgram::nextStartRecordsWhatAnEndLeft_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("killed") << "kill";
    QTest::newRow("X server stopped") << "display";
    QTest::newRow("quit while another process holds the store's lock") << "lock";
}

// A capture still open when the program ends without recording it is in the journal, and the
// next start records it, once.
void TestVemoProgram::nextStartRecordsWhatAnEndLeft()
{
    QFETCH(QString, end);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the test desktop (scripts/with-desktop)");
    Home home;
    writeFile(home.root.path() + QStringLiteral("/share/applications/org.example.Alpha.desktop"), desktopEntry("Alpha"));
    const QString title = QStringLiteral("Alpha notes");

    double journaled = -1;
    {
        PrivateDisplay display;
        QVERIFY(display.start());
        HelperWindow alpha;
        QVERIFY(alpha.start(fixtureWindow(QStringLiteral("org.example.Alpha"), title), display.environment()));
        QProcess* vemo = startVemo(home, this, display.name());
        QVERIFY(vemo->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT((journaled = journaledSeconds(home, title)) >= 1, 30000);

        std::optional<SQLite::Database> lock;
        if (end == QLatin1String("kill")) {
            ::kill(pid_t(vemo->processId()), SIGKILL);
        } else if (end == QLatin1String("display")) {
            display.stop();
        } else {
            lock.emplace(home.storePath().toStdString(), SQLite::OPEN_READWRITE);
            lock->setBusyTimeout(10000);
            lock->exec("BEGIN IMMEDIATE");
            ::kill(pid_t(vemo->processId()), SIGTERM);
        }
        QVERIFY(vemo->waitForFinished(30000));
        QVERIFY(recordedSeconds(home, title).isEmpty());
        QVERIFY(journaledSeconds(home, title) >= journaled);
    }

    // The next start, on another display with a window of no installed application in front.
    PrivateDisplay display;
    QVERIFY(display.start());
    HelperWindow other;
    QVERIFY(other.start(fixtureWindow(QStringLiteral("org.example.Unknown"), QStringLiteral("Other")),
                        display.environment()));
    QProcess* vemo = startVemo(home, this, display.name());
    QVERIFY(vemo->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!recordedSeconds(home, title).isEmpty(), 30000);
    ::kill(pid_t(vemo->processId()), SIGTERM);
    QVERIFY(vemo->waitForFinished(30000));
    QCOMPARE(vemo->exitStatus(), QProcess::NormalExit);
    QCOMPARE(vemo->exitCode(), 0);
    const QList<qint64> recorded = recordedSeconds(home, title);
    QCOMPARE(recorded.size(), 1);
    QVERIFY(recorded.front() >= qint64(journaled));
    QVERIFY(!QFileInfo::exists(vemo::captureJournalPath(home.storePath())));
}

void TestVemoProgram::unopenableStoreEndsTheProgram()
{
    Home home;
    const QByteArray notAStore("these bytes are not a store of Vemo\n");
    writeFile(home.storePath(), notAStore);
    QProcess vemo;
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    vemo.setProcessEnvironment(environment);
    vemo.start(QStringLiteral(VEMO_EXECUTABLE), QStringList());
    QVERIFY(vemo.waitForFinished(15000));
    QCOMPARE(vemo.exitStatus(), QProcess::NormalExit);
    QVERIFY(vemo.exitCode() != 0);
    const QString errors = QString::fromLocal8Bit(vemo.readAllStandardError());
    QVERIFY2(errors.startsWith(QStringLiteral("Could not create ModelContainer: ")), qPrintable(errors));
    QVERIFY(errors.trimmed().size() > QStringLiteral("Could not create ModelContainer: ").size());
    QFile store(home.storePath());
    QVERIFY(store.open(QIODevice::ReadOnly));
    QCOMPARE(store.readAll(), notAStore);
}

void TestVemoProgram::withoutDisplayTheProgramSaysSoAndEnds()
{
    Home home;
    QProcessEnvironment environment = home.environment;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    QProcess vemo;
    vemo.setProcessEnvironment(environment);
    vemo.start(QStringLiteral(VEMO_EXECUTABLE), QStringList());
    QVERIFY(vemo.waitForFinished(15000));
    QCOMPARE(vemo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vemo.exitCode(), 1);
    const QByteArray output = vemo.readAllStandardOutput();
    QCOMPARE(output.count('\n'), 1);
    QVERIFY2(output.startsWith("Vemo needs a graphical session"), output.constData());
    QVERIFY(!QFileInfo::exists(home.storePath()));
}

void TestVemoProgram::closedStandardOutputDoesNotEndTheProgram()
{
    Home home;
    // A file where the store's folder belongs: the instance lock fails, which the program says
    // on standard output, and then the store.
    writeFile(home.root.path() + QStringLiteral("/data/Vemo"), "not a folder\n");
    QProcess vemo;
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    vemo.setProcessEnvironment(environment);
    vemo.setChildProcessModifier([] {
        // As a launcher that has closed its end leaves it: a pipe without a reader.
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        }
        ::signal(SIGPIPE, SIG_DFL);
    });
    vemo.start(QStringLiteral(VEMO_EXECUTABLE), QStringList());
    QVERIFY(vemo.waitForFinished(15000));
    QCOMPARE(vemo.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromLocal8Bit(vemo.readAllStandardError());
    QVERIFY2(errors.startsWith(QStringLiteral("Could not create ModelContainer: ")), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestVemoProgram)
#include "tst_vemo_program.moc"
