#include "capture/CaptureEngine.h"

#include "capture/BrowserScripts.h"
#include "model/CanonicalText.h"
#include "model/Clock.h"
#include "model/Output.h"
#include "model/SharedState.h"

#include <QCoreApplication>

namespace vemo {

namespace {

// The Chromium-family browsers by their desktop-file IDs on Linux; they join the browser lists
// beside their identifiers on other systems and are read with the active-tab scripts.
QStringList linuxChromiumBrowsers()
{
    return {QStringLiteral("chromium"),       QStringLiteral("org.chromium.Chromium"),
            QStringLiteral("google-chrome"),  QStringLiteral("brave-browser"),
            QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.Edge"),
            QStringLiteral("vivaldi-stable"), QStringLiteral("opera"),
            QStringLiteral("com.opera.Opera")};
}

const QString ownBundleId = QString::fromLatin1(kOwnBundleId);

bool containsText(const QStringList& list, const QString& text)
{
    // Exact equality first: identifiers are nearly always plain ASCII and found at once.
    if (list.contains(text))
        return true;
    for (const QString& entry : list) {
        if (canonicallyEqual(entry, text))
            return true;
    }
    return false;
}

} // namespace

const QStringList& browserBundleIds()
{
    static const QStringList ids =
        QStringList{
            QStringLiteral("com.apple.Safari"),
            QStringLiteral("com.google.Chrome"),
            QStringLiteral("com.microsoft.edgemac"),
            QStringLiteral("com.brave.Browser"),
            QStringLiteral("company.thebrowser.Browser"),
            QStringLiteral("com.vivaldi.Vivaldi"),
            QStringLiteral("com.pushplaylabs.sidekick"),
            QStringLiteral("com.operasoftware.Opera"),
            QStringLiteral("org.blisk.Blisk"),
        }
        + linuxChromiumBrowsers();
    return ids;
}

const QStringList& frontWindowAppBundleIds()
{
    static const QStringList ids{QStringLiteral("net.mimikaki.mi")};
    return ids;
}

const QStringList& activeTabBrowserBundleIds()
{
    static const QStringList ids =
        QStringList{
            QStringLiteral("com.google.Chrome"),       QStringLiteral("com.microsoft.edgemac"),
            QStringLiteral("com.brave.Browser"),       QStringLiteral("company.thebrowser.Browser"),
            QStringLiteral("com.vivaldi.Vivaldi"),     QStringLiteral("com.pushplaylabs.sidekick"),
            QStringLiteral("com.operasoftware.Opera"), QStringLiteral("org.blisk.Blisk"),
        }
        + linuxChromiumBrowsers();
    return ids;
}

const QStringList& currentTabBrowserBundleIds()
{
    static const QStringList ids{QStringLiteral("com.apple.Safari")};
    return ids;
}

std::shared_ptr<CaptureData> CaptureEngine::captureFocusedWindow()
{
    if (!m_probe.isTrusted())
        return nullptr;
    const std::optional<FrontWindow> window = m_probe.frontWindow();
    if (!window || !window->title)
        return nullptr;
    // This program's own windows are never sampled; the process tells them apart even when
    // the program runs without its desktop entry installed.
    if (window->pid != 0 && window->pid == QCoreApplication::applicationPid())
        return nullptr;
    std::optional<AppEntry> application = m_catalog.applicationFor(*window);
    if (!application || application->bundleId.isEmpty())
        return nullptr;

    auto sample = std::make_shared<CaptureData>();
    sample->name = std::move(application->name);
    sample->bundleId = std::move(application->bundleId);
    sample->title = *window->title;
    sample->url = QString();
    sample->createdAt = currentMoment();
    sample->updatedAt = sample->createdAt;
    return sample;
}

std::shared_ptr<CaptureData> CaptureEngine::captureFrontmostApp(const QStringList& browserBundleIds,
                                                                const QStringList& frontWindowAppBundleIds,
                                                                const QStringList& activeTabBrowserBundleIds,
                                                                const QStringList& currentTabBrowserBundleIds)
{
    const std::shared_ptr<CaptureData> window = captureFocusedWindow();
    if (!window)
        return nullptr;
    if (canonicallyEqual(window->bundleId, ownBundleId))
        return nullptr;
    if (!containsText(installedAppBundleIds(), window->bundleId))
        return nullptr;

    std::optional<QString> title = window->title;
    std::optional<QString> url = QString();
    const auto readTab = [&](const BrowserStatement& titleStatement, const BrowserStatement& urlStatement) {
        title = runAppleScript(browserScriptSource(window->name, titleStatement));
        if (title)
            url = runAppleScript(browserScriptSource(window->name, urlStatement));
    };
    if (containsText(frontWindowAppBundleIds, window->bundleId)) {
        title = runAppleScript(browserScriptSource(window->name, frontWindowNameStatement));
    } else if (containsText(browserBundleIds, window->bundleId)) {
        if (containsText(activeTabBrowserBundleIds, window->bundleId))
            readTab(activeTabTitleStatement, activeTabUrlStatement);
        else if (containsText(currentTabBrowserBundleIds, window->bundleId))
            readTab(currentTabTitleStatement, currentTabUrlStatement);
    }
    if (!title || !url)
        return nullptr;

    auto sample = std::make_shared<CaptureData>();
    sample->name = window->name;
    sample->bundleId = window->bundleId;
    sample->title = std::move(title);
    sample->url = std::move(url);
    sample->createdAt = currentMoment();
    sample->updatedAt = sample->createdAt;
    return sample;
}

std::optional<QString> CaptureEngine::runAppleScript(const QString& source)
{
    ScriptResult result = m_runner.run(source);
    switch (result.status) {
    case ScriptResult::Status::Ok: return std::move(result.text);
    case ScriptResult::Status::NotUnderstood:
        printLine(QStringLiteral("Failed to initialize the AppleScript."));
        return std::nullopt;
    case ScriptResult::Status::Failed:
        printLine(QStringLiteral("AppleScript error: ") + result.errorDescription);
        return std::nullopt;
    case ScriptResult::Status::NoText: break;
    }
    printLine(QStringLiteral("Unknown error executing AppleScript."));
    return std::nullopt;
}

} // namespace vemo
