#include "shell/VemoApp.h"

#include "model/ApplicationSettings.h"
#include "model/Output.h"
#include "platform/ApplicationIcon.h"
#include "platform/SingleInstance.h"
#include "platform/UrlOpener.h"
#include "shell/CheckForUpdates.h"
#include "shell/MainWindow.h"
#include "shell/ProductPages.h"
#include "shell/SettingsView.h"
#include "storage/ModelContext.h"
#include "widgets/FloatingWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vemo {

namespace {

// How long an orderly quit waits for another process's lock on the store; what it cannot
// record by then is left in the journal of open captures for the next start.
constexpr int kQuitLockWaitMilliseconds = 5000;

int quitSignalPipe[2] = {-1, -1};

// Qt aborts when no platform can start; without a display of either kind and without a
// platform chosen by hand, none can.
bool canStartGui(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

void onQuitSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(quitSignalPipe[1], &byte, 1);
    (void)written;
}

} // namespace

VemoApp::VemoApp(std::unique_ptr<ModelContext> modelContext, QObject* parent)
    : QObject(parent),
      m_appDelegate(std::make_unique<AppDelegate>(m_probe, m_usageEvents)),
      m_sharedModelContainer(std::move(modelContext)),
      m_scriptRunner(m_probe, m_catalog),
      m_engine(m_probe, m_catalog, m_scriptRunner, ApplicationSettings::shared())
{
    m_engine.setJournalPath(captureJournalPath(m_sharedModelContainer->path()));
    m_updater.start();
    connect(&m_updater, &Updater::checkFinished, this, &VemoApp::showUpdateCheckResult);

    ContentViewController::Services services;
    services.captureTick = [this](ModelContext& context) { m_engine.captureTick(context); };
    services.listInstalledAppBundleIds = [this] {
        m_catalog.rescan();
        return m_catalog.installedAppBundleIds();
    };
    services.applicationIcon = [](const QString& bundleId) { return applicationIcon(bundleId).value_or(QIcon()); };
    services.usageEvents = &m_usageEvents;
    m_controller =
        std::make_unique<ContentViewController>(m_state, m_treeModel, *m_sharedModelContainer, m_productivityModel,
                                                ApplicationSettings::shared(), std::move(services));

    m_mainWindow = std::make_unique<MainWindow>(m_state, *m_controller, m_treeModel);
    installMenus(*m_mainWindow);
    m_trayItem = std::make_unique<TrayItem>(m_productivityModel, m_updater, commands());
    m_saveProblem = std::make_unique<SaveProblem>(*m_sharedModelContainer);
    connect(m_saveProblem.get(), &SaveProblem::textChanged, this, [this](const QString& text) {
        m_trayItem->setSaveProblem(text);
        m_mainWindow->showSaveProblem(text);
    });
}

VemoApp::~VemoApp() = default;

ShellCommands VemoApp::commands()
{
    return ShellCommands{
        [this] { reopenMainWindow(); },
        [this] { m_controller->openGettingStarted(); },
        [this] { openSettings(); },
        [this] { quit(); },
    };
}

void VemoApp::installMenus(MainWindow& window)
{
    QMenuBar* bar = window.menuBar();

    QMenu* application = bar->addMenu(QStringLiteral("Vemo"));
    application->setObjectName(QStringLiteral("ApplicationMenu"));
    QAction* about = application->addAction(tr("About Vemo"), this, &VemoApp::showAbout);
    about->setObjectName(QStringLiteral("AboutMenuItem"));
    about->setMenuRole(QAction::AboutRole);
    application->addAction(makeCheckForUpdatesItem(m_updater, application));
    application->addSeparator();
    QAction* settings = application->addAction(tr("Settings..."), this, &VemoApp::openSettings);
    settings->setObjectName(QStringLiteral("SettingsMenuItem"));
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcut(QKeySequence::Preferences);
    application->addSeparator();
    QAction* quitAction = application->addAction(tr("Quit Vemo"), this, &VemoApp::quit);
    quitAction->setObjectName(QStringLiteral("QuitMenuItem"));
    quitAction->setMenuRole(QAction::QuitRole);
    quitAction->setShortcut(QKeySequence::Quit);

    QMenu* windowMenu = bar->addMenu(tr("Window"));
    windowMenu->setObjectName(QStringLiteral("WindowMenu"));
    QAction* reopen = windowMenu->addAction(tr("Reopen Main Window"), this, &VemoApp::reopenMainWindow);
    reopen->setObjectName(QStringLiteral("ReopenMainWindowMenuItem"));
    reopen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    reopen->setShortcutContext(Qt::ApplicationShortcut);
    // The main window's menu bar is gone while it is closed; the other windows keep the shortcut.
    window.shareWithFloatingWindows(reopen);
    m_reopenAction = reopen;

    QMenu* help = bar->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    const auto addHelp = [&](const char* text, const char* name, auto slot) {
        QAction* action = help->addAction(tr(text), this, slot);
        action->setObjectName(QLatin1String(name));
    };
    addHelp("Vemo Website", "VemoWebsiteMenuItem", &VemoApp::openWebsite);
    QAction* gettingStarted =
        help->addAction(tr("Getting Started"), m_controller.get(), &ContentViewController::openGettingStarted);
    gettingStarted->setObjectName(QStringLiteral("GettingStartedMenuItem"));
    addHelp("Release Notes", "ReleaseNotesMenuItem", &VemoApp::openReleaseNotes);
    addHelp("Contact us", "ContactUsMenuItem", &VemoApp::openContactUs);
    addHelp("Privacy Policy", "PrivacyPolicyMenuItem", &VemoApp::openPrivacyPolicy);
}

