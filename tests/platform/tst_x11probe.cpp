#include "PlatformTestSupport.h"

#include "platform/DesktopEntries.h"
#include "platform/X11WindowProbe.h"
#include "support/HelperWindow.h"

#include <xcb/xcb.h>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vemo;
using namespace vemo::test;

class X11ProbeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void frontWindow_data();
    void frontWindow();
    void noSampleWithoutAnActiveWindow_data();
    void noSampleWithoutAnActiveWindow();
    void isTrusted_data();
    void isTrusted();
    void windowsResolveToTheirEntries_data();
    void windowsResolveToTheirEntries();
    void cleanupTestCase();

private:
    std::unique_ptr<ScopedEnv> m_noWayland;
    xcb_connection_t* m_keeper = nullptr;
};

void X11ProbeTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X11 display (run under scripts/with-desktop)");
    // The probe refuses Wayland sessions; the test display is X11 whatever the outer session.
    m_noWayland = std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", QByteArray());
    // Xvfb resets, dropping the root's properties and refusing connections for a moment,
    // whenever its last client leaves; the helpers come and go, so one connection stays.
    m_keeper = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(m_keeper));
}

void X11ProbeTest::cleanupTestCase()
{
    if (m_keeper)
        xcb_disconnect(m_keeper);
}

void X11ProbeTest::frontWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariant>("title"); // null: no title
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("gtkId");
    QTest::addColumn<QString>("kdeFile");

    const QString longTitle = QStringLiteral("a") + QString(10000, QChar(0xE9));
    QTest::newRow("UTF-8 title, class and pid")
        << QStringList{"--title", "Grüße – 日本", "--class", "inst,Cls", "--pid", "4242"} << QVariant("Grüße – 日本")
        << "inst" << "Cls" << "" << "";
    QTest::newRow("_NET_WM_NAME before WM_NAME") << QStringList{"--title", "New", "--wm-name", "Old"} << QVariant("New")
                                                 << "" << "" << "" << "";
    QTest::newRow("Latin-1 WM_NAME") << QStringList{"--wm-name", "Café"} << QVariant("Café") << "" << "" << "" << "";
    QTest::newRow("UTF-8 WM_NAME") << QStringList{"--property", "WM_NAME", "UTF8_STRING", "Ünï ✓"} << QVariant("Ünï ✓")
                                   << "" << "" << "" << "";
    // Xt programs write titles beyond Latin-1 as compound text, without _NET_WM_NAME.
    for (const char* utf8 : {"Привет мир", "Καλημέρα κόσμε", "日本語のタイトル 中文 한국어"}) {
        const QString text = QString::fromUtf8(utf8);
        QTest::newRow(qPrintable(QStringLiteral("compound text ") + text))
            << QStringList{"--property", "WM_NAME", "COMPOUND_TEXT", text} << QVariant(text) << "" << "" << "" << "";
    }
    // 8 KiB of compound text are decoded: one 4-byte switch to a two-byte set, then characters.
    const QString longCjkTitle(10000, QChar(0x65E5));
    QTest::newRow("capped compound text") << QStringList{"--property", "WM_NAME", "COMPOUND_TEXT", longCjkTitle}
                                          << QVariant(longCjkTitle.left((8 * 1024 - 4) / 2)) << "" << "" << "" << "";
    // One byte a character in the property, three in UTF-8: the decoded title is capped too.
    const QString longKanaTitle(10000, QChar(0xFF71));
    QTest::newRow("capped decoded compound text")
        << QStringList{"--property", "WM_NAME", "COMPOUND_TEXT", longKanaTitle}
        << QVariant(longKanaTitle.left(16 * 1024 / 3)) << "" << "" << "" << "";
    QTest::newRow("no title") << QStringList{"--class", "a,b"} << QVariant() << "a" << "b" << "" << "";
    QTest::newRow("empty title is a title") << QStringList{"--title", ""} << QVariant("") << "" << "" << "" << "";
    QTest::newRow("_NET_WM_NAME of the wrong type")
        << QStringList{"--property", "_NET_WM_NAME", "CARDINAL", "7", "--wm-name", "Fallback"} << QVariant("Fallback")
        << "" << "" << "" << "";
    QTest::newRow("only a title of the wrong type") << QStringList{"--property", "_NET_WM_NAME", "CARDINAL", "7"}
                                                    << QVariant() << "" << "" << "" << "";
    QTest::newRow("WM_CLASS of the wrong type") << QStringList{"--title", "T", "--property", "WM_CLASS", "CARDINAL", "1"}
                                                << QVariant("T") << "" << "" << "" << "";
    QTest::newRow("application ids") << QStringList{"--title", "T", "--gtk-app-id", "org.example.Gtk", "--kde-desktop-file",
                                                    "org.example.Kde"}
                                     << QVariant("T") << "" << "" << "org.example.Gtk" << "org.example.Kde";
    QTest::newRow("capped title, no character cut in two")
        << QStringList{"--title", longTitle} << QVariant(longTitle.left(1 + 8191)) << "" << "" << "" << "";
    QTest::newRow("frame of a window manager") << QStringList{"--frame", "--title", "Framed", "--class", "f,F"}
                                               << QVariant("Framed") << "f" << "F" << "" << "";
}

