#include "RecordingOpener.h"

#include "capture/DesktopInterfaces.h"
#include "model/ApplicationSettings.h"
#include "model/SharedState.h"
#include "model/UsageEventSender.h"
#include "platform/LoginItem.h"
#include "platform/SingleInstance.h"
#include "platform/Updater.h"
#include "platform/UrlOpener.h"
#include "shell/AppDelegate.h"
#include "shell/CheckForUpdates.h"
#include "shell/ProductPages.h"
#include "shell/TrayItem.h"
#include "storage/ModelContext.h"

#include <QAction>
#include <QApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace vemo;

namespace {

struct FixedProbe final : WindowProbe {
    bool trusted = true;
    bool isTrusted() override { return trusted; }
    std::optional<FrontWindow> frontWindow() override { return std::nullopt; }
};

struct RecordingEvents final : UsageEventSender {
    void send(const QString& eventName) override { sent << eventName; }
    QStringList sent;
};

// Sets an environment variable (or unsets it, for a null value) while it lives.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentValue() { m_wasSet ? qputenv(m_name, m_saved) : qunsetenv(m_name); }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

class Umask {
public:
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QStringList texts(const QMenu& menu)
{
    QStringList result;
    for (const QAction* action : menu.actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

} // namespace

class TestShellParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void trayItemShowsProductivity();
    void trayIconLabelFillsTheSize_data();
    void trayIconLabelFillsTheSize();
    void updaterAvailability_data();
    void updaterAvailability();
    void bothUpdateItemsFollowTheUpdater();
    void updateFeed_data();
    void updateFeed();
    void versionOrder_data();
    void versionOrder();
    void singleInstance();
    void socketLiesInAPrivateFolder_data();
    void socketLiesInAPrivateFolder();
    void lockNoProcessHoldsIsTakenOver_data();
    void lockNoProcessHoldsIsTakenOver();
    void filesArePrivateWhateverTheUmask_data();
    void filesArePrivateWhateverTheUmask();
    void alertWhenCaptureIsNotPossible_data();
    void alertWhenCaptureIsNotPossible();
    void backgroundFollowsActivation();
    void productPagesAreShipped();
    void desktopKeepsTheSectionOfALocalPage_data();
    void desktopKeepsTheSectionOfALocalPage();

private:
    QTemporaryDir m_runtime;
};

void TestShellParts::initTestCase()
{
    // The instance sockets go to the runtime folder: this one, not the user's.
    QCOMPARE(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestShellParts::trayItemShowsProductivity()
{
    Productivity productivity;
    Updater updater(QString(), QStringLiteral("1.0.0"));
    QStringList calls;
    ShellCommands commands{[&] { calls << QStringLiteral("reopen"); }, [&] { calls << QStringLiteral("guide"); },
                           [&] { calls << QStringLiteral("settings"); }, [&] { calls << QStringLiteral("quit"); }};
    TrayItem tray(productivity, updater, commands);
    QCOMPARE(tray.label(), QStringLiteral("100%"));
    QVERIFY(!tray.icon().isNull());

    QSignalSpy changes(&tray, &TrayItem::labelChanged);
    productivity.setValue(7);
    QCOMPARE(tray.label(), QStringLiteral("7%"));
    QCOMPARE(changes.size(), 1);

    QCOMPARE(texts(tray.menu()), (QStringList{"Open Window", "-", "Getting Started", "Settings...",
                                              QStringLiteral("Check for Updates…"), "-", "Quit Vemo"}));
    for (QAction* action : tray.menu().actions()) {
        QVERIFY(action->shortcut().isEmpty());
        if (!action->isSeparator() && action->isEnabled())
            action->trigger();
    }
    QCOMPARE(calls, (QStringList{"reopen", "guide", "settings", "quit"}));
}

void TestShellParts::trayIconLabelFillsTheSize_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("side");
    for (const int side : {16, 22, 32}) {
        QTest::addRow("100%% at %d", side) << "100%" << side;
        QTest::addRow("7%% at %d", side) << "7%" << side;
    }
}

// Drawn at the size the tray asks for: white glyphs on a dark square, at least half its height
// and nearly its whole width.
void TestShellParts::trayIconLabelFillsTheSize()
{
    QFETCH(QString, label);
    QFETCH(int, side);
    const QImage image = makeTrayIcon(label).pixmap(QSize(side, side)).toImage();
    QCOMPARE(image.size(), QSize(side, side));
    QRect ink;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() == 255 && color.lightness() >= 230)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(ink.height() * 2 >= side, qPrintable(QString::number(ink.height())));
    QVERIFY2(ink.width() * 10 >= side * (label.size() > 2 ? 8 : 5), qPrintable(QString::number(ink.width())));
    QVERIFY(image.pixelColor(side / 2, 0).lightness() <= 40);
}

void TestShellParts::updaterAvailability_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("canCheck");
    QTest::newRow("no feed") << QString() << false;
    QTest::newRow("plain http") << QStringLiteral("http://updates.example.org/vemo.json") << false;
    QTest::newRow("not a URL") << QStringLiteral("https://") << false;
    QTest::newRow("https") << QStringLiteral("https://updates.example.org/vemo.json") << true;
}

void TestShellParts::updaterAvailability()
{
    QFETCH(QString, feed);
    QFETCH(bool, canCheck);
    Updater updater(feed, QStringLiteral("1.0.0"));
    QVERIFY(!updater.canCheckForUpdates());
    updater.start();
    QCOMPARE(updater.canCheckForUpdates(), canCheck);
    QObject menu;
    QCOMPARE(makeCheckForUpdatesItem(updater, &menu)->isEnabled(), canCheck);
}

void TestShellParts::bothUpdateItemsFollowTheUpdater()
{
    // A closed port on this machine: the check fails at once.
    Updater updater(QStringLiteral("https://127.0.0.1:1/vemo.json"), QStringLiteral("1.0.0"));
    QObject menus;
    QAction* applicationItem = makeCheckForUpdatesItem(updater, &menus);
    QAction* trayItem = makeCheckForUpdatesItem(updater, &menus);
    QCOMPARE(applicationItem->text(), QStringLiteral("Check for Updates…"));
    QVERIFY(!applicationItem->isEnabled());
    updater.start();
    QVERIFY(applicationItem->isEnabled());
    QVERIFY(trayItem->isEnabled());

    QSignalSpy finished(&updater, &Updater::checkFinished);
    applicationItem->trigger();
    // One check runs at a time: both items wait for it.
    QVERIFY(!applicationItem->isEnabled());
    QVERIFY(!trayItem->isEnabled());
    trayItem->trigger();
    QTRY_COMPARE(finished.size(), 1);
    const auto result = finished.front().front().value<UpdateCheckResult>();
    QCOMPARE(result.status, UpdateCheckResult::Status::Failed);
    QVERIFY(!result.errorDescription.isEmpty());
    QVERIFY(applicationItem->isEnabled());
    QVERIFY(trayItem->isEnabled());
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

void TestShellParts::updateFeed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isValid");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("version and page") << QByteArray(R"({"version":"1.2.0","url":"https://example.org/vemo"})") << true
                                      << "1.2.0" << QUrl(QStringLiteral("https://example.org/vemo"));
    QTest::newRow("page not https") << QByteArray(R"({"version":"2","url":"http://example.org/vemo"})") << true
                                    << "2" << QUrl();
    QTest::newRow("no version") << QByteArray(R"({"url":"https://example.org"})") << false << QString() << QUrl();
    QTest::newRow("version not dotted") << QByteArray(R"({"version":"1.x"})") << false << QString() << QUrl();
    QTest::newRow("array") << QByteArray("[]") << false << QString() << QUrl();
    QTest::newRow("not JSON") << QByteArray("<html>") << false << QString() << QUrl();
}

void TestShellParts::updateFeed()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isValid);
    QFETCH(QString, version);
    QFETCH(QUrl, url);
    QString error;
    const auto feed = parseUpdateFeed(json, &error);
    QCOMPARE(feed.has_value(), isValid);
    QCOMPARE(error.isEmpty(), isValid);
    if (feed) {
        QCOMPARE(feed->version, version);
        QCOMPARE(feed->url, url);
    }
}

void TestShellParts::versionOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << "1.0.0" << "1.0.0" << 0;
    QTest::newRow("missing parts are 0") << "1.0" << "1.0.0" << 0;
    QTest::newRow("numeric, not textual") << "1.10.0" << "1.9.9" << 1;
    QTest::newRow("older") << "0.9" << "1.0.0" << -1;
    QTest::newRow("invalid") << "1.0-beta" << "1.0.0" << 2;
}

