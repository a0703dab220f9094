#pragma once

#include "capture/CaptureEngine.h"
#include "model/ProjectTreeViewModel.h"
#include "model/SharedState.h"
#include "platform/AtspiScriptRunner.h"
#include "platform/DesktopEntries.h"
#include "platform/Updater.h"
#include "platform/UsageEvents.h"
#include "platform/X11WindowProbe.h"
#include "shell/AppDelegate.h"
#include "shell/ContentViewController.h"
#include "shell/MainWindow.h"
#include "shell/TrayItem.h"
#include "storage/SaveProblem.h"
#include "widgets/ContentViewState.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <memory>

namespace vemo {

class ModelContext;

// The application: the delegate, the updater, today's productivity shown by the tray item and
// the one model context, with the capture engine on the desktop's layers, the main window with
// its state and controller, the menus and the tray item. Closing the main window does not end
// it; an orderly quit records the open captures and saves.
class VemoApp final : public QObject {
    Q_OBJECT

public:
    // Takes the opened store.
    explicit VemoApp(std::unique_ptr<ModelContext> modelContext, QObject* parent = nullptr);
    ~VemoApp() override;

    // When capture is trusted, switches the accessibility bus on; then shows the main window,
    // records the captures an earlier run left in the journal, shows the tray item, then runs
    // the delegate's launch handler.
    void start();

    void reopenMainWindow();
    void quit();
    void openWebsite();
    void openReleaseNotes();
    void openContactUs();
    void openPrivacyPolicy();
    void openSettings();
    void showAbout();

    // What an orderly quit does before the process ends: every open capture is ended and
    // recorded, and every pending change saved. It waits at most a few seconds for another
    // process's lock on the store; the captures it cannot record then stay in the journal.
    void finishCaptureAndSave();
    // The end of the desktop session asks for the data to be safe: pending changes are saved.
    void saveForSession();

    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    AppDelegate& appDelegate() { return *m_appDelegate; }
    Productivity& productivityModel() { return m_productivityModel; }
    Updater& updater() { return m_updater; }
    TrayItem& trayItem() { return *m_trayItem; }
    ContentViewController& controller() { return *m_controller; }
    ModelContext& modelContext() { return *m_sharedModelContainer; }

private:
    ShellCommands commands();
    void installMenus(MainWindow& window);
    void showUpdateCheckResult(const UpdateCheckResult& result);

    X11WindowProbe m_probe;
    NetworkUsageEventSender m_usageEvents;
    std::unique_ptr<AppDelegate> m_appDelegate;
    Productivity m_productivityModel;
    std::unique_ptr<ModelContext> m_sharedModelContainer;
    Updater m_updater;

    DesktopEntries m_catalog;
    AtspiScriptRunner m_scriptRunner;
    CaptureEngine m_engine;

    ProjectTreeViewModel m_treeModel;
    ContentViewState m_state;
    std::unique_ptr<ContentViewController> m_controller;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<TrayItem> m_trayItem;
    std::unique_ptr<SaveProblem> m_saveProblem;
    QPointer<QWidget> m_settingsWindow;
    QAction* m_reopenAction = nullptr;
    bool m_isFinished = false;
};

// SIGTERM, SIGINT and SIGHUP (the end of the terminal or session) quit the event loop in
// order, so that QCoreApplication::aboutToQuit runs.
void installQuitSignalHandlers();

// The program: one instance per user, the store (a failure ends the program with
// "Could not create ModelContainer: " and the reason on standard error), the application. A
// standard output whose reader has gone does not end it.
int runVemo(int argc, char** argv);

} // namespace vemo