void X11ProbeTest::frontWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariant, title);
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    QFETCH(QString, gtkId);
    QFETCH(QString, kdeFile);

    HelperWindow window;
    QVERIFY(window.start(arguments << QStringLiteral("--activate")));
    X11WindowProbe probe;
    QVERIFY(probe.isTrusted());
    // Twice on one connection: the probe keeps its connection and atoms between samples.
    for (int i = 0; i < 2; ++i) {
        const std::optional<FrontWindow> front = probe.frontWindow();
        QVERIFY(front);
        QCOMPARE(front->windowId, window.id());
        QCOMPARE(front->title.has_value(), !title.isNull());
        if (front->title)
            QCOMPARE(*front->title, title.toString());
        QCOMPARE(front->wmClassInstance, instance);
        QCOMPARE(front->wmClassClass, windowClass);
        QCOMPARE(front->gtkApplicationId, gtkId);
        QCOMPARE(front->kdeDesktopFile, kdeFile);
        // The server's record of the client wins over the pid the window claims.
        QCOMPARE(front->pid, window.pid());
    }
}

void X11ProbeTest::noSampleWithoutAnActiveWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window destroyed") << "destroy";
    QTest::newRow("frame destroyed") << "destroy-frame";
    QTest::newRow("active window none") << "none";
    QTest::newRow("root property deleted") << "clear";
    QTest::newRow("active window of the wrong type") << "wrong-type";
}

void X11ProbeTest::noSampleWithoutAnActiveWindow()
{
    QFETCH(QString, how);
    HelperWindow window;
    QStringList arguments{"--title", "Soon gone", "--activate"};
    if (how == u"destroy-frame")
        arguments << QStringLiteral("--frame");
    QVERIFY(window.start(arguments));
    X11WindowProbe probe;
    QVERIFY(probe.frontWindow());
    if (how.startsWith(u"destroy"))
        QCOMPARE(window.command("destroy"), QByteArray("ok"));
    else if (how == u"none")
        QVERIFY(runHelperRootMode({"--set-active", "0"}));
    else if (how == u"clear")
        QVERIFY(runHelperRootMode({"--clear-root"}));
    else
        QVERIFY(runHelperRootMode({"--root-property", "_NET_ACTIVE_WINDOW", "CARDINAL", QString::number(window.id())}));
    QVERIFY(!probe.frontWindow());
}

void X11ProbeTest::isTrusted_data()
{
    QTest::addColumn<QStringList>("root");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<bool>("isTrusted");
    QTest::newRow("announced, no window active") << QStringList{"--set-active", "0"} << QByteArray() << QByteArray() << true;
    QTest::newRow("not announced") << QStringList{"--clear-root"} << QByteArray() << QByteArray() << false;
    QTest::newRow("Wayland session") << QStringList{"--set-active", "0"} << QByteArray("wayland-0") << QByteArray() << false;
    QTest::newRow("no display") << QStringList{"--set-active", "0"} << QByteArray() << QByteArray(":999") << false;
}

void X11ProbeTest::isTrusted()
{
    QFETCH(QStringList, root);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(bool, isTrusted);
    QVERIFY(runHelperRootMode(root));
    ScopedEnv wayland("WAYLAND_DISPLAY", waylandDisplay);
    X11WindowProbe probe(display);
    QCOMPARE(probe.isTrusted(), isTrusted);
    if (!isTrusted && !display.isEmpty())
        QVERIFY(!probe.frontWindow());
}

void X11ProbeTest::windowsResolveToTheirEntries_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("bundleId");
    QTest::addColumn<QString>("name");
    QTest::newRow("GTK application id") << QStringList{"--gtk-app-id", "org.example.Editor", "--class", "editor,Editor"}
                                        << "org.example.Editor" << "Editor";
    QTest::newRow("StartupWMClass") << QStringList{"--class", "navigator,WebBrowser"} << "browser" << "Web Browser";
    QTest::newRow("WM_CLASS against the id") << QStringList{"--class", "terminal,Terminal"} << "terminal" << "Terminal";
    QTest::newRow("the window's process") << QStringList{"--class", "x,Unknown"} << "helper" << "Helper";
}

void X11ProbeTest::windowsResolveToTheirEntries()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, bundleId);
    QFETCH(QString, name);
    QTemporaryDir root;
    ScopedEnv dirs("XDG_DATA_DIRS", root.filePath(QStringLiteral("share")).toUtf8());
    ScopedEnv home("XDG_DATA_HOME", root.filePath(QStringLiteral("home")).toUtf8());
    const QString apps = root.filePath(QStringLiteral("share/applications/"));
    writeFile(apps + "org.example.Editor.desktop", appEntry("Editor", "Exec=vemo-editor %F\n"));
    writeFile(apps + "browser.desktop", appEntry("Web Browser", "StartupWMClass=WebBrowser\n"));
    writeFile(apps + "terminal.desktop", appEntry("Terminal"));
    writeFile(apps + "helper.desktop", appEntry("Helper", "Exec=" + helperWindowProgram().toUtf8() + " --title %u\n"));

    HelperWindow window;
    QVERIFY(window.start(arguments << QStringLiteral("--title") << QStringLiteral("Document") << QStringLiteral("--activate")));
    X11WindowProbe probe;
    DesktopEntries entries;
    const std::optional<FrontWindow> front = probe.frontWindow();
    QVERIFY(front);
    const std::optional<AppEntry> entry = entries.applicationFor(*front);
    QVERIFY(entry);
    QCOMPARE(entry->bundleId, bundleId);
    QCOMPARE(entry->name, name);
    QVERIFY(entries.installedAppBundleIds().contains(bundleId));
}

namespace vemo::test {
int runX11ProbeTests(int argc, char** argv)
{
    X11ProbeTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace vemo::test

#include "tst_x11probe.moc"