void VemoApp::start()
{
    // Before the first tick, which showing the main window schedules: a browser publishes its
    // tabs only when the accessibility bus was on at its own start.
    if (m_probe.isTrusted())
        switchOnAccessibilityBus();
    // The window's appearance makes the built-in records the journal's captures may need.
    m_mainWindow->show();
    m_engine.recordJournalCaptures(*m_sharedModelContainer);
    m_trayItem->show();
    // The launch handler runs once the event loop runs, with the main window on screen.
    QTimer::singleShot(0, this, [this] { m_appDelegate->applicationDidFinishLaunching(m_mainWindow.get()); });
}

void VemoApp::reopenMainWindow() { m_appDelegate->reopenMainWindow(); }

void VemoApp::quit() { QCoreApplication::quit(); }

void VemoApp::openWebsite() { openProductPage(QStringLiteral("home")); }

void VemoApp::openReleaseNotes() { openProductPage(QStringLiteral("release-notes")); }

void VemoApp::openContactUs() { openProductPage(QStringLiteral("contact-us")); }

void VemoApp::openPrivacyPolicy() { openProductPage(QStringLiteral("privacy-policy")); }

void VemoApp::openSettings()
{
    if (!m_settingsWindow) {
        auto* settings = new SettingsView();
        settings->setObjectName(QStringLiteral("SettingsWindow"));
        settings->setAttribute(Qt::WA_DeleteOnClose);
        // "Reopen Main Window" works from every Vemo window.
        settings->addAction(m_reopenAction);
        // Over the window it belongs to, not wherever the window manager puts a new window.
        placeCentredOver(*settings, m_mainWindow.get());
        m_settingsWindow = settings;
    }
    bringToFront(m_settingsWindow);
}

void VemoApp::showAbout()
{
    QMessageBox::about(
        m_mainWindow.get(), tr("About Vemo"),
        tr("Vemo %1\nA time tracker for the Linux desktop.").arg(QCoreApplication::applicationVersion()));
}

void VemoApp::showUpdateCheckResult(const UpdateCheckResult& result)
{
    auto* box = new QMessageBox(m_mainWindow.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("UpdateCheckResult"));
    switch (result.status) {
    case UpdateCheckResult::Status::UpToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("You're up to date."));
        box->setInformativeText(tr("Vemo %1 is the newest version.").arg(m_updater.currentVersion()));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Status::UpdateAvailable: {
        box->setIcon(QMessageBox::Information);
        box->setText(tr("A new version of Vemo is available."));
        box->setInformativeText(
            tr("Vemo %1 is available; you have %2.").arg(result.feed.version, m_updater.currentVersion()));
        if (!result.feed.url.isEmpty()) {
            QPushButton* download = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
            const QUrl url = result.feed.url;
            connect(download, &QPushButton::clicked, this, [url] { UrlOpener::current().open(url); });
        }
        box->addButton(QMessageBox::Close);
        break;
    }
    case UpdateCheckResult::Status::Failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(tr("The update check failed."));
        box->setInformativeText(result.errorDescription);
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->open();
}

void VemoApp::finishCaptureAndSave()
{
    if (m_isFinished)
        return;
    m_isFinished = true;
    m_controller->stopCaptureTimer();
    m_sharedModelContainer->setBusyTimeout(kQuitLockWaitMilliseconds);
    m_engine.endAllCaptures(*m_sharedModelContainer);
    // Waited once: the saves that follow do not wait again.
    m_sharedModelContainer->setBusyTimeout(0);
    m_sharedModelContainer->save();
}

void VemoApp::saveForSession() { m_sharedModelContainer->save(); }

void installQuitSignalHandlers()
{
    if (quitSignalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalPipe) != 0) {
        printLine(QStringLiteral("Could not watch for quit signals"));
        return;
    }
    ::fcntl(quitSignalPipe[1], F_SETFL, ::fcntl(quitSignalPipe[1], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        const ssize_t drained = ::read(quitSignalPipe[0], bytes, sizeof bytes);
        (void)drained;
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

int runVemo(int argc, char** argv)
{
    // Standard output may be a pipe whose reader has gone (a launcher that closed it): a line
    // that cannot be written is lost, and must not end the program with its open captures.
    std::signal(SIGPIPE, SIG_IGN);
    if (!canStartGui(argc, argv)) {
        printLine(QStringLiteral("Vemo needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set"));
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vemo"));
    QApplication::setApplicationVersion(QStringLiteral(VEMO_VERSION));
    QApplication::setDesktopFileName(QLatin1String(kOwnBundleId));
    QApplication::setQuitOnLastWindowClosed(false);

    // Before the store opens: a second engine must never write it.
    SingleInstance instance(QFileInfo(defaultStorePath()).absolutePath());
    if (!instance.acquire()) {
        if (!instance.activateRunningInstance())
            printLine(QStringLiteral("Vemo is already running, but did not answer"));
        return EXIT_SUCCESS;
    }

    QString error;
    std::unique_ptr<ModelContext> context = openDefaultStore(&error);
    if (!context) {
        const QByteArray message = (QStringLiteral("Could not create ModelContainer: ") + error + u'\n').toLocal8Bit();
        std::fputs(message.constData(), stderr);
        std::fflush(stderr);
        return EXIT_FAILURE;
    }

    installQuitSignalHandlers();
    VemoApp vemo(std::move(context));
    QObject::connect(&instance, &SingleInstance::activationRequested, &vemo, &VemoApp::reopenMainWindow);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &vemo, &VemoApp::finishCaptureAndSave);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &vemo,
                     [&vemo](QSessionManager&) { vemo.saveForSession(); });
    vemo.start();
    return application.exec();
}

} // namespace vemo
