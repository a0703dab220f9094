#include "CaptureTests.h"
#include "CaptureTestSupport.h"

#include "model/SharedState.h"

#include <QCoreApplication>
#include <QtTest>

using namespace vemo;
using namespace vemo::test;

namespace {

const QString frontWindowName = QStringLiteral("set appTitle to get the name of the front window");
const QString activeTabTitle = QStringLiteral("set appTitle to the name of the active tab of the front window");
const QString activeTabUrl = QStringLiteral("set appURL to the URL of the active tab of the front window");
const QString currentTabTitle = QStringLiteral("set appTitle to the name of the current tab of the front window");
const QString currentTabUrl = QStringLiteral("set appURL to the URL of the current tab of the front window");

enum class Route { window, frontWindow, activeTab, currentTab };

} // namespace

Q_DECLARE_METATYPE(Route)

class SamplingTests : public QObject {
    Q_OBJECT

private slots:
    void routesByList_data();
    void routesByList();
    void failingScriptDropsSample_data();
    void failingScriptDropsSample();
    void dropsSamples_data();
    void dropsSamples();
    void addressesApplicationByFullName();
    void printsScriptFailures_data();
    void printsScriptFailures();
    void listsKeepTheirOrder();
};

// Which scripts an application's sample runs, and what the sample holds.
void SamplingTests::routesByList_data()
{
    QTest::addColumn<QString>("bundleId");
    QTest::addColumn<Route>("route");

    QTest::newRow("Safari: current tab") << "com.apple.Safari" << Route::currentTab;
    QTest::newRow("Chrome: active tab") << "com.google.Chrome" << Route::activeTab;
    QTest::newRow("Blisk: active tab") << "org.blisk.Blisk" << Route::activeTab;
    QTest::newRow("Linux chromium: active tab") << "chromium" << Route::activeTab;
    QTest::newRow("Linux Flatpak Opera: active tab") << "com.opera.Opera" << Route::activeTab;
    QTest::newRow("Linux vivaldi: active tab") << "vivaldi-stable" << Route::activeTab;
    QTest::newRow("text editor: front window") << "net.mimikaki.mi" << Route::frontWindow;
    QTest::newRow("other application: window title") << "org.gnome.Calculator" << Route::window;
    QTest::newRow("letter case differs: ordinary application") << "COM.APPLE.SAFARI" << Route::window;
    QTest::newRow("Linux id in capitals: ordinary application") << "Chromium" << Route::window;
}

void SamplingTests::routesByList()
{
    QFETCH(QString, bundleId);
    QFETCH(Route, route);
    CaptureFixture fixture;
    const QString name = QStringLiteral("The App");
    fixture.show(bundleId, name, QStringLiteral("window title"));
    fixture.clock.advance(2500);
    QStringList expectedScripts;
    switch (route) {
    case Route::window:
        break;
    case Route::frontWindow:
        expectedScripts << scriptText(name, frontWindowName, QStringLiteral("appTitle"));
        break;
    case Route::activeTab:
        expectedScripts << scriptText(name, activeTabTitle, QStringLiteral("appTitle"))
                        << scriptText(name, activeTabUrl, QStringLiteral("appURL"));
        break;
    case Route::currentTab:
        expectedScripts << scriptText(name, currentTabTitle, QStringLiteral("appTitle"))
                        << scriptText(name, currentTabUrl, QStringLiteral("appURL"));
        break;
    }
    // An empty script answer is a valid title.
    if (!expectedScripts.isEmpty())
        fixture.runner.answer(expectedScripts[0], route == Route::frontWindow ? QString() : QStringLiteral("tab title"));
    if (expectedScripts.size() > 1)
        fixture.runner.answer(expectedScripts[1], QStringLiteral("https://example.org/a"));

    const auto sample = fixture.engine.captureFrontmostApp(browserBundleIds(), frontWindowAppBundleIds(),
                                                           activeTabBrowserBundleIds(), currentTabBrowserBundleIds());
    QCOMPARE(fixture.runner.sources, expectedScripts);
    QVERIFY(sample);
    QCOMPARE(sample->name, name);
    QCOMPARE(sample->bundleId, bundleId);
    const bool isTab = route == Route::activeTab || route == Route::currentTab;
    const QString expectedTitle = route == Route::window ? QStringLiteral("window title")
                                  : isTab                ? QStringLiteral("tab title")
                                                         : QString();
    QCOMPARE(sample->title, std::optional<QString>(expectedTitle));
    QCOMPARE(sample->url, std::optional<QString>(isTab ? QStringLiteral("https://example.org/a") : QString()));
    QCOMPARE(sample->duration, 0.0);
    QVERIFY(!sample->isEnd);
    QCOMPARE(sample->createdAt, fixture.clock.now());
    QCOMPARE(sample->updatedAt, fixture.clock.now());
}

