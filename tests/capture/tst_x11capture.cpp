// The capture engine over the real desktop layers: windows made by the helper under Xvfb, the
// X11 probe, desktop entries from a fixture folder and a real store.
#include "CaptureTestSupport.h"

#include "model/SharedState.h"
#include "platform/DesktopEntries.h"
#include "platform/X11WindowProbe.h"
#include "support/HelperWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace vemo;
using namespace vemo::test;

namespace {

// Sets an environment variable while it lives (empty value: unset).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_wasSet;
};

void writeEntry(const QString& folder, const QString& id, const QByteArray& lines)
{
    QDir().mkpath(folder);
    QFile file(folder + u'/' + id + QStringLiteral(".desktop"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write a desktop entry");
    file.write("[Desktop Entry]\nType=Application\n" + lines);
}

} // namespace

class X11CaptureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsTheWindowsInFront();

private:
    std::unique_ptr<ScopedEnv> m_noWayland;
};

void X11CaptureTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X11 display (run under scripts/with-desktop)");
    // The probe refuses Wayland sessions; the test display is X11 whatever the outer session.
    m_noWayland = std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", QByteArray());
}

void X11CaptureTest::recordsTheWindowsInFront()
{
    QTemporaryDir data;
    ScopedEnv dirs("XDG_DATA_DIRS", data.filePath(QStringLiteral("share")).toUtf8());
    ScopedEnv home("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8());
    const QString apps = data.filePath(QStringLiteral("share/applications"));
    writeEntry(apps, QStringLiteral("org.example.Notes"), "Name=Notes\nExec=notes %F\nStartupWMClass=NotesWindow\n");
    writeEntry(apps, QStringLiteral("org.example.Sheets"), "Name=Sheets\nExec=sheets %F\n");
    writeEntry(apps, QStringLiteral("chromium"), "Name=Chromium\nExec=chromium %U\n");

    CaptureFixture fixture;
    X11WindowProbe probe;
    DesktopEntries catalog;
    // As the start-up scan fills it.
    installedAppBundleIds() = catalog.installedAppBundleIds();
    CaptureEngine engine(probe, catalog, fixture.runner, *fixture.settings);
    const auto sheetsFilter = fixture.addFilter(QStringLiteral("org.example.Sheets"), QStringLiteral("Budget"));
    fixture.runner.answer(scriptText(QStringLiteral("Chromium"),
                                     QStringLiteral("set appTitle to the name of the active tab of the front window"),
                                     QStringLiteral("appTitle")),
                          QStringLiteral("Release notes"));
    fixture.runner.answer(scriptText(QStringLiteral("Chromium"),
                                     QStringLiteral("set appURL to the URL of the active tab of the front window"),
                                     QStringLiteral("appURL")),
                          QStringLiteral("https://docs.Example.org:8443/notes?v=2"));

    HelperWindow notes, sheets, browser, stray;
    QVERIFY(notes.start({"--title", "Plan – Notes", "--class", "notes,NotesWindow", "--pid", "4242"}));
    QVERIFY(sheets.start({"--title", "Budget 2027", "--class", "sheets,org.example.Sheets"}));
    QVERIFY(browser.start({"--title", "Release notes - Chromium", "--class", "chromium,Chromium"}));
    QVERIFY(stray.start({"--title", "Untitled", "--class", "stray,Stray"}));
    const QDateTime start = fixture.clock.now();
    const auto tickAt = [&](int seconds) {
        fixture.clock.set(start.addSecs(seconds));
        engine.captureTick(*fixture.context);
    };

    QVERIFY(notes.activate());
    tickAt(0);
    tickAt(1);
    tickAt(2);
    QVERIFY(sheets.activate());
    tickAt(3);
    tickAt(4);
    // A window of no installed application is silence.
    QVERIFY(stray.activate());
    tickAt(5);
    QCOMPARE(engine.openCaptures().size(), size_t(2));
    QVERIFY(browser.activate());
    tickAt(6);
    tickAt(7);
    tickAt(8);
    // More than a minute after the notes were last seen: they end and are recorded.
    tickAt(63);
    QCOMPARE(fixture.activities().size(), size_t(1));
    engine.endAllCaptures(*fixture.context);

    const auto activities = fixture.activities();
    QCOMPARE(activities.size(), size_t(3));
    QCOMPARE(activities[0]->appBundleId(), QStringLiteral("org.example.Notes"));
    QCOMPARE(activities[0]->appName(), QStringLiteral("Notes"));
    QCOMPARE(activities[0]->title(), QStringLiteral("Plan – Notes"));
    QCOMPARE(activities[0]->filterId(), fixture.unassignedFilter->id());
    QCOMPARE(activities[0]->duration(), qint64(2));
    QCOMPARE(activities[0]->startAt(), start);
    QCOMPARE(activities[0]->endAt(), start.addSecs(2));
    QCOMPARE(activities[1]->appBundleId(), QStringLiteral("org.example.Sheets"));
    QCOMPARE(activities[1]->filterId(), sheetsFilter->id());
    QCOMPARE(activities[1]->title(), QStringLiteral("Budget 2027"));
    QCOMPARE(activities[1]->duration(), qint64(1));
    QCOMPARE(activities[2]->appBundleId(), QStringLiteral("chromium"));
    QCOMPARE(activities[2]->appName(), QStringLiteral("Chromium"));
    QCOMPARE(activities[2]->title(), QStringLiteral("Release notes"));
    QCOMPARE(activities[2]->url(), QStringLiteral("https://docs.Example.org:8443/notes?v=2"));
    QCOMPARE(activities[2]->domainName(), QStringLiteral("docs.Example.org"));
    QCOMPARE(activities[2]->duration(), qint64(3));
    QCOMPARE(activities[2]->endAt(), start.addSecs(63));
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    X11CaptureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11capture.moc"
