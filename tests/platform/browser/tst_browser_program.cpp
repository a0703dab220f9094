// The real program on a fresh desktop whose accessibility was never on (scripts/with-desktop
// --accessibility-off): it switches the accessibility bus on at its start, so that a browser
// started after it has its tabs recorded with their addresses; a browser started before it
// is recorded by its window and asked, once, to be restarted.
#include "BrowserTestSupport.h"

#include "platform/AtspiScriptRunner.h"
#include "platform/DesktopEntries.h"
#include "platform/X11WindowProbe.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

using namespace vemo;
using namespace vemo::test;
using namespace std::chrono_literals;

namespace {

constexpr auto windowTimeout = 60s;
constexpr auto answerTimeout = 20s;

QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vemo/default.store");
}

QString urlScript(const QString& applicationName)
{
    return QStringLiteral("    tell application \"%1\"\n"
                          "        set appURL to the URL of the active tab of the front window\n"
                          "    end tell\n"
                          "    return appURL")
        .arg(applicationName);
}

struct Recorded {
    QString title;
    QString url;
    QString domainName;
    qint64 duration = 0;
};

} // namespace

class TestBrowserProgram : public QObject {
    Q_OBJECT

private slots:
    void recordsTheTabsOfABrowserStartedAfterIt();
};

void TestBrowserProgram::recordsTheTabsOfABrowserStartedAfterIt()
{
    QVERIFY2(isPrivateDesktop(), "run under scripts/with-desktop --accessibility-off");
    QVERIFY2(!isAccessibilityBusStarted(), "the desktop's accessibility bus must not run yet");
    QVERIFY(!QFileInfo::exists(storePath()));

    PageServer server;
    QVERIFY(server.listen());
    server.setPage(QStringLiteral("/early"), htmlPage(QStringLiteral("Early Page")));
    server.setPage(QStringLiteral("/late"), htmlPage(QStringLiteral("Late Page")));
    DesktopEntries catalog;
    const std::optional<AppEntry> entry = catalog.entry(QStringLiteral("chromium"));
    QVERIFY2(entry, "no desktop entry \"chromium\"");

    // A window in front makes capture trusted from the start.
    OtherWindow other;
    QVERIFY(other.isShown());
    Chromium early(true);
    QVERIFY(early.start(server.url(QStringLiteral("/early"))));
    const std::optional<quint32> earlyWindow =
        waitForWindow(early.pid(), QStringLiteral("Early Page - Chromium"), windowTimeout);
    QVERIFY2(earlyWindow, qPrintable(QStringLiteral("no browser window; see ") + early.logPath()));

    QProcess vemo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    vemo.setProcessEnvironment(environment);
    vemo.start(QStringLiteral(VEMO_EXECUTABLE), QStringList());
    QVERIFY(vemo.waitForStarted());
    QVERIFY2(waitUntil([] { return isAccessibilityEnabled() == true; }, answerTimeout),
             "Vemo did not switch the accessibility bus on");

    Chromium late(true);
    QVERIFY(late.start(server.url(QStringLiteral("/late"))));
    const std::optional<quint32> lateWindow =
        waitForWindow(late.pid(), QStringLiteral("Late Page - Chromium"), windowTimeout);
    QVERIFY2(lateWindow, qPrintable(QStringLiteral("no browser window; see ") + late.logPath()));
    QVERIFY(setActiveWindow(*lateWindow));
    X11WindowProbe probe;
    AtspiScriptRunner runner(probe, catalog);
    const QString lateUrl = server.url(QStringLiteral("/late"));
    QVERIFY2(waitUntil([&] { return runner.run(urlScript(entry->name)).text == lateUrl; }, answerTimeout),
             "the browser started after Vemo does not publish its page");
    // A few of the program's ticks with the page published.
    QTest::qWait(3500);

    QVERIFY(setActiveWindow(*earlyWindow));
    QString output;
    const QString restart = QStringLiteral("%1 (process %2) started before the accessibility bus was on: restart "
                                           "it once (with --force-renderer-accessibility) for its tabs to be read.")
                                .arg(entry->name)
                                .arg(early.pid());
    const auto readOutput = [&] { return output += QString::fromLocal8Bit(vemo.readAllStandardOutput()); };
    QVERIFY2(waitUntil([&] { return readOutput().contains(restart); }, answerTimeout), qPrintable(output));
    // More ticks with that browser in front, which ask no more.
    QTest::qWait(2500);
    ::kill(pid_t(vemo.processId()), SIGTERM);
    QVERIFY(vemo.waitForFinished(15000));
    QCOMPARE(vemo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vemo.exitCode(), 0);
    QCOMPARE(readOutput().count(restart), 1);
    // The browser started after the program is never asked, though it may have been in front
    // before it reached the bus.
    QCOMPARE(output.count(QStringLiteral("started before the accessibility bus was on")), 1);

    SQLite::Database store(storePath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement activities(store, "SELECT title, url, domainName, duration FROM Activity "
                                        "WHERE isDeleted = 0 AND appBundleId = 'chromium' ORDER BY pk");
    QList<Recorded> recorded;
    while (activities.executeStep()) {
        recorded.append({QString::fromStdString(activities.getColumn(0).getString()),
                         QString::fromStdString(activities.getColumn(1).getString()),
                         QString::fromStdString(activities.getColumn(2).getString()),
                         activities.getColumn(3).getInt64()});
    }
    // Before its page reached the bus, the later browser may have been recorded by its window.
    qint64 webDuration = 0;
    bool isLateRecorded = false;
    bool isEarlyRecorded = false;
    for (const Recorded& activity : recorded) {
        if (!activity.url.isEmpty()) {
            QCOMPARE(activity.title, QStringLiteral("Late Page"));
            QCOMPARE(activity.url, lateUrl);
            QCOMPARE(activity.domainName, QStringLiteral("127.0.0.1"));
            isLateRecorded = isLateRecorded || activity.duration >= 1;
            webDuration += activity.duration;
        } else {
            QVERIFY2(activity.title == QStringLiteral("Late Page") || activity.title == QStringLiteral("Early Page"),
                     qPrintable(activity.title));
            QCOMPARE(activity.domainName, QString());
            isEarlyRecorded = isEarlyRecorded || activity.title == QStringLiteral("Early Page");
        }
    }
    QVERIFY(isLateRecorded);
    QVERIFY(isEarlyRecorded);

    SQLite::Statement webUsage(store, "SELECT domainName, SUM(duration) FROM WebUsage WHERE isDeleted = 0 "
                                      "GROUP BY domainName");
    QVERIFY(webUsage.executeStep());
    QCOMPARE(webUsage.getColumn(0).getString(), std::string("127.0.0.1"));
    QCOMPARE(webUsage.getColumn(1).getInt64(), webDuration);
    QVERIFY(!webUsage.executeStep());
}

QTEST_GUILESS_MAIN(TestBrowserProgram)
#include "tst_browser_program.moc"