void SamplingTests::failingScriptDropsSample_data()
{
    QTest::addColumn<QString>("bundleId");
    QTest::addColumn<bool>("titleFails");
    QTest::addColumn<int>("scriptsRun");

    QTest::newRow("browser: URL script fails") << "com.google.Chrome" << false << 2;
    QTest::newRow("browser: title script fails, URL never asked") << "com.apple.Safari" << true << 1;
    QTest::newRow("text editor: script fails") << "net.mimikaki.mi" << true << 1;
}

void SamplingTests::failingScriptDropsSample()
{
    QFETCH(QString, bundleId);
    QFETCH(bool, titleFails);
    QFETCH(int, scriptsRun);
    CaptureFixture fixture;
    const QString name = QStringLiteral("Browser");
    fixture.show(bundleId, name, QStringLiteral("window title"));
    // The runner answers every title question and fails every other script.
    for (const QString& statement : {activeTabTitle, currentTabTitle, frontWindowName}) {
        const QString source = scriptText(name, statement, QStringLiteral("appTitle"));
        if (titleFails)
            fixture.runner.fail(source);
        else
            fixture.runner.answer(source, QStringLiteral("tab"));
    }
    fixture.runner.fail(scriptText(name, activeTabUrl, QStringLiteral("appURL")));
    fixture.runner.fail(scriptText(name, currentTabUrl, QStringLiteral("appURL")));

    StdoutCapture output;
    fixture.engine.captureTick(*fixture.context);
    QCOMPARE(output.lines(), QStringList{QStringLiteral("AppleScript error: not allowed")});
    QCOMPARE(fixture.runner.sources.size(), scriptsRun);
    QVERIFY(fixture.engine.openCaptures().empty());
}

void SamplingTests::dropsSamples_data()
{
    QTest::addColumn<QString>("condition");

    QTest::newRow("not trusted") << "untrusted";
    QTest::newRow("no window in front") << "no window";
    QTest::newRow("window without a title") << "no title";
    QTest::newRow("window of no application") << "unknown application";
    QTest::newRow("application without an identifier") << "empty id";
    QTest::newRow("own process") << "own pid";
    QTest::newRow("own desktop entry") << "own id";
    QTest::newRow("not installed") << "not installed";
    QTest::newRow("before the installed scan") << "no scan";
}

// Each reason for no sample, shown on a browser whose scripts would all work.
void SamplingTests::dropsSamples()
{
    QFETCH(QString, condition);
    CaptureFixture fixture;
    const QString bundleId = condition == QLatin1String("own id") ? QString::fromLatin1(kOwnBundleId)
                                                                   : QStringLiteral("com.google.Chrome");
    fixture.show(bundleId, QStringLiteral("Browser"), QStringLiteral("title"));
    fixture.runner.answer(scriptText(QStringLiteral("Browser"), activeTabTitle, QStringLiteral("appTitle")),
                          QStringLiteral("tab"));
    fixture.runner.answer(scriptText(QStringLiteral("Browser"), activeTabUrl, QStringLiteral("appURL")),
                          QStringLiteral("https://example.org/"));
    if (condition == QLatin1String("untrusted"))
        fixture.probe.trusted = false;
    else if (condition == QLatin1String("no window"))
        fixture.showNothing();
    else if (condition == QLatin1String("no title"))
        fixture.probe.window->title.reset();
    else if (condition == QLatin1String("unknown application"))
        fixture.probe.window->wmClassClass = QStringLiteral("unknown");
    else if (condition == QLatin1String("empty id"))
        fixture.catalog.byWmClass[fixture.probe.window->wmClassClass].bundleId.clear();
    else if (condition == QLatin1String("own pid"))
        fixture.probe.window->pid = QCoreApplication::applicationPid();
    else if (condition == QLatin1String("not installed"))
        installedAppBundleIds() = QStringList{QStringLiteral("com.google.chrome"), QStringLiteral("org.other")};
    else if (condition == QLatin1String("no scan"))
        installedAppBundleIds().clear();

    QVERIFY(!fixture.engine.captureFrontmostApp(browserBundleIds(), frontWindowAppBundleIds(),
                                                activeTabBrowserBundleIds(), currentTabBrowserBundleIds()));
    QVERIFY(fixture.runner.sources.isEmpty());
}