void TestShellParts::versionOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const auto result = compareVersions(a, b);
    if (order == 2)
        QVERIFY(!result);
    else
        QCOMPARE(*result, order);
}

void TestShellParts::singleInstance()
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("data/Vemo"));
    auto first = std::make_unique<SingleInstance>(folder);
    QVERIFY(first->acquire());
    QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    QSignalSpy activations(first.get(), &SingleInstance::activationRequested);
    SingleInstance second(folder);
    QVERIFY(!second.acquire());
    QVERIFY(second.activateRunningInstance());
    QTRY_COMPARE(activations.size(), 1);

    // A request that arrives in two pieces still counts once it is whole.
    QLocalSocket client;
    client.connectToServer(first->serverName());
    QVERIFY(client.waitForConnected());
    client.write("sh");
    QVERIFY(client.waitForBytesWritten());
    QTest::qWait(50);
    QCOMPARE(activations.size(), 1);
    QCOMPARE(client.state(), QLocalSocket::ConnectedState);
    client.write("ow\n");
    QVERIFY(client.waitForBytesWritten());
    QTRY_COMPARE(activations.size(), 2);

    SingleInstance elsewhere(home.filePath(QStringLiteral("other/Vemo")));
    QVERIFY(elsewhere.acquire());
    QVERIFY(elsewhere.serverName() != first->serverName());

    first.reset();
    SingleInstance third(folder);
    QVERIFY(third.acquire());
}

