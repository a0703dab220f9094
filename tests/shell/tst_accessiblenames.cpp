#include "UiTestSupport.h"

#include "platform/LoginItem.h"
#include "platform/Updater.h"
#include "shell/DateBar.h"
#include "shell/MainWindow.h"
#include "shell/SettingsView.h"
#include "shell/TrayItem.h"
#include "statistics/ActivityList.h"
#include "statistics/ActivityMenu.h"
#include "statistics/ActivityTableModel.h"
#include "statistics/ActivityView.h"
#include "statistics/StatsChartView.h"
#include "statistics/UsagePageView.h"
#include "support/AccessibleNames.h"
#include "tree/ApplicationChooser.h"
#include "tree/ProjectTreeView.h"
#include "widgets/FloatingWindow.h"
#include "widgets/MenuItems.h"
#include "widgets/SymbolIcons.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace vemo;

namespace {

const QString kZone = QStringLiteral("Europe/Berlin");

class StayingLoginItem final : public LoginItem {
public:
    std::optional<QString> registerItem() override { return std::nullopt; }
    std::optional<QString> unregisterItem() override { return std::nullopt; }
};

QString nameOf(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); }

// Prints each unnamed control, so that a failure says which ones.
bool isAllNamed(QWidget* window)
{
    const QStringList unnamed = test::unnamedControls(window);
    for (const QString& entry : unnamed)
        qWarning("unnamed: %s", qPrintable(entry));
    return unnamed.isEmpty();
}

// One control of each kind the walk must judge, placed in a window of its own.
QWidget* sampleControl(const QString& kind)
{
    if (kind == u"icon button") {
        auto* button = new QToolButton;
        button->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
        return button;
    }
    if (kind == u"named icon button") {
        auto* button = new QToolButton;
        button->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
        button->setAccessibleName(QStringLiteral("Refresh"));
        return button;
    }
    if (kind == u"text button")
        return new QPushButton(QStringLiteral("Close"));
    if (kind == u"field")
        return new QLineEdit(QStringLiteral("typed text is no name"));
    if (kind == u"spin box")
        return new QSpinBox;
    if (kind.startsWith(u"combo box")) {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        auto* label = new QLabel(QStringLiteral("Operator"));
        // Its own name is not what a screen reader on Linux reads.
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
        combo->setAccessibleName(QStringLiteral("Operator"));
        if (kind == u"combo box with its label")
            label->setBuddy(combo);
        layout->addWidget(label);
        layout->addWidget(combo);
        return box;
    }
    if (kind == u"bare check box")
        return new QCheckBox;
    if (kind == u"label")
        return new QLabel(QStringLiteral("only read"));
    if (kind == u"chart")
        return new QGraphicsView;
    if (kind == u"chart with its title") {
        auto* chart = new QGraphicsView;
        chart->setAccessibleName(QStringLiteral("Hours per project"));
        return chart;
    }
    if (kind.startsWith(u"table")) {
        auto* table = new QTableWidget(1, 2);
        table->setAccessibleName(QStringLiteral("Activities"));
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Inbox")));
        if (kind != u"table without column titles")
            table->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Url")});
        if (kind == u"table with an icon-only cell")
            table->setItem(0, 1, new QTableWidgetItem(symbolIcon(QStringLiteral("gear")), QString()));
        return table;
    }
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Sections"));
    auto* item = new QListWidgetItem(list);
    if (kind == u"row with accessible text")
        item->setData(Qt::AccessibleTextRole, QStringLiteral("Projects"));
    return list;
}

class AccessibleNameTests final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void walkJudgesEachKind_data();
    void walkJudgesEachKind();
    void walkReadsMenuActions();
    void walkJudgesTheWindow_data();
    void walkJudgesTheWindow();
    void mainWindowControlsAreNamed_data();
    void mainWindowControlsAreNamed();
    void recordButtonNameFollowsCapture();
    void sidebarRowsAreNamed();
    void everyWindowIsNamed_data();
    void everyWindowIsNamed();

private:
    void fillStore();
    QWidget* openWindow(const QString& window);
    QWidget* keep(QWidget* window);
    bool showSection(MenuType section);
    ActivityView* activityView() const { return qobject_cast<ActivityView*>(m_window->detailPage()); }
    QMenu* activityMenu(int selectedRows);
    FloatingWindow* filterWindowFromActivityList();
    ApplicationChooser* applicationChooser();

    std::unique_ptr<test::ShellFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
    StayingLoginItem m_loginItem;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<TrayItem> m_tray;
    QList<QPointer<QWidget>> m_opened;
    ProjectPtr m_work;
    FilterPtr m_mail;
    FilterPtr m_news;
};

