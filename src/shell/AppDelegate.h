#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vemo {

class UsageEventSender;
class WindowProbe;

// The application's life-cycle handler: at launch it remembers the main window, checks that
// windows can be sampled (and says so when they cannot), then sends the usage event "Start";
// it keeps ApplicationState::shared().isBackground in step with whether Vemo is the active
// application, and brings the remembered main window back.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    AppDelegate(WindowProbe& probe, UsageEventSender& usageEvents, QObject* parent = nullptr);

    QWidget* mainWindow() const { return m_mainWindow; }

    // The launch handler. `firstWindow` (may be null) becomes the main window. When the probe
    // is not trusted, the alert runs modally first.
    void applicationDidFinishLaunching(QWidget* firstWindow);
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    // Shows, raises and activates the main window; nothing when there is none.
    void reopenMainWindow();
    // The modal alert "Accessibility Permissions Required". Its first button opens the
    // getting-started page's section on what capture needs: Linux has no settings pane that
    // grants the permission.
    void showAccessibilityPermissionAlert();

private:
    WindowProbe& m_probe;
    UsageEventSender& m_usageEvents;
    QPointer<QWidget> m_mainWindow;
    bool m_wasActive = false;
};

// Brings `window` forward: shown, no longer minimized (a maximized window stays maximized),
// raised and activated.
void bringToFront(QWidget* window);

} // namespace vemo