void TestShellParts::socketLiesInAPrivateFolder_data()
{
    QTest::addColumn<int>("runtimeMode"); // -1: no runtime folder
    QTest::addColumn<bool>("isInRuntimeFolder");
    QTest::newRow("private runtime folder") << 0700 << true;
    QTest::newRow("runtime folder others may enter") << 0755 << false;
    QTest::newRow("no runtime folder") << -1 << false;
}

void TestShellParts::socketLiesInAPrivateFolder()
{
    QFETCH(int, runtimeMode);
    QFETCH(bool, isInRuntimeFolder);
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkdir(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(qMax(runtimeMode, 0))), 0);
    const EnvironmentValue runtimeFolder("XDG_RUNTIME_DIR",
                                         runtimeMode < 0 ? QByteArray() : QFile::encodeName(runtime));
    const QString folder = home.filePath(QStringLiteral("data/Vemo"));

    SingleInstance first(folder);
    QVERIFY(first.acquire());
    QCOMPARE(QFileInfo(first.serverName()).absolutePath(), isInRuntimeFolder ? runtime : folder);
    QVERIFY(QFileInfo(first.serverName()).exists());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder);
    QVERIFY(!second.acquire());
    QVERIFY(second.activateRunningInstance());
    QTRY_COMPARE(activations.size(), 1);
}

void TestShellParts::lockNoProcessHoldsIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("empty file") << QByteArray("empty");
    QTest::newRow("junk bytes") << QByteArray("junk");
    QTest::newRow("another host's name") << QByteArray("host");
    QTest::newRow("a folder in its place") << QByteArray("folder");
}