void AccessibleNameTests::init()
{
    m_fixture = std::make_unique<test::ShellFixture>(test::wallClock(kZone, 2024, 3, 5, 10), kZone);
    m_window = std::make_unique<MainWindow>(m_fixture->state, *m_fixture->controller, m_fixture->treeModel);
    m_window->show();
}

void AccessibleNameTests::cleanup()
{
    if (FloatingWindow* window = m_window->datePickerWindow())
        delete window;
    for (const QPointer<QWidget>& window : std::as_const(m_opened))
        delete window.data();
    m_opened.clear();
    m_tray.reset();
    m_updater.reset();
    m_window.reset();
    m_fixture.reset();
}

// The project Work with the filters Mail and News, an hour of activities of each on the shown
// day and their usage totals, the tree rebuilt from the store.
void AccessibleNameTests::fillStore()
{
    ModelContext& context = *m_fixture->context;
    m_work = std::make_shared<Project>(QStringLiteral("Work"), false);
    m_mail = std::make_shared<Filter>(m_work->id(), QStringLiteral("Mail"), QStringLiteral("Mail"),
                                      QStringLiteral("org.example.Mail"), false);
    m_news = std::make_shared<Filter>(m_work->id(), QStringLiteral("News"), QStringLiteral("Browser"),
                                      QStringLiteral("org.example.Browser"), false);
    context.insert(m_work);
    context.insert(m_mail);
    context.insert(m_news);
    const QDateTime eight = test::wallClock(kZone, 2024, 3, 5, 8);
    const QDateTime nine = test::wallClock(kZone, 2024, 3, 5, 9);
    context.insert(std::make_shared<Activity>(m_work->id(), m_mail->id(), m_mail->appName(), m_mail->appBundleId(),
                                              QStringLiteral("Inbox"), QString(), QString(), 3600, eight, nine));
    context.insert(std::make_shared<Activity>(m_work->id(), m_news->id(), m_news->appName(), m_news->appBundleId(),
                                              QStringLiteral("Headlines"), QStringLiteral("https://news.example.org/"),
                                              QStringLiteral("news.example.org"), 3600, nine, nine.addSecs(3600)));
    for (const FilterPtr& filter : {m_mail, m_news}) {
        context.insert(std::make_shared<TagUsage>(3600, m_work->id(), filter->id(), nine));
        context.insert(std::make_shared<AppUsage>(3600, filter->id(), filter->appName(), filter->appBundleId(), nine));
    }
    context.insert(std::make_shared<WebUsage>(3600, m_news->id(), QStringLiteral("news.example.org"), nine));
    QVERIFY(context.save());
    m_fixture->state.setIsShowPieChart(true);
    m_fixture->state.setIsShowTimeEntries(true);
    m_fixture->controller->rebuildProjectTree();
    QCOMPARE(m_fixture->treeModel.projects().size(), 2);
}

QWidget* AccessibleNameTests::keep(QWidget* window)
{
    m_opened.append(window);
    return window;
}

// Shows the section with every row of its table selected, and so the activities behind them.
bool AccessibleNameTests::showSection(MenuType section)
{
    for (int row = 0; row < menuItems().size(); ++row) {
        if (menuItems()[row].type == section)
            m_window->sidebarList()->setCurrentRow(row);
    }
    // The section's pages are shown, and so loaded, once the window's posted events are.
    QCoreApplication::sendPostedEvents();
    if (auto* page = qobject_cast<UsagePageView*>(m_window->contentPage()))
        page->table()->selectAll();
    // The activities behind the selection are read on a thread of their own.
    if (ActivityView* activities = activityView()) {
        QSignalSpy shown(&activities->activityList(), &ActivityList::dataSetChanged);
        while (activities->activityList().isReloading()) {
            if (!shown.wait(10000))
                return false;
        }
    }
    return m_fixture->state.menuSelection() == section;
}

QMenu* AccessibleNameTests::activityMenu(int selectedRows)
{
    if (!showSection(MenuType::projects))
        return nullptr;
    ActivityList& list = activityView()->activityList();
    QSet<QUuid> rows;
    for (const ActivityItem& row : list.dataSet().first(std::min<qsizetype>(selectedRows, list.dataSet().size())))
        rows.insert(row.id);
    list.setTableRowSelections(rows);
    if (list.tableRowSelections().size() != selectedRows)
        return nullptr;
    return qobject_cast<QMenu*>(keep(makeActivityContextMenu(list)));
}

