#include "PlatformTestSupport.h"

#include "platform/ApplicationIcon.h"
#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>

using namespace vemo;
using namespace vemo::test;

namespace {

// Three system folders (the second without an applications folder) and the user's folder.
struct Folders {
    Folders()
        : dataDirs(QStringLiteral("%1/sys1:%1/missing:%1/sys2").arg(root.path()).toUtf8()),
          dataHome(QStringLiteral("%1/home").arg(root.path()).toUtf8())
    {
    }
    QString sys1(const QString& file) const { return root.filePath(QStringLiteral("sys1/applications/") + file); }
    QString sys2(const QString& file) const { return root.filePath(QStringLiteral("sys2/applications/") + file); }
    QString home(const QString& file) const { return root.filePath(QStringLiteral("home/applications/") + file); }

    QTemporaryDir root;
    QByteArray dataDirs;
    QByteArray dataHome;
    ScopedEnv dirsEnv{"XDG_DATA_DIRS", dataDirs};
    ScopedEnv homeEnv{"XDG_DATA_HOME", dataHome};
};

} // namespace

class DesktopEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void scanKeepsDiscoveryOrderAndSkipsWhatIsNoApplication();
    void linkedFoldersAreFollowedOnlyOnceAndInsideTheApplicationFolders();
    void folderThatCannotBeListed_data();
    void folderThatCannotBeListed();
    void localizedName_data();
    void localizedName();
    void lookupPrefersTheUsersEntry();
    void applicationForWindow_data();
    void applicationForWindow();
    void rescanSeesNewEntries();
    void icon_data();
    void icon();
    void iconIsReadOncePerRun();
};

void DesktopEntriesTest::scanKeepsDiscoveryOrderAndSkipsWhatIsNoApplication()
{
    Folders f;
    writeFile(f.sys1("b.desktop"), appEntry("B"));
    writeFile(f.sys1("a.desktop"), appEntry("A"));
    writeFile(f.sys1("sub/c.desktop"), appEntry("C"));
    writeFile(f.sys1("nodisplay.desktop"), appEntry("Menu-less", "NoDisplay=true\n"));
    writeFile(f.sys1("readme.txt"), appEntry("Not an entry file"));
    writeFile(f.sys1("CAPS.DESKTOP"), appEntry("Wrong extension"));
    writeFile(f.sys1(".dot.desktop"), appEntry("Hidden file"));
    writeFile(f.sys1("hidden.desktop"), appEntry("Deleted", "Hidden=true\n"));
    writeFile(f.sys1("link.desktop"), "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
    writeFile(f.sys1("nogroup.desktop"), "Type=Application\nName=No group\n");
    writeFile(f.sys1("noname.desktop"), "[Desktop Entry]\nType=Application\n");
    writeFile(f.sys1("othergroup.desktop"), "[Desktop Action new]\nType=Application\nName=Action\n");
    writeFile(f.sys1("latin1.desktop"), appEntry("Caf\xe9"));
    writeFile(f.sys1("binary.desktop"), appEntry(QByteArray("Nul\0Name", 8)));
    writeFile(f.sys1("large.desktop"), appEntry("Large", "Comment=" + QByteArray(256 * 1024, 'x') + "\n"));
    // A FIFO named like an entry must not make the scan wait for a writer.
    QVERIFY(::mkfifo(QFile::encodeName(f.sys1("fifo.desktop")).constData(), 0600) == 0);
    writeFile(f.sys2("a.desktop"), appEntry("A again"));
    writeFile(f.sys2("z.desktop"), appEntry("Z"));
    writeFile(f.home("h.desktop"), appEntry("H"));
    writeFile(f.home("a.desktop"), appEntry("A of the user"));
    writeFile(f.home("deep/er/x.desktop"), appEntry("X"));

    StdoutCapture output;
    const QStringList ids = DesktopEntries().installedAppBundleIds();
    QCOMPARE(output.lines(), QStringList());
    QCOMPARE(ids, QStringList({"a", "b", "nodisplay", "sub-c", "a", "z", "a", "deep-er-x", "h"}));
    QCOMPARE(listInstalledAppBundleIds(), ids);
}

void DesktopEntriesTest::linkedFoldersAreFollowedOnlyOnceAndInsideTheApplicationFolders()
{
    Folders f;
    writeFile(f.sys1("a.desktop"), appEntry("A"));
    writeFile(f.sys1("sub/c.desktop"), appEntry("C"));
    // Listing skips dot folders: only the link reaches this one.
    writeFile(f.sys1(".kit/k.desktop"), appEntry("K"));
    QVERIFY(QFile::link(f.sys1(".kit"), f.sys1("kit")));
    QVERIFY(QFile::link(QStringLiteral("/"), f.sys1("root")));
    QVERIFY(QFile::link(f.sys1(""), f.sys1("loop")));
    writeFile(f.root.filePath(QStringLiteral("elsewhere/e.desktop")), appEntry("E"));
    QVERIFY(QFile::link(f.root.filePath(QStringLiteral("elsewhere")), f.sys1("outside")));
    writeFile(f.sys2("z.desktop"), appEntry("Z"));
    QVERIFY(QFile::link(f.sys1("sub"), f.sys2("again")));

    QCOMPARE(DesktopEntries().installedAppBundleIds(), QStringList({"a", "kit-k", "sub-c", "z"}));
}

void DesktopEntriesTest::folderThatCannotBeListed_data()
{
    QTest::addColumn<bool>("isSystem");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("ids");
    const QString line = QStringLiteral("ファイル操作エラー: ") + qt_error_string(ENOTDIR);
    QTest::newRow("system folder") << true << QStringList{line} << QStringList{"a", "z", "h"};
    QTest::newRow("user folder (silent, as its walk)") << false << QStringList() << QStringList{"a", "z"};
}

void DesktopEntriesTest::folderThatCannotBeListed()
{
    QFETCH(bool, isSystem);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, ids);
    Folders f;
    writeFile(f.sys1("a.desktop"), appEntry("A"));
    writeFile(f.sys2("z.desktop"), appEntry("Z"));
    writeFile(f.home("h.desktop"), appEntry("H"));
    // A file where a folder should be: this fails to list even for root, unlike chmod 000.
    const QString broken = f.root.filePath(QStringLiteral("broken"));
    writeFile(broken + QStringLiteral("/applications"), "not a folder");
    const QByteArray dirs = isSystem ? f.root.path().toUtf8() + "/sys1:" + broken.toUtf8() + ":" + f.root.path().toUtf8() + "/sys2"
                                     : f.dataDirs;
    ScopedEnv dirsEnv("XDG_DATA_DIRS", dirs);
    ScopedEnv homeEnv("XDG_DATA_HOME", isSystem ? f.dataHome : broken.toUtf8());

    StdoutCapture output;
    const QStringList found = DesktopEntries().installedAppBundleIds();
    QCOMPARE(output.lines(), lines);
    QCOMPARE(found, ids);
}