void TestShellParts::lockNoProcessHoldsIsTakenOver()
{
    QFETCH(QByteArray, kind);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("data/Vemo"));
    const QString lock = folder + QStringLiteral("/vemo.lock");
    QVERIFY(QDir().mkpath(folder));
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(lock + QStringLiteral("/inside")));
    } else {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "junk")
            file.write(QByteArray("\x00\xff\xfe lock? \x01\n\n\n", 15));
        else if (kind == "host")
            file.write(QByteArray::number(::getpid()) + "\nvemo\nanother-host.example.org\n");
    }

    SingleInstance first(folder);
    QVERIFY(first.acquire());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    SingleInstance second(folder);
    QVERIFY(!second.acquire());
    QVERIFY(second.activateRunningInstance());
    QTRY_COMPARE(activations.size(), 1);
}

void TestShellParts::filesArePrivateWhateverTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QByteArray>("kind");
    for (const int mask : {0000, 0277}) {
        for (const char* kind : {"autostart entry", "settings", "store", "instance lock"})
            QTest::addRow("%s, umask %04o", kind, mask) << mask << QByteArray(kind);
    }
}

void TestShellParts::filesArePrivateWhateverTheUmask()
{
    QFETCH(int, mask);
    QFETCH(QByteArray, kind);
    QTemporaryDir home;
    QCOMPARE(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    const EnvironmentValue config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const EnvironmentValue data("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QStringList made;
    {
        const Umask processMask{mode_t(mask)};
        if (kind == "autostart entry") {
            AutostartLoginItem item(QStringLiteral("/usr/bin/vemo"));
            QCOMPARE(item.registerItem(), std::nullopt);
            QCOMPARE(item.registerItem(), std::nullopt); // replaces the entry
            made = QStringList{"config", "config/autostart", "config/autostart/vemo.desktop"};
        } else if (kind == "settings") {
            QSettings store(home.filePath(QStringLiteral("config/Vemo/Vemo.conf")), QSettings::IniFormat);
            ApplicationSettings settings(&store);
            settings.setTimerInterval(5);
            store.sync();
            settings.setTimerInterval(6); // replaces the file
            store.sync();
            QCOMPARE(store.status(), QSettings::NoError);
            made = QStringList{"config", "config/Vemo", "config/Vemo/Vemo.conf"};
        } else if (kind == "store") {
            QString error;
            QVERIFY2(openDefaultStore(&error), qPrintable(error));
            made = QStringList{"data", "data/Vemo", "data/Vemo/default.store"};
        } else {
            SingleInstance instance(home.filePath(QStringLiteral("data/Vemo")));
            QVERIFY(instance.acquire());
            made = QStringList{"data", "data/Vemo", "data/Vemo/vemo.lock"};
        }
    }
    QCOMPARE(modeOf(home.path()), 0755);
    for (const QString& name : made)
        QCOMPARE(std::pair(name, modeOf(home.filePath(name))), std::pair(name, name.contains(u'.') ? 0600 : 0700));
}

void TestShellParts::alertWhenCaptureIsNotPossible_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("opensPage");
    QTest::newRow("trusted: no alert") << true << QString() << false;
    QTest::newRow("not trusted, open") << false << "OpenSystemPreferencesButton" << true;
    QTest::newRow("not trusted, cancel") << false << "CancelButton" << false;
}

void TestShellParts::alertWhenCaptureIsNotPossible()
{
    QFETCH(bool, trusted);
    QFETCH(QString, button);
    QFETCH(bool, opensPage);

    FixedProbe probe;
    probe.trusted = trusted;
    RecordingOpener opener;
    UrlOpener::install(&opener);
    QWidget window;
    RecordingEvents events;
    AppDelegate delegate(probe, events);
    QString title;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert)
            return;
        title = alert->text();
        text = alert->informativeText();
        QCOMPARE(alert->defaultButton()->objectName(), QStringLiteral("OpenSystemPreferencesButton"));
        alert->findChild<QPushButton*>(button)->click();
    });
    delegate.applicationDidFinishLaunching(&window);
    UrlOpener::install(nullptr);
    // "Start" goes out from the event loop, once the alert has closed.
    QCOMPARE(events.sent, QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(events.sent, QStringList{QStringLiteral("Start")});

    QCOMPARE(delegate.mainWindow(), &window);
    QCOMPARE(title, trusted ? QString() : QStringLiteral("Accessibility Permissions Required"));
    QCOMPARE(text, trusted ? QString()
                           : QStringLiteral("To use all features of this app, please enable accessibility "
                                            "permissions in System Preferences."));
    QCOMPARE(opener.opened.size(), opensPage ? 1 : 0);
    if (opensPage) {
        QCOMPARE(opener.opened[0].fileName(), QStringLiteral("getting-started.html"));
        QCOMPARE(opener.opened[0].fragment(), QStringLiteral("what-capture-needs"));
    }
}