// The new filter that "Create filter to" opens for the first project of its submenu.
FloatingWindow* AccessibleNameTests::filterWindowFromActivityList()
{
    QMenu* menu = activityMenu(1);
    auto* create = menu ? menu->findChild<QAction*>(QStringLiteral("ActivityCreateFilterButton")) : nullptr;
    if (!create || !create->menu())
        return nullptr;
    const QWidgetList before = QApplication::topLevelWidgets();
    for (QAction* project : create->menu()->actions()) {
        if (project->isEnabled()) {
            project->trigger();
            break;
        }
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* floating = qobject_cast<FloatingWindow*>(window); floating && !before.contains(window))
            return static_cast<FloatingWindow*>(keep(floating));
    }
    return nullptr;
}

// The chooser over a desktop of two applications of its own.
ApplicationChooser* AccessibleNameTests::applicationChooser()
{
    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("applications"));
    for (const QString& name : {QStringLiteral("Mail"), QStringLiteral("Browser")}) {
        QFile entry(data.filePath(QStringLiteral("applications/%1.desktop").arg(name)));
        if (!entry.open(QIODevice::WriteOnly))
            return nullptr;
        entry.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=x\n");
    }
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8());
    auto* chooser = new ApplicationChooser;
    qputenv("XDG_DATA_DIRS", dataDirs);
    qputenv("XDG_DATA_HOME", dataHome);
    keep(chooser);
    chooser->show();
    return chooser->list()->count() == 2 ? chooser : nullptr;
}

// The window or menu named in the table, opened as the user opens it; null when it did not open.
QWidget* AccessibleNameTests::openWindow(const QString& window)
{
    const QHash<QString, MenuType> sections{{QStringLiteral("Projects"), MenuType::projects},
                                            {QStringLiteral("Tags"), MenuType::tags},
                                            {QStringLiteral("Applications"), MenuType::applications},
                                            {QStringLiteral("Websites"), MenuType::websites},
                                            {QStringLiteral("Stats"), MenuType::stats}};
    if (sections.contains(window))
        return showSection(sections.value(window)) ? m_window.get() : nullptr;
    if (window == u"main window")
        return m_window.get();
    if (window == u"settings") {
        auto* settings = new SettingsView(*m_fixture->settings, m_loginItem);
        settings->show();
        return keep(settings);
    }
    if (window == u"date range") {
        QTest::mouseClick(m_window->dateBar()->rangeButton(), Qt::LeftButton);
        return m_window->datePickerWindow();
    }
    if (window == u"tray menu") {
        m_updater = std::make_unique<Updater>(QString(), QStringLiteral("1.0.0"));
        m_tray = std::make_unique<TrayItem>(m_fixture->productivity, *m_updater, ShellCommands{});
        return &m_tray->menu();
    }
    ProjectTreeView* tree = m_window->treeView();
    if (window == u"new project") {
        QTest::mouseClick(m_window->newProjectButton(), Qt::LeftButton);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<FloatingWindow*>(top) && top->isVisible())
                return keep(top);
        }
        return nullptr;
    }
    if (window == u"project editor")
        return keep(tree->openProjectWindow(m_work->id()));
    if (window == u"new filter")
        return keep(tree->openFilterWindow(m_work->id(), std::nullopt));
    if (window == u"filter editor")
        return keep(tree->openFilterWindow(m_work->id(), m_mail->id()));
    if (window == u"filter from the activity list")
        return filterWindowFromActivityList();
    if (window == u"application chooser")
        return applicationChooser();
    if (window == u"tree root menu")
        return keep(tree->makeMenu(tree->itemModel()->rootIndex()));
    if (window == u"tree project menu")
        return keep(tree->makeMenu(tree->indexOf(m_work->id())));
    if (window == u"tree filter menu")
        return keep(tree->makeMenu(tree->indexOf(m_mail->id())));
    if (window.startsWith(u"activity menu "))
        return activityMenu(window.back().digitValue());
    return nullptr;
}

