// The real program in a temporary home: capture under Xvfb with helper windows, an orderly
// end on SIGTERM, one instance per user, a store that cannot be opened, and a standard output
// that no one reads.
#include "support/HelperWindow.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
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

QProcess* startVemo(const Home& home, QObject* parent)
{
    auto* vemo = new QProcess(parent);
    QProcessEnvironment environment = home.environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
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
    void unopenableStoreEndsTheProgram();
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