void DesktopEntriesTest::localizedName_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("name");
    QTest::newRow("C locale") << QByteArray("C.UTF-8") << QByteArray() << QStringLiteral("Plain Name");
    QTest::newRow("language only") << QByteArray("de_DE.UTF-8") << QByteArray() << QStringLiteral("Deutsch");
    QTest::newRow("language and country") << QByteArray("de_AT.UTF-8") << QByteArray() << QStringLiteral("Österreich");
    QTest::newRow("modifier") << QByteArray("sr_RS.UTF-8@latin") << QByteArray() << QStringLiteral("Latinica");
    QTest::newRow("no translation") << QByteArray("fr_FR.UTF-8") << QByteArray() << QStringLiteral("Plain Name");
    QTest::newRow("LANG when LC_ALL is empty") << QByteArray() << QByteArray("de_CH") << QStringLiteral("Deutsch");
}

void DesktopEntriesTest::localizedName()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lang);
    QFETCH(QString, name);
    Folders f;
    writeFile(f.sys1("app.desktop"), "# A comment\n"
                                     "[Desktop Entry]\n"
                                     "Name[de]=Deutsch\n"
                                     "Name[de_AT] = Österreich\n"
                                     "Name[sr]=Ћирилица\n"
                                     "Name[sr@latin]=Latinica\n"
                                     "Type=Application\n"
                                     "Name=Plain\\sName\r\n"
                                     "Name=Second Name\n"
                                     "\n"
                                     "[Desktop Action window]\n"
                                     "Name=Action\n"
                                     "Name[fr]=Action\n");
    ScopedEnv all("LC_ALL", lcAll);
    ScopedEnv messages("LC_MESSAGES", QByteArray());
    ScopedEnv langEnv("LANG", lang);
    const std::optional<AppEntry> entry = DesktopEntries().entry(QStringLiteral("app"));
    QVERIFY(entry);
    QCOMPARE(entry->name, name);
    QVERIFY(findDesktopEntry(QStringLiteral("app")));
    QCOMPARE(findDesktopEntry(QStringLiteral("app"))->name, name);
}

