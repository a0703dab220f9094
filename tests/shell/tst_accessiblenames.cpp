#include "UiTestSupport.h"

#include "platform/LoginItem.h"
#include "platform/Updater.h"
#include "shell/DateBar.h"
#include "shell/MainWindow.h"
#include "shell/SettingsView.h"
#include "shell/TrayItem.h"
#include "support/AccessibleNames.h"
#include "widgets/FloatingWindow.h"
#include "widgets/SymbolIcons.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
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
    if (kind == u"bare check box")
        return new QCheckBox;
    if (kind == u"label")
        return new QLabel(QStringLiteral("only read"));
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
    void mainWindowControlsAreNamed_data();
    void mainWindowControlsAreNamed();
    void recordButtonNameFollowsCapture();
    void everyWindowIsNamed();

private:
    std::unique_ptr<test::ShellFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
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
    m_window.reset();
    m_fixture.reset();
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
    QTest::newRow("check box without text") << QStringLiteral("bare check box") << true;
    QTest::newRow("label") << QStringLiteral("label") << false;
    QTest::newRow("list row without text") << QStringLiteral("row without text") << true;
    QTest::newRow("list row with accessible text") << QStringLiteral("row with accessible text") << false;
}

void AccessibleNameTests::walkJudgesEachKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, isUnnamed);
    QWidget window;
    window.setObjectName(QStringLiteral("sample"));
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

void AccessibleNameTests::everyWindowIsNamed()
{
    QVERIFY(isAllNamed(m_window.get()));

    QListWidget* sections = m_window->sidebarList();
    QStringList rows;
    for (int row = 0; row < sections->count(); ++row)
        rows << sections->item(row)->data(Qt::AccessibleTextRole).toString();
    QCOMPARE(rows, (QStringList{QStringLiteral("Projects"), QStringLiteral("Tags"), QStringLiteral("Applications"),
                                QStringLiteral("Websites"), QStringLiteral("Stats")}));

    StayingLoginItem loginItem;
    SettingsView settings(*m_fixture->settings, loginItem);
    settings.show();
    QVERIFY(isAllNamed(&settings));

    QTest::mouseClick(m_window->dateBar()->rangeButton(), Qt::LeftButton);
    FloatingWindow* picker = m_window->datePickerWindow();
    QVERIFY(picker);
    QVERIFY(isAllNamed(picker));

    Updater updater(QString(), QStringLiteral("1.0.0"));
    TrayItem tray(m_fixture->productivity, updater, ShellCommands{});
    QVERIFY(isAllNamed(&tray.menu()));
}

} // namespace

QTEST_MAIN(AccessibleNameTests)
#include "tst_accessiblenames.moc"
