// The application's menus and its orderly quit, on a store in a temporary home.
#include "model/Clock.h"
#include "model/Records.h"
#include "widgets/FloatingWindow.h"
#include "shell/VemoApp.h"
#include "storage/ModelContext.h"
#include "storage/ProjectQueries.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QLabel>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace vemo;

namespace {

QStringList texts(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

QTemporaryDir& home()
{
    static QTemporaryDir directory;
    return directory;
}

} // namespace

class TestVemoApp : public QObject {
    Q_OBJECT

private slots:
    void menus();
    void quitSavesPendingChanges();
    void savesFailingForAMinuteAreShown();
    void settingsOpenOverTheMainWindow();
};

void TestVemoApp::menus()
{
    QString error;
    auto context = ModelContext::open(home().filePath(QStringLiteral("menus.store")), &error);
    QVERIFY2(context, qPrintable(error));
    VemoApp app(std::move(context));
    QMenuBar* bar = app.mainWindow()->menuBar();

    QStringList titles;
    for (const QAction* action : bar->actions())
        titles << action->text();
    // No File menu: no command opens a second main window.
    QCOMPARE(titles, (QStringList{"Vemo", "Window", "Help"}));
    const auto* application = bar->findChild<QMenu*>(QStringLiteral("ApplicationMenu"));
    QCOMPARE(texts(application), (QStringList{"About Vemo", QStringLiteral("Check for Updates…"), "-", "Settings...",
                                               "-", "Quit Vemo"}));
    const auto* window = bar->findChild<QMenu*>(QStringLiteral("WindowMenu"));
    QCOMPARE(texts(window), QStringList{"Reopen Main Window"});
    QCOMPARE(window->actions().front()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    const auto* help = bar->findChild<QMenu*>(QStringLiteral("HelpMenu"));
    QCOMPARE(texts(help), (QStringList{"Vemo Website", "Getting Started", "Release Notes", "Contact us",
                                       "Privacy Policy"}));

    // Without a feed in the build, both update items are disabled.
    QVERIFY(!application->actions().at(1)->isEnabled());
    const auto trayItems = app.trayItem().menu().actions();
    QCOMPARE(trayItems.at(4)->text(), QStringLiteral("Check for Updates…"));
    QVERIFY(!trayItems.at(4)->isEnabled());
    QCOMPARE(app.trayItem().label(), QStringLiteral("100%"));

    // Reopening brings the closed main window back.
    app.mainWindow()->show();
    // Offscreen, windows cannot be sampled: the launch shows the alert, which is cancelled.
    QTimer::singleShot(0, [] {
        if (QWidget* alert = QApplication::activeModalWidget())
            alert->close();
    });
    app.appDelegate().applicationDidFinishLaunching(app.mainWindow());
    app.mainWindow()->close();
    QVERIFY(!app.mainWindow()->isVisible());
    window->actions().front()->trigger();
    QVERIFY(app.mainWindow()->isVisible());

    // With the main window closed, Ctrl+1 in the date-range window brings it back.
    app.mainWindow()->openDatePicker();
    QPointer<FloatingWindow> picker = app.mainWindow()->datePickerWindow();
    QVERIFY(picker);
    app.mainWindow()->close();
    picker->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(picker));
    QTest::keyClick(picker, Qt::Key_1, Qt::ControlModifier);
    QVERIFY(app.mainWindow()->isVisible());
    picker->close();
}

void TestVemoApp::quitSavesPendingChanges()
{
    const QString path = home().filePath(QStringLiteral("quit.store"));
    QString error;
    {
        auto context = ModelContext::open(path, &error);
        QVERIFY2(context, qPrintable(error));
        VemoApp app(std::move(context));
        app.modelContext().setAutosaveDelay(60 * 60 * 1000);
        app.controller().ensureUnassignedProjectAndFilter();
        app.modelContext().insert(std::make_shared<Project>(QStringLiteral("Unsaved"), false));
        QVERIFY(app.modelContext().hasChanges());
        app.finishCaptureAndSave();
        QVERIFY(!app.modelContext().hasChanges());
        QVERIFY(!app.controller().captureTimer());
    }
    auto reopened = ModelContext::open(path, &error);
    QVERIFY2(reopened, qPrintable(error));
    const auto projects = fetchProjects(*reopened);
    QCOMPARE(projects.size(), size_t(2));
    QCOMPARE(projects.back()->projectName(), QStringLiteral("Unsaved"));
}

void TestVemoApp::savesFailingForAMinuteAreShown()
{
    const QString path = home().filePath(QStringLiteral("locked.store"));
    ManualClock clock;
    Clock::install(&clock);
    const auto restoreClock = qScopeGuard([] { Clock::install(nullptr); });
    QString error;
    auto context = ModelContext::open(path, &error);
    QVERIFY2(context, qPrintable(error));
    VemoApp app(std::move(context));
    app.modelContext().setAutosaveDelay(60 * 60 * 1000);
    app.modelContext().setBusyTimeout(10);
    const QString label = app.trayItem().label();
    const auto shown = [&app] {
        auto* line = app.mainWindow()->findChild<QLabel*>(QStringLiteral("SaveProblemLabel"));
        return line && line->isVisibleTo(app.mainWindow()) ? line->text() : QString();
    };

    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    app.modelContext().insert(std::make_shared<Project>(QStringLiteral("Waiting"), false));
    QVERIFY(!app.modelContext().save());
    clock.advance(59 * 1000);
    QVERIFY(!app.modelContext().save());
    QCOMPARE(app.trayItem().toolTip(), label);
    QCOMPARE(shown(), QString());

    clock.advance(1000);
    QVERIFY(!app.modelContext().save());
    const QString problem = QStringLiteral("Recording cannot be saved: database is locked");
    QCOMPARE(app.trayItem().toolTip(), label + u'\n' + problem);
    QCOMPARE(shown(), problem);

    other.exec("ROLLBACK");
    QVERIFY(app.modelContext().save());
    QCOMPARE(app.trayItem().toolTip(), label);
    QCOMPARE(shown(), QString());
}

void TestVemoApp::settingsOpenOverTheMainWindow()
{
    QString error;
    auto context = ModelContext::open(home().filePath(QStringLiteral("settings.store")), &error);
    QVERIFY2(context, qPrintable(error));
    VemoApp app(std::move(context));
    MainWindow* window = app.mainWindow();
    window->setGeometry(40, 30, 700, 500);
    window->show();
    app.openSettings();
    QWidget* settings = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("SettingsWindow"))
            settings = widget;
    }
    QVERIFY(settings && settings->isVisible());
    const QPoint offset = settings->frameGeometry().center() - window->frameGeometry().center();
    // Within the rounding of two centres and the layout's last adjustment at showing.
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    settings->close();
}

int main(int argc, char** argv)
{
    // The shared settings and the desktop layers read these at first use.
    qputenv("XDG_CONFIG_HOME", home().filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home().filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_DATA_DIRS", home().filePath(QStringLiteral("share")).toUtf8());
    QApplication application(argc, argv);
    TestVemoApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vemoapp.moc"