void AccessibleNameTests::walkJudgesEachKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isUnnamed");
    QTest::newRow("icon-only button") << QStringLiteral("icon button") << true;
    QTest::newRow("icon button with a name") << QStringLiteral("named icon button") << false;
    QTest::newRow("button with its text") << QStringLiteral("text button") << false;
    QTest::newRow("field's content") << QStringLiteral("field") << true;
    QTest::newRow("spin box") << QStringLiteral("spin box") << true;
    QTest::newRow("combo box beside a label") << QStringLiteral("combo box") << true;
    QTest::newRow("combo box with its label") << QStringLiteral("combo box with its label") << false;
    QTest::newRow("check box without text") << QStringLiteral("bare check box") << true;
    QTest::newRow("label") << QStringLiteral("label") << false;
    QTest::newRow("chart without a title") << QStringLiteral("chart") << true;
    QTest::newRow("chart with its title") << QStringLiteral("chart with its title") << false;
    QTest::newRow("list row without text") << QStringLiteral("row without text") << true;
    QTest::newRow("list row with accessible text") << QStringLiteral("row with accessible text") << false;
    QTest::newRow("table row with a blank cell") << QStringLiteral("table with a blank cell") << false;
    QTest::newRow("table cell with only an icon") << QStringLiteral("table with an icon-only cell") << true;
    QTest::newRow("table without column titles") << QStringLiteral("table without column titles") << true;
}

void AccessibleNameTests::walkJudgesEachKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, isUnnamed);
    QDialog window;
    window.setObjectName(QStringLiteral("sample"));
    window.setWindowTitle(QStringLiteral("Sample"));
    auto* layout = new QVBoxLayout(&window);
    QWidget* control = sampleControl(kind);
    control->setObjectName(QStringLiteral("control"));
    layout->addWidget(control);
    const QStringList unnamed = test::unnamedControls(&window);
    QCOMPARE(!unnamed.isEmpty(), isUnnamed);
    for (const QString& entry : unnamed)
        QVERIFY2(entry.contains(QStringLiteral("(control)")), qPrintable(entry));
}

void AccessibleNameTests::walkReadsMenuActions()
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open Window"));
    menu.addSeparator();
    QVERIFY(isAllNamed(&menu));
    menu.addAction(symbolIcon(QStringLiteral("gear")), QString())->setObjectName(QStringLiteral("iconOnly"));
    QCOMPARE(test::unnamedControls(&menu).size(), 1);
    QVERIFY(test::unnamedControls(&menu).front().contains(QStringLiteral("iconOnly")));
}

void AccessibleNameTests::walkJudgesTheWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("isUnnamed");
    QTest::newRow("dialog with its title") << QStringLiteral("dialog") << QStringLiteral("Settings") << false;
    QTest::newRow("dialog without a title") << QStringLiteral("dialog") << QString() << true;
    QTest::newRow("plain widget as a window") << QStringLiteral("widget") << QStringLiteral("Settings") << true;
    QTest::newRow("floating window") << QStringLiteral("floating") << QStringLiteral("Date") << false;
}

void AccessibleNameTests::walkJudgesTheWindow()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(bool, isUnnamed);
    std::unique_ptr<QWidget> window;
    if (kind == u"dialog")
        window = std::make_unique<QDialog>();
    else if (kind == u"widget")
        window = std::make_unique<QWidget>();
    else
        window = std::make_unique<FloatingWindow>(
            title, [](std::function<void()>) { return new QWidget; }, QSize(100, 100));
    window->setWindowTitle(title);
    QCOMPARE(test::unnamedControls(window.get()).size(), qsizetype(isUnnamed));
}

void AccessibleNameTests::mainWindowControlsAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("day back") << QStringLiteral("dayBack") << QStringLiteral("Previous day");
    QTest::newRow("day forward") << QStringLiteral("dayForward") << QStringLiteral("Next day");
    QTest::newRow("refresh") << QStringLiteral("refresh") << QStringLiteral("Refresh");
    QTest::newRow("new project") << QStringLiteral("newProject") << QStringLiteral("New Project");
    QTest::newRow("search") << QStringLiteral("search") << QStringLiteral("Search");
    QTest::newRow("range") << QStringLiteral("range") << QStringLiteral("2024-03-05");
}

void AccessibleNameTests::mainWindowControlsAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    DateBar* bar = m_window->dateBar();
    const QHash<QString, QWidget*> controls{{QStringLiteral("dayBack"), bar->dayBackButton()},
                                            {QStringLiteral("dayForward"), bar->dayForwardButton()},
                                            {QStringLiteral("refresh"), bar->refreshButton()},
                                            {QStringLiteral("newProject"), m_window->newProjectButton()},
                                            {QStringLiteral("search"), m_window->searchField()},
                                            {QStringLiteral("range"), bar->rangeButton()}};
    QCOMPARE(nameOf(controls.value(control)).trimmed(), name);
}