void DesktopEntriesTest::lookupPrefersTheUsersEntry()
{
    Folders f;
    writeFile(f.sys1("dup.desktop"), appEntry("First system"));
    writeFile(f.sys2("dup.desktop"), appEntry("Second system"));
    writeFile(f.home("dup.desktop"), appEntry("User"));
    writeFile(f.sys1("masked.desktop"), appEntry("System"));
    writeFile(f.home("masked.desktop"), appEntry("User", "Hidden=true\n"));
    writeFile(f.sys2("kde/sub/tool.desktop"), appEntry("Nested"));
    writeFile(f.root.filePath(QStringLiteral("secret.desktop")), appEntry("Outside"));

    DesktopEntries entries;
    struct Case {
        QString id;
        QString name; // empty: no entry
    };
    const Case cases[] = {
        {"dup", "User"},
        {"masked", "System"},
        {"kde-sub-tool", "Nested"},
        {"..-..-..-secret", ""},
        {"../secret", ""},
        {"unknown", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::optional<AppEntry> scanned = entries.entry(c.id);
        const std::optional<AppEntry> direct = findDesktopEntry(c.id);
        QVERIFY2(scanned.has_value() == !c.name.isEmpty(), qPrintable(c.id));
        QVERIFY2(direct.has_value() == !c.name.isEmpty(), qPrintable(c.id));
        if (scanned) {
            QCOMPARE(scanned->name, c.name);
            QCOMPARE(direct->name, c.name);
            QCOMPARE(direct->bundleId, c.id);
        }
    }
}

void DesktopEntriesTest::applicationForWindow_data()
{
    QTest::addColumn<QString>("gtkId");
    QTest::addColumn<QString>("kdeFile");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("bundleId"); // empty: no application

    QTest::newRow("GTK application id") << "org.example.Gtk" << "" << "" << "" << qint64(0) << "org.example.Gtk";
    QTest::newRow("GTK id before WM_CLASS") << "org.example.Gtk" << "" << "StartClass" << "viewer" << qint64(0) << "org.example.Gtk";
    QTest::newRow("unknown GTK id falls through") << "org.example.None" << "" << "" << "Viewer" << qint64(0) << "viewer";
    QTest::newRow("KDE desktop file") << "" << "org.example.Kde" << "" << "" << qint64(0) << "org.example.Kde";
    QTest::newRow("KDE desktop file with suffix") << "" << "org.example.Kde.desktop" << "" << "" << qint64(0) << "org.example.Kde";
    QTest::newRow("StartupWMClass by class") << "" << "" << "start" << "StartClass" << qint64(0) << "starter";
    QTest::newRow("StartupWMClass before the id") << "" << "" << "viewer" << "StartClass" << qint64(0) << "starter";
    QTest::newRow("StartupWMClass is exact") << "" << "" << "" << "startclass" << qint64(0) << "";
    QTest::newRow("instance before class") << "" << "" << "crx_app" << "Browser" << qint64(0) << "webapp";
    QTest::newRow("class against the id ignores case") << "" << "" << "viewer-main" << "VIEWER" << qint64(0) << "viewer";
    QTest::newRow("instance against the id") << "" << "" << "org.example.gtk" << "Other" << qint64(0) << "org.example.Gtk";
    QTest::newRow("Flatpak info file") << "" << "" << "" << "" << qint64(100) << "org.example.Flat";
    QTest::newRow("Flatpak cgroup") << "" << "" << "" << "" << qint64(101) << "org.example.Flat";
    QTest::newRow("executable against Exec") << "" << "" << "" << "" << qint64(102) << "tool";
    QTest::newRow("shared program name") << "" << "" << "" << "" << qint64(103) << "";
    QTest::newRow("replaced executable, one app in two folders") << "" << "" << "" << "" << qint64(104) << "dup";
    QTest::newRow("unknown executable") << "" << "" << "" << "" << qint64(105) << "";
    QTest::newRow("no process information") << "" << "" << "" << "" << qint64(999) << "";
    QTest::newRow("nothing known") << "" << "" << "" << "" << qint64(0) << "";
}

void DesktopEntriesTest::applicationForWindow()
{
    QFETCH(QString, gtkId);
    QFETCH(QString, kdeFile);
    QFETCH(QString, instance);
    QFETCH(QString, windowClass);
    QFETCH(qint64, pid);
    QFETCH(QString, bundleId);

    Folders f;
    writeFile(f.sys1("org.example.Gtk.desktop"), appEntry("Gtk"));
    writeFile(f.sys1("org.example.Kde.desktop"), appEntry("Kde"));
    writeFile(f.sys1("starter.desktop"), appEntry("Starter", "StartupWMClass=StartClass\n"));
    writeFile(f.sys1("browser.desktop"), appEntry("Browser", "StartupWMClass=Browser\n"));
    writeFile(f.sys1("webapp.desktop"), appEntry("Web app", "StartupWMClass=crx_app\n"));
    writeFile(f.sys1("viewer.desktop"), appEntry("Viewer"));
    writeFile(f.sys1("org.example.Flat.desktop"), appEntry("Flat", "Exec=/usr/bin/flatpak run org.example.Flat\n"));
    writeFile(f.sys1("other.Flat.desktop"), appEntry("Other flat", "Exec=/usr/bin/flatpak run other.Flat\n"));
    writeFile(f.sys1("tool.desktop"), appEntry("Tool", "Exec=\"/opt/my tools/bin/my\\\\\"tool\" --open %U\n"));
    writeFile(f.sys1("py1.desktop"), appEntry("Py one", "Exec=python3 one.py\n"));
    writeFile(f.sys1("py2.desktop"), appEntry("Py two", "Exec=python3 two.py\n"));
    writeFile(f.sys1("dup.desktop"), appEntry("Dup", "Exec=dupprog\n"));
    writeFile(f.home("dup.desktop"), appEntry("Dup", "Exec=/usr/local/bin/dupprog %f\n"));

    const QString proc = f.root.filePath(QStringLiteral("proc"));
    writeFile(proc + "/100/root/.flatpak-info", "[Application]\nname=org.example.Flat\nruntime=runtime/x\n");
    writeFile(proc + "/101/cgroup", "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                    "app-flatpak-org.example.Flat-4242.scope\n");
    QDir().mkpath(proc + "/102");
    QVERIFY(QFile::link("/opt/my tools/bin/my\"tool", proc + "/102/exe"));
    QDir().mkpath(proc + "/103");
    QVERIFY(QFile::link("/usr/bin/python3", proc + "/103/exe"));
    QDir().mkpath(proc + "/104");
    QVERIFY(QFile::link("/usr/bin/dupprog (deleted)", proc + "/104/exe"));
    QDir().mkpath(proc + "/105");
    QVERIFY(QFile::link("/usr/bin/elsewhere", proc + "/105/exe"));

    FrontWindow window;
    window.title = QStringLiteral("A title");
    window.gtkApplicationId = gtkId;
    window.kdeDesktopFile = kdeFile;
    window.wmClassInstance = instance;
    window.wmClassClass = windowClass;
    window.pid = pid;
    DesktopEntries entries(proc);
    const std::optional<AppEntry> entry = entries.applicationFor(window);
    QCOMPARE(entry ? entry->bundleId : QString(), bundleId);
}

void DesktopEntriesTest::rescanSeesNewEntries()
{
    Folders f;
    writeFile(f.sys1("a.desktop"), appEntry("A", "StartupWMClass=Late\n"));
    DesktopEntries entries;
    QCOMPARE(entries.installedAppBundleIds(), QStringList{"a"});
    writeFile(f.sys1("a.desktop"), appEntry("A"));
    writeFile(f.home("late.desktop"), appEntry("Late", "StartupWMClass=Late\n"));
    FrontWindow window;
    window.wmClassClass = QStringLiteral("Late");
    QCOMPARE(entries.applicationFor(window)->bundleId, QStringLiteral("a"));
    entries.rescan();
    QCOMPARE(entries.installedAppBundleIds(), QStringList({"a", "late"}));
    QCOMPARE(entries.applicationFor(window)->bundleId, QStringLiteral("late"));
}

void DesktopEntriesTest::icon_data()
{
    QTest::addColumn<QString>("bundleId");
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<QSize>("size"); // of an icon read from a file
    QTest::newRow("absolute image file") << "file-icon" << true << QSize(16, 16);
    QTest::newRow("large image read at the drawn size") << "wide-icon" << true << QSize(64, 32);
    QTest::newRow("vector image of a large size read at the drawn size") << "vector-icon" << true << QSize(64, 64);
    QTest::newRow("image of more pixels than an icon has") << "huge-icon" << false << QSize();
    QTest::newRow("image file of many megabytes") << "heavy-icon" << false << QSize();
    QTest::newRow("absolute file that is no image") << "text-icon" << false << QSize();
    QTest::newRow("absolute file that is missing") << "missing-icon" << false << QSize();
    QTest::newRow("theme name") << "theme-icon" << true << QSize();
    QTest::newRow("unknown theme name") << "unknown-theme-icon" << false << QSize();
    QTest::newRow("entry without icon") << "no-icon" << false << QSize();
    QTest::newRow("unknown identifier") << "no-such-app" << false << QSize();
}

namespace {

// An entry whose Icon= is a PNG file in the fixture folders.
void writeImageEntry(const Folders& f, const QString& bundleId, const QImage& image, const QByteArray& padding = {})
{
    const QString path = f.root.filePath(bundleId + QStringLiteral(".png"));
    QVERIFY(image.save(path));
    if (!padding.isEmpty()) {
        // Readers stop at the image's end: trailing bytes only make the file large.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(padding);
    }
    writeFile(f.sys1(bundleId + QStringLiteral(".desktop")), appEntry("Image", "Icon=" + path.toUtf8() + "\n"));
}

QImage solidImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

void DesktopEntriesTest::icon()
{
    QFETCH(QString, bundleId);
    QFETCH(bool, hasIcon);
    QFETCH(QSize, size);
    Folders f;
    const QString png = f.root.filePath(QStringLiteral("icons/vemotest/16x16/apps/fixture-app.png"));
    QDir().mkpath(QFileInfo(png).absolutePath());
    QVERIFY(solidImage(16, 16).save(png));
    writeFile(f.root.filePath(QStringLiteral("icons/vemotest/index.theme")),
              "[Icon Theme]\nName=vemotest\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
    writeFile(f.root.filePath(QStringLiteral("not-an-image.png")), "plain text");
    QIcon::setThemeSearchPaths({f.root.filePath(QStringLiteral("icons"))});
    QIcon::setThemeName(QStringLiteral("vemotest"));

    writeFile(f.sys1("file-icon.desktop"), appEntry("File", "Icon=" + png.toUtf8() + "\n"));
    writeImageEntry(f, QStringLiteral("wide-icon"), solidImage(600, 300));
    writeImageEntry(f, QStringLiteral("huge-icon"), solidImage(1100, 1100));
    writeImageEntry(f, QStringLiteral("heavy-icon"), solidImage(16, 16), QByteArray(5 * 1024 * 1024, '\0'));
    const QString svg = f.root.filePath(QStringLiteral("vector.svg"));
    writeFile(svg, "<svg xmlns='http://www.w3.org/2000/svg' width='5000' height='5000'>"
                   "<rect width='5000' height='5000' fill='red'/></svg>");
    writeFile(f.sys1("vector-icon.desktop"), appEntry("Vector", "Icon=" + svg.toUtf8() + "\n"));
    writeFile(f.sys1("text-icon.desktop"), appEntry("Text", "Icon=" + f.root.filePath("not-an-image.png").toUtf8() + "\n"));
    writeFile(f.sys1("missing-icon.desktop"), appEntry("Missing", "Icon=" + f.root.filePath("gone.png").toUtf8() + "\n"));
    writeFile(f.sys1("theme-icon.desktop"), appEntry("Theme", "Icon=fixture-app\n"));
    writeFile(f.sys1("unknown-theme-icon.desktop"), appEntry("Unknown theme", "Icon=vemo-no-such-icon\n"));
    writeFile(f.sys1("no-icon.desktop"), appEntry("None"));

    const std::optional<QIcon> icon = applicationIcon(bundleId);
    QCOMPARE(icon.has_value(), hasIcon);
    if (icon)
        QVERIFY(!icon->pixmap(16, 16).isNull());
    // Nothing larger than the shell draws is kept.
    if (size.isValid())
        QCOMPARE(icon->availableSizes(), QList<QSize>{size});
}

void DesktopEntriesTest::iconIsReadOncePerRun()
{
    Folders f;
    writeImageEntry(f, QStringLiteral("once"), solidImage(32, 32));
    const std::optional<QIcon> first = applicationIcon(QStringLiteral("once"));
    QVERIFY(first);
    writeFile(f.root.filePath(QStringLiteral("once.png")), "no longer an image");
    const std::optional<QIcon> second = applicationIcon(QStringLiteral("once"));
    QVERIFY(second);
    QCOMPARE(second->pixmap(32, 32).toImage(), first->pixmap(32, 32).toImage());
}

namespace vemo::test {
int runDesktopEntriesTests(int argc, char** argv)
{
    DesktopEntriesTest test;
    return QTest::qExec(&test, argc, argv);
}
} // namespace vemo::test

#include "tst_desktopentries.moc"
