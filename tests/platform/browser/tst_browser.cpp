#include "BrowserTestSupport.h"

#include "capture/CaptureEngine.h"
#include "model/Records.h"
#include "model/SharedState.h"
#include "platform/AtspiScriptRunner.h"
#include "platform/DesktopEntries.h"
#include "platform/X11WindowProbe.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

using namespace vemo;
using namespace vemo::test;
using namespace std::chrono_literals;

namespace {

// Chromium shows its window and publishes its page within seconds; these bound a failure.
constexpr auto windowTimeout = 60s;
constexpr auto answerTimeout = 20s;

const QString frontWindowName = QStringLiteral("set appTitle to get the name of the front window");
const QString activeTabTitle = QStringLiteral("set appTitle to the name of the active tab of the front window");
const QString activeTabUrl = QStringLiteral("set appURL to the URL of the active tab of the front window");
const QString currentTabTitle = QStringLiteral("set appTitle to the name of the current tab of the front window");
const QString currentTabUrl = QStringLiteral("set appURL to the URL of the current tab of the front window");

// The script text as the sampler sends it, written out here on its own.
QString scriptText(const QString& applicationName, const QString& statement, const QString& variable)
{
    QString name = applicationName;
    name.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("    tell application \"%1\"\n        %2\n    end tell\n    return %3")
        .arg(name, statement, variable);
}

QString titleScript(const QString& applicationName, const QString& statement = activeTabTitle)
{
    return scriptText(applicationName, statement, QStringLiteral("appTitle"));
}

QString urlScript(const QString& applicationName, const QString& statement = activeTabUrl)
{
    return scriptText(applicationName, statement, QStringLiteral("appURL"));
}

// The answer, or the failure spelled out, so that a failed comparison says what went wrong.
QString answer(ScriptRunner& runner, const QString& source)
{
    const ScriptResult result = runner.run(source);
    switch (result.status) {
    case ScriptResult::Status::Ok:
        return result.text;
    case ScriptResult::Status::NotUnderstood:
        return QStringLiteral("<not understood>");
    case ScriptResult::Status::Failed:
        return QStringLiteral("<failed: %1>").arg(result.errorDescription);
    case ScriptResult::Status::NoText:
        break;
    }
    return QStringLiteral("<no text>");
}

// The runner's answer once it is `expected`, else its last answer when the wait ends.
QString awaitAnswer(ScriptRunner& runner, const QString& source, const QString& expected)
{
    QString last;
    waitUntil([&] { return (last = answer(runner, source)) == expected; }, answerTimeout);
    return last;
}

class CountingProbe final : public WindowProbe {
public:
    bool isTrusted() override { return true; }
    std::optional<FrontWindow> frontWindow() override
    {
        ++calls;
        return std::nullopt;
    }
    int calls = 0;
};

// The same window in front at every call.
class FixedProbe final : public WindowProbe {
public:
    explicit FixedProbe(FrontWindow window) : m_window(std::move(window)) {}
    bool isTrusted() override { return true; }
    std::optional<FrontWindow> frontWindow() override { return m_window; }

private:
    FrontWindow m_window;
};

// Names every window as one application, whatever it is.
class OneAppCatalog final : public AppCatalog {
public:
    explicit OneAppCatalog(AppEntry entry) : m_entry(std::move(entry)) {}
    QStringList installedAppBundleIds() override { return {m_entry.bundleId}; }
    std::optional<AppEntry> applicationFor(const FrontWindow&) override { return m_entry; }
    std::optional<AppEntry> entry(const QString&) override { return m_entry; }

private:
    AppEntry m_entry;
};

} // namespace

Q_DECLARE_METATYPE(BrowserScript::Question)