void AccessibleNameTests::recordButtonNameFollowsCapture()
{
    QToolButton* capture = m_window->dateBar()->captureButton();
    QVERIFY(m_fixture->controller->captureTimer());
    QCOMPARE(nameOf(capture), QStringLiteral("Pause recording"));
    QTest::mouseClick(capture, Qt::LeftButton);
    QCOMPARE(nameOf(capture), QStringLiteral("Start recording"));
    QTest::mouseClick(capture, Qt::LeftButton);
    QCOMPARE(nameOf(capture), QStringLiteral("Pause recording"));
}

void AccessibleNameTests::sidebarRowsAreNamed()
{
    QListWidget* sections = m_window->sidebarList();
    QStringList rows;
    for (int row = 0; row < sections->count(); ++row)
        rows << sections->item(row)->data(Qt::AccessibleTextRole).toString();
    QCOMPARE(rows, (QStringList{QStringLiteral("Projects"), QStringLiteral("Tags"), QStringLiteral("Applications"),
                                QStringLiteral("Websites"), QStringLiteral("Stats")}));
}

// Each window and menu as the user sees it: the main window's sections with rows in their
// tables, the pie and the time entries shown, and the activity list's menu with 0, 1 and 2
// rows selected (with two, "Create filter to" is a plain entry).
void AccessibleNameTests::everyWindowIsNamed_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("isFilled");
    QTest::newRow("main window, getting started") << QStringLiteral("main window") << false;
    QTest::newRow("settings window") << QStringLiteral("settings") << false;
    QTest::newRow("date-range window") << QStringLiteral("date range") << false;
    QTest::newRow("tray menu") << QStringLiteral("tray menu") << false;
    QTest::newRow("new project from the toolbar") << QStringLiteral("new project") << false;
    QTest::newRow("application chooser") << QStringLiteral("application chooser") << false;
    QTest::newRow("Projects section") << QStringLiteral("Projects") << true;
    QTest::newRow("Tags section") << QStringLiteral("Tags") << true;
    QTest::newRow("Applications section") << QStringLiteral("Applications") << true;
    QTest::newRow("Websites section") << QStringLiteral("Websites") << true;
    QTest::newRow("Stats section") << QStringLiteral("Stats") << true;
    QTest::newRow("project editor") << QStringLiteral("project editor") << true;
    QTest::newRow("new filter") << QStringLiteral("new filter") << true;
    QTest::newRow("filter editor") << QStringLiteral("filter editor") << true;
    QTest::newRow("new filter from the activity list") << QStringLiteral("filter from the activity list") << true;
    QTest::newRow("tree's root menu") << QStringLiteral("tree root menu") << true;
    QTest::newRow("tree's project menu") << QStringLiteral("tree project menu") << true;
    QTest::newRow("tree's filter menu") << QStringLiteral("tree filter menu") << true;
    QTest::newRow("activity menu, no row selected") << QStringLiteral("activity menu 0") << true;
    QTest::newRow("activity menu, one row selected") << QStringLiteral("activity menu 1") << true;
    QTest::newRow("activity menu, two rows selected") << QStringLiteral("activity menu 2") << true;
}

void AccessibleNameTests::everyWindowIsNamed()
{
    QFETCH(QString, window);
    QFETCH(bool, isFilled);
    if (isFilled)
        fillStore();
    if (QTest::currentTestFailed())
        return;
    QWidget* shown = openWindow(window);
    QVERIFY2(shown, qPrintable(window));
    if (isFilled && shown == m_window.get()) {
        // The walk reads the tables with their rows and the charts drawn.
        if (auto* page = qobject_cast<UsagePageView*>(m_window->contentPage())) {
            QVERIFY(page->table()->model()->rowCount() > 0);
            QVERIFY(page->pieChart());
        }
        if (auto* chart = qobject_cast<StatsChartView*>(m_window->contentPage()))
            QVERIFY(!chart->dataSet().empty());
        if (ActivityView* activities = activityView())
            QVERIFY(activities->tableModel().rowCount() > 0);
    }
    QVERIFY(isAllNamed(shown));
}

} // namespace

QTEST_MAIN(AccessibleNameTests)
#include "tst_accessiblenames.moc"
