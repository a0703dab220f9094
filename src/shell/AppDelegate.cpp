#include "shell/AppDelegate.h"

#include "capture/DesktopInterfaces.h"
#include "model/SharedState.h"
#include "model/UsageEventSender.h"
#include "platform/UrlOpener.h"
#include "shell/ProductPages.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace vemo {

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    // Un-minimized only: a maximized or full-screen window stays so.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

AppDelegate::AppDelegate(WindowProbe& probe, UsageEventSender& usageEvents, QObject* parent)
    : QObject(parent),
      m_probe(probe),
      m_usageEvents(usageEvents)
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
            else if (m_wasActive)
                applicationDidResignActive();
        });
    }
}

void AppDelegate::applicationDidFinishLaunching(QWidget* firstWindow)
{
    if (firstWindow)
        m_mainWindow = firstWindow;
    if (!m_probe.isTrusted())
        showAccessibilityPermissionAlert();
    // Sent from the event loop, after the alert has closed; the sender handles its outcome.
    QTimer::singleShot(0, this, [this] { m_usageEvents.send(QStringLiteral("Start")); });
}

void AppDelegate::applicationDidBecomeActive()
{
    m_wasActive = true;
    ApplicationState::shared().setIsBackground(false);
}

void AppDelegate::applicationDidResignActive() { ApplicationState::shared().setIsBackground(true); }

void AppDelegate::reopenMainWindow() { bringToFront(m_mainWindow); }

void AppDelegate::showAccessibilityPermissionAlert()
{
    QMessageBox alert(m_mainWindow);
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowTitle(QStringLiteral("Vemo"));
    alert.setText(tr("Accessibility Permissions Required"));
    alert.setInformativeText(
        tr("To use all features of this app, please enable accessibility permissions in System Preferences."));
    alert.setObjectName(QStringLiteral("AccessibilityPermissionAlert"));
    QPushButton* open = alert.addButton(tr("Open System Preferences"), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("OpenSystemPreferencesButton"));
    QPushButton* cancel = alert.addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    alert.setDefaultButton(open);
    alert.setEscapeButton(cancel);
    alert.exec();
    if (alert.clickedButton() == open) {
        QUrl page = productPageUrl(QStringLiteral("getting-started"));
        page.setFragment(QStringLiteral("what-capture-needs"));
        if (page.isValid())
            UrlOpener::current().open(page);
    }
}

} // namespace vemo