class ScriptTextTests : public QObject {
    Q_OBJECT

private slots:
    void readsTheSamplerScripts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<BrowserScript::Question>("question");
        const QString browser = QStringLiteral("Chromium Web Browser");
        QTest::newRow("front window name")
            << browser << frontWindowName << "appTitle" << BrowserScript::Question::FrontWindowName;
        QTest::newRow("active tab title") << browser << activeTabTitle << "appTitle" << BrowserScript::Question::TabTitle;
        QTest::newRow("active tab URL") << browser << activeTabUrl << "appURL" << BrowserScript::Question::TabUrl;
        QTest::newRow("current tab title") << browser << currentTabTitle << "appTitle" << BrowserScript::Question::TabTitle;
        QTest::newRow("current tab URL") << browser << currentTabUrl << "appURL" << BrowserScript::Question::TabUrl;
        QTest::newRow("quotes and backslashes in the name")
            << QStringLiteral("My \"Best\" \\ Browser\\") << activeTabTitle << "appTitle" << BrowserScript::Question::TabTitle;
        QTest::newRow("empty name") << QString() << activeTabUrl << "appURL" << BrowserScript::Question::TabUrl;
    }
    void readsTheSamplerScripts()
    {
        QFETCH(QString, name);
        QFETCH(QString, statement);
        QFETCH(QString, variable);
        QFETCH(BrowserScript::Question, question);
        const std::optional<BrowserScript> script = parseBrowserScript(scriptText(name, statement, variable));
        QVERIFY(script);
        QCOMPARE(script->applicationName, name);
        QCOMPARE(script->question, question);
    }

    void doesNotUnderstandOtherTexts_data()
    {
        QTest::addColumn<QString>("source");
        const QString good = titleScript(QStringLiteral("Chromium"));
        QTest::newRow("unknown statement")
            << scriptText(QStringLiteral("Chromium"), QStringLiteral("set appTitle to the name of the front document"),
                          QStringLiteral("appTitle"));
        QTest::newRow("variable of another statement")
            << scriptText(QStringLiteral("Chromium"), activeTabTitle, QStringLiteral("appURL"));
        QTest::newRow("quote left unescaped") << QString(good).replace(QStringLiteral("\"Chromium\""),
                                                                       QStringLiteral("\"Chro\"mium\""));
        QTest::newRow("unknown escape") << QString(good).replace(QStringLiteral("Chromium"), QStringLiteral("Chro\\nmium"));
        QTest::newRow("escape at the end") << QString(good).replace(QStringLiteral("Chromium\""),
                                                                    QStringLiteral("Chromium\\\""));
        QTest::newRow("line feed after the last line") << good + u'\n';
        QTest::newRow("carriage returns") << QString(good).replace(u'\n', QStringLiteral("\r\n"));
        QTest::newRow("other indentation") << QString(good).replace(QStringLiteral("        set"), QStringLiteral("\tset"));
        QTest::newRow("no end tell") << QString(good).replace(QStringLiteral("end tell"), QStringLiteral("end"));
        QTest::newRow("empty text") << QString();
    }
    void doesNotUnderstandOtherTexts()
    {
        QFETCH(QString, source);
        CountingProbe probe;
        OneAppCatalog catalog(AppEntry{QStringLiteral("chromium"), QStringLiteral("Chromium"), {}});
        AtspiScriptRunner runner(probe, catalog);
        QCOMPARE(runner.run(source).status, ScriptResult::Status::NotUnderstood);
        QCOMPARE(probe.calls, 0);
    }

    void namesTheTabByAWindowWithoutProcess_data()
    {
        QTest::addColumn<bool>("isTitled");
        QTest::addColumn<QString>("windowTitle");
        QTest::addColumn<QString>("tabTitle");
        QTest::newRow("titled window") << true << "Docs - Chromium" << "Docs";
        QTest::newRow("empty title") << true << "" << "";
        QTest::newRow("untitled window") << false << "" << "";
    }
    void namesTheTabByAWindowWithoutProcess()
    {
        // A window whose process is unknown cannot be found on the bus: it is named by its title.
        QFETCH(bool, isTitled);
        QFETCH(QString, windowTitle);
        QFETCH(QString, tabTitle);
        FrontWindow window;
        window.windowId = 7;
        if (isTitled)
            window.title = windowTitle;
        FixedProbe probe(window);
        OneAppCatalog catalog(AppEntry{QStringLiteral("chromium"), QStringLiteral("Chromium"), {}});
        AtspiScriptRunner runner(probe, catalog);
        const QString name = QStringLiteral("Chromium");
        if (!isTitled) {
            QCOMPARE(runner.run(titleScript(name)).status, ScriptResult::Status::Failed);
            QCOMPARE(runner.run(titleScript(name, frontWindowName)).status, ScriptResult::Status::Failed);
            return;
        }
        QCOMPARE(answer(runner, titleScript(name)), tabTitle);
        QCOMPARE(answer(runner, titleScript(name, currentTabTitle)), tabTitle);
        QCOMPARE(answer(runner, urlScript(name)), QString());
        QCOMPARE(answer(runner, titleScript(name, frontWindowName)), windowTitle);
        // Still only for the application in front.
        QCOMPARE(runner.run(titleScript(QStringLiteral("Text Editor"))).status, ScriptResult::Status::Failed);
    }

    void dropsTheBrowserSuffix_data()
    {
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("browserName");
        QTest::addColumn<QString>("tabTitle");
        QTest::newRow("published name") << "First Page - Chromium" << "Chromium" << "First Page";
        QTest::newRow("name of its own") << "Docs - Foo Browser" << "Foo Browser" << "Docs";
        QTest::newRow("known browser, no published name") << "A - B - Google Chrome" << "" << "A - B";
        QTest::newRow("only once") << "Why - Chromium - Chromium" << "Chromium" << "Why - Chromium";
        QTest::newRow("empty page title") << " - Chromium" << "Chromium" << "";
        QTest::newRow("the browser's name alone") << "Chromium" << "Chromium" << "Chromium";
        QTest::newRow("unknown ending") << "Page - Elsewhere" << "" << "Page - Elsewhere";
        QTest::newRow("letter case counts") << "Page - chromium" << "Chromium" << "Page - chromium";
    }
    void dropsTheBrowserSuffix()
    {
        QFETCH(QString, windowName);
        QFETCH(QString, browserName);
        QFETCH(QString, tabTitle);
        QCOMPARE(withoutBrowserSuffix(windowName, browserName), tabTitle);
    }
};

class ChromiumTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(isPrivateDesktop(), "run under scripts/with-desktop");
        // Chromium publishes its pages only when the bus is on at its own start.
        QVERIFY2(isAccessibilityEnabled() == true, "the test desktop's accessibility bus is not on");
        QVERIFY(m_server.listen());
        m_server.setPage(QStringLiteral("/first"),
                         htmlPage(QStringLiteral("First Page"),
                                  QStringLiteral("fetch('/gate/rename').then(() => {"
                                                 "  document.title = 'Renamed Page';"
                                                 "  history.pushState(null, '', '/renamed');"
                                                 "  return fetch('/gate/navigate');"
                                                 "}).then(() => { location.href = '/second'; });")));
        m_server.setPage(QStringLiteral("/second"), htmlPage(QStringLiteral("Second Page")));
        for (const QString& page : {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Capture"),
                                    QStringLiteral("Plain")})
            m_server.setPage(u'/' + page.toLower(), htmlPage(page + QStringLiteral(" Page")));

        const std::optional<AppEntry> entry = m_catalog.entry(QStringLiteral("chromium"));
        QVERIFY2(entry, "no desktop entry \"chromium\"");
        m_appName = entry->name;

        m_browser = std::make_unique<Chromium>(true);
        QVERIFY(m_browser->start(m_server.url(QStringLiteral("/first"))));
        const std::optional<quint32> window =
            waitForWindow(m_browser->pid(), QStringLiteral("First Page - Chromium"), windowTimeout);
        QVERIFY2(window, qPrintable(QStringLiteral("no browser window; see ") + m_browser->logPath()));
        m_firstWindow = *window;
        m_runner = std::make_unique<AtspiScriptRunner>(m_probe, m_catalog);
        // Every case needs the page on the bus: without it they all fail here, at once.
        QVERIFY(setActiveWindow(m_firstWindow));
        const QString url = m_server.url(QStringLiteral("/first"));
        QVERIFY2(awaitAnswer(*m_runner, urlScript(m_appName), url) == url,
                 "Chromium does not publish its page on the accessibility bus");
    }

    void init() { QVERIFY(setActiveWindow(m_firstWindow)); }

    void cleanupTestCase()
    {
        setActiveWindow(0);
        m_runner.reset();
        if (m_browser)
            m_browser->stop();
    }

    void readsTheFrontTab_data()
    {
        QTest::addColumn<QString>("titleStatement");
        QTest::addColumn<QString>("urlStatement");
        QTest::newRow("active tab") << activeTabTitle << activeTabUrl;
        QTest::newRow("current tab") << currentTabTitle << currentTabUrl;
    }
    void readsTheFrontTab()
    {
        QFETCH(QString, titleStatement);
        QFETCH(QString, urlStatement);
        // The page reaches the bus a little after its window appears.
        const QString title = QStringLiteral("First Page");
        QCOMPARE(awaitAnswer(*m_runner, titleScript(m_appName, titleStatement), title), title);
        QCOMPARE(answer(*m_runner, urlScript(m_appName, urlStatement)), m_server.url(QStringLiteral("/first")));
        QCOMPARE(answer(*m_runner, titleScript(m_appName, frontWindowName)), QStringLiteral("First Page - Chromium"));
    }

    void followsThePageAsItChanges()
    {
        const QString first = QStringLiteral("First Page");
        QCOMPARE(awaitAnswer(*m_runner, titleScript(m_appName), first), first);

        // The page renames itself and rewrites its address in place.
        m_server.openGate(QStringLiteral("rename"));
        const QString renamed = QStringLiteral("Renamed Page");
        const QString renamedUrl = m_server.url(QStringLiteral("/renamed"));
        QCOMPARE(awaitAnswer(*m_runner, titleScript(m_appName), renamed), renamed);
        QCOMPARE(awaitAnswer(*m_runner, urlScript(m_appName), renamedUrl), renamedUrl);

        // Then it leaves for another page.
        m_server.openGate(QStringLiteral("navigate"));
        const QString second = QStringLiteral("Second Page");
        const QString secondUrl = m_server.url(QStringLiteral("/second"));
        QCOMPARE(awaitAnswer(*m_runner, titleScript(m_appName), second), second);
        QCOMPARE(awaitAnswer(*m_runner, urlScript(m_appName), secondUrl), secondUrl);
    }

    void readsTheWindowInFront()
    {
        const std::optional<quint32> left = openWindow(QStringLiteral("/left"), QStringLiteral("Left Page"));
        QVERIFY(left);
        const std::optional<quint32> right = openWindow(QStringLiteral("/right"), QStringLiteral("Right Page"));
        QVERIFY(right);
        for (const auto& [window, page] : {std::pair{*left, QStringLiteral("left")}, std::pair{*right, QStringLiteral("right")},
                                           std::pair{*left, QStringLiteral("left")}}) {
            QVERIFY(setActiveWindow(window));
            const QString title = page.at(0).toUpper() + page.mid(1) + QStringLiteral(" Page");
            QCOMPARE(awaitAnswer(*m_runner, titleScript(m_appName), title), title);
            QCOMPARE(answer(*m_runner, urlScript(m_appName)), m_server.url(u'/' + page));
            QCOMPARE(answer(*m_runner, titleScript(m_appName, frontWindowName)), title + QStringLiteral(" - Chromium"));
        }
    }

    void failsForAnApplicationNotInFront_data()
    {
        QTest::addColumn<QString>("scriptName");
        QTest::addColumn<QString>("front");
        QTest::newRow("another application's name") << "Text Editor" << "browser";
        QTest::newRow("another application in front") << "" << "other";
        QTest::newRow("no window in front") << "" << "none";
    }
    void failsForAnApplicationNotInFront()
    {
        QFETCH(QString, scriptName);
        QFETCH(QString, front);
        QVERIFY(waitUntil([this] { return !answer(*m_runner, titleScript(m_appName)).startsWith(u'<'); },
                          answerTimeout));

        std::unique_ptr<OtherWindow> other;
        if (front == QLatin1String("other")) {
            other = std::make_unique<OtherWindow>();
            QVERIFY(other->isShown());
        } else if (front == QLatin1String("none")) {
            QVERIFY(setActiveWindow(0));
        }
        AtspiScriptRunner runner(m_probe, m_catalog);
        const QString name = scriptName.isEmpty() ? m_appName : scriptName;
        for (const QString& source : {titleScript(name), urlScript(name), titleScript(name, frontWindowName)}) {
            const ScriptResult result = runner.run(source);
            QCOMPARE(result.status, ScriptResult::Status::Failed);
            QVERIFY(!result.errorDescription.isEmpty());
        }
    }

    void namesTheTabByItsWindowWhenTheBrowserIsNotOnTheBus()
    {
        // A browser started before the bus was on: its process has no application there.
        OtherWindow other(QStringLiteral("Notes - Chromium"));
        QVERIFY(other.isShown());
        OneAppCatalog browserCatalog(AppEntry{QStringLiteral("chromium"), m_appName, {}});
        AtspiScriptRunner runner(m_probe, browserCatalog);
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(answer(runner, titleScript(m_appName)), QStringLiteral("Notes"));
            QCOMPARE(answer(runner, urlScript(m_appName)), QString());
            QCOMPARE(answer(runner, titleScript(m_appName, frontWindowName)), QStringLiteral("Notes - Chromium"));
        }
        QCOMPARE(runner.run(titleScript(QStringLiteral("Text Editor"))).status, ScriptResult::Status::Failed);
        QCOMPARE(runner.run(scriptText(m_appName, QStringLiteral("set appTitle to the name of the front document"),
                                       QStringLiteral("appTitle")))
                     .status,
                 ScriptResult::Status::NotUnderstood);

        // The browser on the bus is read from the bus again once it is in front.
        QVERIFY(setActiveWindow(m_firstWindow));
        QVERIFY(waitUntil([&] { return answer(runner, urlScript(m_appName)).startsWith(QStringLiteral("http")); },
                          answerTimeout));
    }

    void asksNoRestartOfABrowserStartedLater()
    {
        // A browser started after this program is not on the bus only while it is on its way.
        StdoutCapture output;
        OtherWindow other(QStringLiteral("Notes - Chromium"));
        QVERIFY(other.isShown());
        OneAppCatalog browserCatalog(AppEntry{QStringLiteral("chromium"), m_appName, {}});
        AtspiScriptRunner runner(m_probe, browserCatalog);
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(answer(runner, titleScript(m_appName)), QStringLiteral("Notes"));
            QCOMPARE(answer(runner, urlScript(m_appName)), QString());
        }
        QCOMPARE(output.lines(), QStringList());
    }

    void namesTheTabByItsWindowWhenThePageIsNotPublished()
    {
        Chromium plain(false);
        QVERIFY(plain.start(m_server.url(QStringLiteral("/plain"))));
        const std::optional<quint32> window =
            waitForWindow(plain.pid(), QStringLiteral("Plain Page - Chromium"), windowTimeout);
        QVERIFY2(window, qPrintable(QStringLiteral("no browser window; see ") + plain.logPath()));
        QVERIFY(setActiveWindow(*window));
        const QString title = QStringLiteral("Plain Page");
        QCOMPARE(awaitAnswer(*m_runner, titleScript(m_appName), title), title);
        QCOMPARE(answer(*m_runner, urlScript(m_appName)), QString());
        QCOMPARE(answer(*m_runner, titleScript(m_appName, frontWindowName)), QStringLiteral("Plain Page - Chromium"));
        setActiveWindow(m_firstWindow);
        plain.stop();
    }

    void recordsTheFrontTabAsAnActivity()
    {
        const std::optional<quint32> window = openWindow(QStringLiteral("/capture"), QStringLiteral("Capture Page"));
        QVERIFY(window);
        QVERIFY(setActiveWindow(*window));
        const QString title = QStringLiteral("Capture Page");
        QCOMPARE(awaitAnswer(*m_runner, titleScript(m_appName), title), title);

        StoreFixture fixture;
        const ProjectPtr others = Project::makeNameChangeOnly(QStringLiteral("Others"), true);
        fixture.context->insert(others);
        fixture.context->insert(std::make_shared<Filter>(others->id(), QStringLiteral("Unassigned"),
                                                         QStringLiteral("various apps"), QString(), true));
        fixture.context->save();
        installedAppBundleIds() = m_catalog.installedAppBundleIds();
        CaptureEngine engine(m_probe, m_catalog, *m_runner, *fixture.settings);
        const QDateTime start = fixture.clock.now();
        for (int tick = 0; tick < 5; ++tick) {
            engine.captureTick(*fixture.context);
            fixture.clock.advance(1000);
        }
        engine.endAllCaptures(*fixture.context);
        installedAppBundleIds().clear();

        const auto activities = fixture.context->fetch<Activity>();
        QVERIFY(activities);
        QCOMPARE(activities->size(), size_t(1));
        const ActivityPtr activity = activities->front();
        QCOMPARE(activity->appBundleId(), QStringLiteral("chromium"));
        QCOMPARE(activity->appName(), m_appName);
        QCOMPARE(activity->title(), QStringLiteral("Capture Page"));
        QCOMPARE(activity->url(), m_server.url(QStringLiteral("/capture")));
        QCOMPARE(activity->domainName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(activity->duration(), 4);
        QCOMPARE(activity->startAt(), start);

        const auto webUsages = fixture.context->fetch<WebUsage>();
        QVERIFY(webUsages);
        QCOMPARE(webUsages->size(), size_t(1));
        QCOMPARE(webUsages->front()->domainName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(webUsages->front()->duration(), 4);
    }

private:
    std::optional<quint32> openWindow(const QString& path, const QString& title)
    {
        if (!m_browser->openWindow(m_server.url(path)))
            return std::nullopt;
        return waitForWindow(m_browser->pid(), title + QStringLiteral(" - Chromium"), windowTimeout);
    }

    PageServer m_server;
    X11WindowProbe m_probe;
    DesktopEntries m_catalog;
    std::unique_ptr<Chromium> m_browser;
    std::unique_ptr<AtspiScriptRunner> m_runner;
    quint32 m_firstWindow = 0;
    QString m_appName;
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ScriptTextTests scriptText;
    ChromiumTests chromium;
    return QTest::qExec(&scriptText, argc, argv) | QTest::qExec(&chromium, argc, argv);
}

#include "tst_browser.moc"