void TestShellParts::backgroundFollowsActivation()
{
    FixedProbe probe;
    RecordingEvents events;
    AppDelegate delegate(probe, events);
    QVERIFY(!ApplicationState::shared().isBackground());
    delegate.reopenMainWindow();
    delegate.applicationDidResignActive();
    QVERIFY(ApplicationState::shared().isBackground());
    delegate.applicationDidBecomeActive();
    QVERIFY(!ApplicationState::shared().isBackground());

    QWidget window;
    delegate.applicationDidFinishLaunching(&window);
    QVERIFY(!window.isVisible());
    delegate.reopenMainWindow();
    QVERIFY(window.isVisible());
    window.close();
    delegate.reopenMainWindow();
    QVERIFY(window.isVisible());
}

void TestShellParts::productPagesAreShipped()
{
    for (const char* word : {"home", "getting-started", "release-notes", "contact-us", "privacy-policy"}) {
        const QUrl url = productPageUrl(QLatin1String(word));
        QVERIFY2(url.isLocalFile(), word);
        QFile page(url.toLocalFile());
        QVERIFY2(page.open(QIODevice::ReadOnly), word);
        QVERIFY(page.readAll().contains("<title>"));
    }
    QVERIFY(productPageUrl(QStringLiteral("getting-started")).toString().startsWith(websiteBaseURL() + u'/'));
}

void TestShellParts::desktopKeepsTheSectionOfALocalPage_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("isForwarded");
    QTest::newRow("local page with a section")
        << QUrl(QStringLiteral("file:///opt/vemo/pages/getting-started.html#what-capture-needs")) << true;
    QTest::newRow("local path that needs encoding")
        << QUrl(QStringLiteral("file:///opt/my pages/a\"b<c>.html#part two")) << true;
    QTest::newRow("local page without a section") << QUrl(QStringLiteral("file:///opt/vemo/pages/home.html")) << false;
    QTest::newRow("web page with a section") << QUrl(QStringLiteral("https://example.org/guide#start")) << false;
}

// The desktop opens local files by path, which loses the section; a forwarding page keeps it.
void TestShellParts::desktopKeepsTheSectionOfALocalPage()
{
    QFETCH(QUrl, url);
    QFETCH(bool, isForwarded);
    const QUrl address = desktopAddress(url);
    if (!isForwarded) {
        QCOMPARE(address, url);
        return;
    }
    QVERIFY(address.isLocalFile());
    QVERIFY(!address.hasFragment());
    QCOMPARE(QFileInfo(address.toLocalFile()).canonicalPath(), QDir(m_runtime.path()).canonicalPath());
    QFile page(address.toLocalFile());
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const QString encoded = url.toString(QUrl::FullyEncoded);
    QVERIFY2(text.contains(QStringLiteral("http-equiv=\"refresh\" content=\"0; url=") + encoded + u'"'),
             qPrintable(text));
    // What forwards is the same address read back, fragment included.
    QCOMPARE(QUrl(encoded), url);
}

QTEST_MAIN(TestShellParts)
#include "tst_shellparts.moc"