void SamplingTests::addressesApplicationByFullName()
{
    CaptureFixture fixture;
    const QString name = QStringLiteral("My \"Best\" \\ Browser");
    fixture.show(QStringLiteral("com.brave.Browser"), name, QStringLiteral("title"));
    const QString titleScript = QStringLiteral("    tell application \"My \\\"Best\\\" \\\\ Browser\"\n"
                                               "        set appTitle to the name of the active tab of the front window\n"
                                               "    end tell\n"
                                               "    return appTitle");
    const QString urlScript = QStringLiteral("    tell application \"My \\\"Best\\\" \\\\ Browser\"\n"
                                             "        set appURL to the URL of the active tab of the front window\n"
                                             "    end tell\n"
                                             "    return appURL");
    fixture.runner.answer(titleScript, QStringLiteral("Page"));
    fixture.runner.answer(urlScript, QStringLiteral("https://example.org/"));

    const auto sample = fixture.engine.captureFrontmostApp(browserBundleIds(), frontWindowAppBundleIds(),
                                                           activeTabBrowserBundleIds(), currentTabBrowserBundleIds());
    QCOMPARE(fixture.runner.sources, (QStringList{titleScript, urlScript}));
    QVERIFY(sample);
    QCOMPARE(sample->name, name);
    QCOMPARE(sample->title, std::optional<QString>(QStringLiteral("Page")));
}

void SamplingTests::printsScriptFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("printed");

    QTest::newRow("cannot be made") << int(ScriptResult::Status::NotUnderstood) << QString()
                                    << QStringList{QStringLiteral("Failed to initialize the AppleScript.")};
    QTest::newRow("error while running")
        << int(ScriptResult::Status::Failed) << QStringLiteral("{\n    NSAppleScriptErrorNumber = -1743;\n}")
        << QStringList{QStringLiteral("AppleScript error: {"), QStringLiteral("    NSAppleScriptErrorNumber = -1743;"),
                       QStringLiteral("}")};
    QTest::newRow("no text") << int(ScriptResult::Status::NoText) << QString()
                             << QStringList{QStringLiteral("Unknown error executing AppleScript.")};
}

void SamplingTests::printsScriptFailures()
{
    QFETCH(int, status);
    QFETCH(QString, description);
    QFETCH(QStringList, printed);
    CaptureFixture fixture;
    const QString source = QStringLiteral("    tell application \"X\"\n        set appTitle to 1\n    end tell\n"
                                          "    return appTitle");
    fixture.runner.answers.insert(source, ScriptResult{ScriptResult::Status(status), QStringLiteral("ignored"),
                                                       description});
    StdoutCapture output;
    QCOMPARE(fixture.engine.runAppleScript(source), std::nullopt);
    QCOMPARE(output.lines(), printed);
    QCOMPARE(fixture.runner.sources, QStringList{source});
}

void SamplingTests::listsKeepTheirOrder()
{
    const QStringList linux{"chromium",       "org.chromium.Chromium", "google-chrome",
                            "brave-browser",  "microsoft-edge",        "com.microsoft.Edge",
                            "vivaldi-stable", "opera",                 "com.opera.Opera"};
    const QStringList others{"com.google.Chrome",   "com.microsoft.edgemac",     "com.brave.Browser",
                             "company.thebrowser.Browser", "com.vivaldi.Vivaldi", "com.pushplaylabs.sidekick",
                             "com.operasoftware.Opera", "org.blisk.Blisk"};
    QCOMPARE(browserBundleIds(), QStringList{"com.apple.Safari"} + others + linux);
    QCOMPARE(activeTabBrowserBundleIds(), others + linux);
    QCOMPARE(frontWindowAppBundleIds(), QStringList{"net.mimikaki.mi"});
    QCOMPARE(currentTabBrowserBundleIds(), QStringList{"com.apple.Safari"});
}

int vemo::test::runSamplingTests(int argc, char** argv)
{
    SamplingTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_sampling.moc"
