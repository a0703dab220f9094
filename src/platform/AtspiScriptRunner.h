#pragma once

#include "capture/BrowserScripts.h"
#include "capture/DesktopInterfaces.h"
#include "platform/AtspiBus.h"

#include <QSet>
#include <QString>

#include <optional>

namespace vemo {

// A browser window's name without the browser's own ending (" - Chromium", " - Google Chrome",
// ...; `browserName` is the ending the browser publishes as its own name): what its tab is
// called when the page itself cannot be read.
QString withoutBrowserSuffix(const QString& windowName, const QString& browserName);

// Answers the browser scripts for the window in front from the desktop accessibility bus: the
// application whose process owns the front window, its frame for that window and the frame's
// showing web document, whose name is the page title and whose document attribute "URI" (or
// "DocURL") is the page address. A browser that keeps its pages off the bus, or is not on
// the bus at all, is still named by its window: the tab title is the window's name without
// the browser's ending and the URL is empty; for a browser process not on the bus that started
// before this program, one line says once that it must be restarted. The path to the document
// is kept while the same window stays in front and is checked again at every run. Every call
// is bounded in time and the tree walk in depth and size, so a hanging browser costs a tick
// its sample, never the program its window.
// Main thread only.
class AtspiScriptRunner final : public ScriptRunner {
public:
    AtspiScriptRunner(WindowProbe& probe, AppCatalog& catalog);

    ScriptResult run(const QString& source) override;

private:
    // What is known of the window in front between runs.
    struct Target {
        quint32 windowId = 0;
        qint64 pid = 0;
        AccessibleRef application;
        QString applicationName;
        std::optional<AccessibleRef> frame;
        std::optional<AccessibleRef> document;
    };

    bool locateApplication(const FrontWindow& window);
    bool locateFrame(const FrontWindow& window);
    bool locateDocument();
    std::optional<AccessibleRef> findDocument(const AccessibleRef& node, int depth, int& visited);
    std::optional<QString> frontWindowName(const FrontWindow& window);
    ScriptResult answer(const BrowserScript& script, const FrontWindow& window);
    // The answer from the window's name alone: the tab is named by it without the browser's
    // ending, and its URL is the empty text.
    ScriptResult byWindowName(const BrowserScript& script, const std::optional<QString>& windowName,
                              const QString& browserName) const;
    ScriptResult failure(const QString& what) const;
    // Says once per browser process not on the bus, when it started before this program, that
    // it must be restarted for its tabs to be read.
    void askForRestartOnce(const QString& applicationName, qint64 pid);

    WindowProbe& m_probe;
    AppCatalog& m_catalog;
    AtspiBus m_bus;
    Target m_target;
    // When this program's process started, and the browser processes already looked at.
    std::optional<quint64> m_ownStart;
    QSet<qint64> m_checkedProcesses;
};

} // namespace vemo
