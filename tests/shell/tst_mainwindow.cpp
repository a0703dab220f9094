#include "UiTests.h"
#include "UiTestSupport.h"

#include "model/Records.h"
#include "shell/AppDelegate.h"
#include "shell/DateBar.h"
#include "widgets/FloatingWindow.h"
#include "shell/MainWindow.h"
#include "widgets/MenuItems.h"
#include "shell/ProductPages.h"
#include "widgets/SymbolIcons.h"
#include "model/DayWindow.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vemo;

namespace {

const QString kZone = QStringLiteral("Europe/Berlin");

QImage symbolImage(const QIcon& icon) { return icon.pixmap(QSize(18, 18)).toImage(); }

class MainWindowTests final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sidebarSections();
    void switchingSections_data();
    void switchingSections();
    void gettingStartedHint();
    void rangeText_data();
    void rangeText();
    void shiftDateRange_data();
    void shiftDateRange();
    void dayForwardStopsAtToday();
    void pauseAndResume();
    void toolbarIdentifiers();
    void refreshTogglesForceUpdate();
    void searchFieldWritesSearchText();
    void productivityViewWidth_data();
    void productivityViewWidth();
    void datePickerWindow();
    void reopenedAsItWas_data();
    void reopenedAsItWas();

private:
    void showWindow(const QDateTime& now);
    void addOwnProject();
    QListWidgetItem* sectionItem(const QString& identifier);
    void clickSection(const QString& identifier);

    std::unique_ptr<test::ShellFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
};

void MainWindowTests::init() { showWindow(test::wallClock(kZone, 2024, 3, 5, 10)); }

void MainWindowTests::cleanup()
{
    m_window.reset();
    m_fixture.reset();
}

void MainWindowTests::showWindow(const QDateTime& now)
{
    // The old fixture goes first: it takes its clock with it.
    m_window.reset();
    m_fixture.reset();
    m_fixture = std::make_unique<test::ShellFixture>(now, kZone);
    m_window = std::make_unique<MainWindow>(m_fixture->state, *m_fixture->controller, m_fixture->treeModel);
    m_window->show();
}

void MainWindowTests::addOwnProject()
{
    m_fixture->context->insert(std::make_shared<Project>(QStringLiteral("Work"), false));
    m_fixture->controller->rebuildProjectTree();
    QCOMPARE(m_fixture->treeModel.projects().size(), 2);
}

QListWidgetItem* MainWindowTests::sectionItem(const QString& identifier)
{
    QListWidget* list = m_window->sidebarList();
    for (int row = 0; row < list->count(); ++row) {
        QWidget* rowWidget = list->itemWidget(list->item(row));
        if (rowWidget && rowWidget->findChild<QLabel*>(identifier))
            return list->item(row);
    }
    return nullptr;
}

void MainWindowTests::clickSection(const QString& identifier)
{
    QListWidgetItem* item = sectionItem(identifier);
    QVERIFY2(item, qPrintable(identifier));
    QListWidget* list = m_window->sidebarList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void MainWindowTests::sidebarSections()
{
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("ProjectsMenu"), QStringLiteral("Projects")},
        {QStringLiteral("TagsMenu"), QStringLiteral("Tags")},
        {QStringLiteral("ApplicationsMenu"), QStringLiteral("Applications")},
        {QStringLiteral("WebsitesMenu"), QStringLiteral("Websites")},
        {QStringLiteral("StatsMenu"), QStringLiteral("Stats")},
    };
    QListWidget* list = m_window->sidebarList();
    QCOMPARE(list->count(), expected.size());
    QCOMPARE(list->height(), 160);
    for (int row = 0; row < list->count(); ++row) {
        auto* label = list->itemWidget(list->item(row))->findChild<QLabel*>(expected[row].first);
        QVERIFY2(label, qPrintable(expected[row].first));
        QCOMPARE(label->text(), expected[row].second);
        QCOMPARE(list->item(row)->data(Qt::UserRole).toUuid(), menuItems()[row].id);
    }
    // The appearance sequence selected the Projects row.
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
    QCOMPARE(m_fixture->state.singleSelection(), menuItems()[0].id);
    QCOMPARE(m_fixture->state.menuSelection(), MenuType::projects);
}

void MainWindowTests::switchingSections_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("contentPage");
    QTest::addColumn<QString>("detailPage");
    QTest::newRow("tags") << "TagsMenu" << int(MenuType::tags) << "FilterView" << "ActivityView";
    QTest::newRow("applications") << "ApplicationsMenu" << int(MenuType::applications) << "ApplicationView"
                                  << "ActivityView";
    QTest::newRow("websites") << "WebsitesMenu" << int(MenuType::websites) << "WebsiteView" << "ActivityView";
    QTest::newRow("stats") << "StatsMenu" << int(MenuType::stats) << "ProductivityBarChartView"
                           << "ProjectBarChartView";
}

// Choosing a section shows its page and detail view; choosing Projects again brings back
// fresh ones, and neither a click on the chosen row nor an emptied selection changes the section.
void MainWindowTests::switchingSections()
{
    QFETCH(QString, identifier);
    QFETCH(int, section);
    QFETCH(QString, contentPage);
    QFETCH(QString, detailPage);
    addOwnProject();
    QCOMPARE(m_window->contentPage()->objectName(), QStringLiteral("ProjectView"));
    QCOMPARE(m_window->detailPage()->objectName(), QStringLiteral("ActivityView"));
    const QPointer<QWidget> firstPage = m_window->contentPage();
    m_fixture->state.setProjectSelections({QUuid::createUuid()});

    clickSection(identifier);
    QCOMPARE(int(m_fixture->state.menuSelection()), section);
    QCOMPARE(m_window->contentPage()->objectName(), contentPage);
    QCOMPARE(m_window->detailPage()->objectName(), detailPage);
    QVERIFY(m_fixture->state.projectSelections().isEmpty());

    clickSection(identifier);
    QCOMPARE(int(m_fixture->state.menuSelection()), section);
    m_window->sidebarList()->clearSelection();
    QVERIFY(m_fixture->state.singleSelection().isNull());
    QCOMPARE(int(m_fixture->state.menuSelection()), section);

    clickSection(QStringLiteral("ProjectsMenu"));
    QCOMPARE(m_fixture->state.menuSelection(), MenuType::projects);
    QCOMPARE(m_window->contentPage()->objectName(), QStringLiteral("ProjectView"));
    QCOMPARE(m_window->detailPage()->objectName(), QStringLiteral("ActivityView"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(firstPage.isNull());
}

// With only the built-in project the hint stands in every section, the detail column keeps
// its view, and the hint's button opens the getting-started page; a project of the user's own
// ends the hint.
void MainWindowTests::gettingStartedHint()
{
    QCOMPARE(m_fixture->treeModel.projects().size(), 1);
    for (const MenuItem& item : menuItems()) {
        clickSection(item.identifier);
        QCOMPARE(m_window->contentPage()->objectName(), QStringLiteral("GettingStartedHint"));
        QCOMPARE(m_window->detailPage()->objectName(),
                 item.type == MenuType::stats ? QStringLiteral("ProjectBarChartView") : QStringLiteral("ActivityView"));
    }
    QWidget* hint = m_window->contentPage();
    QStringList texts;
    for (QLabel* label : hint->findChildren<QLabel*>())
        texts << label->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("Need assistance?"), QStringLiteral("Check out the Getting Started guide.")}));
    auto* button = hint->findChild<QPushButton*>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Open Getting Started"));
    test::RecordingUrlOpener opener;
    button->click();
    QCOMPARE(opener.opened, QList<QUrl>{productPageUrl(QStringLiteral("getting-started"))});

    clickSection(QStringLiteral("TagsMenu"));
    addOwnProject();
    QCOMPARE(m_window->contentPage()->objectName(), QStringLiteral("FilterView"));
}

void MainWindowTests::rangeText_data()
{
    QTest::addColumn<QDateTime>("minDate");
    QTest::addColumn<QDateTime>("maxDate");
    QTest::addColumn<QString>("text");
    QTest::newRow("one day") << test::wallClock(kZone, 2024, 3, 5) << test::wallClock(kZone, 2024, 3, 5, 23, 59, 59)
                             << " 2024-03-05 ";
    QTest::newRow("a week") << test::wallClock(kZone, 2024, 3, 1) << test::wallClock(kZone, 2024, 3, 7, 23, 59, 59)
                            << " 2024-03-01 - 2024-03-07 ";
    // Both ends lie on 5 March in Berlin but on two days in UTC: the user's day counts.
    QTest::newRow("one day in the user's zone") << test::wallClock(kZone, 2024, 3, 5, 0, 30)
                                                << test::wallClock(kZone, 2024, 3, 5, 23, 30) << " 2024-03-05 ";
    QTest::newRow("two days") << test::wallClock(kZone, 2024, 3, 4, 23, 59, 59) << test::wallClock(kZone, 2024, 3, 5)
                              << " 2024-03-04 - 2024-03-05 ";
}

void MainWindowTests::rangeText()
{
    QFETCH(QDateTime, minDate);
    QFETCH(QDateTime, maxDate);
    QFETCH(QString, text);
    m_fixture->state.setMinSelectedDate(minDate);
    m_fixture->state.setMaxSelectedDate(maxDate);
    QCOMPARE(m_window->dateBar()->rangeButton()->text(), text);
}

void MainWindowTests::shiftDateRange_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDateTime>("expectedMin");
    QTest::addColumn<QDateTime>("expectedMax");
    QTest::addColumn<QString>("text");
    const QDateTime march5 = test::wallClock(kZone, 2024, 3, 5, 10);
    QTest::newRow("back over the leap day")
        << march5 << QDate(2024, 3, 1) << QDate(2024, 3, 7) << "DayBackButton" << test::wallClock(kZone, 2024, 2, 29)
        << test::wallClock(kZone, 2024, 3, 7).addMSecs(-1) << " 2024-02-29 - 2024-03-06 ";
    QTest::newRow("forward from yesterday")
        << march5 << QDate(2024, 3, 4) << QDate(2024, 3, 4) << "DayForwardButton" << test::wallClock(kZone, 2024, 3, 5)
        << test::wallClock(kZone, 2024, 3, 6).addMSecs(-1) << " 2024-03-05 ";
    // 31 March has 23 hours in Berlin: its end is 1 ms before 1 April's midnight in summer time.
    QTest::newRow("back onto the short day")
        << test::wallClock(kZone, 2024, 4, 1, 10) << QDate(2024, 4, 1) << QDate(2024, 4, 1) << "DayBackButton"
        << QDateTime(QDate(2024, 3, 30), QTime(23, 0), Qt::UTC)
        << QDateTime(QDate(2024, 3, 31), QTime(21, 59, 59, 999), Qt::UTC) << " 2024-03-31 ";
}

void MainWindowTests::shiftDateRange()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);
    QFETCH(QString, button);
    QFETCH(QDateTime, expectedMin);
    QFETCH(QDateTime, expectedMax);
    QFETCH(QString, text);
    showWindow(now);
    m_fixture->state.setMinSelectedDate(dayWindowOfDate(firstDay)->start);
    m_fixture->state.setMaxSelectedDate(dayWindowOfDate(lastDay)->end);
    int rangeChanges = 0;
    connect(&m_fixture->state, &ContentViewState::minSelectedDateChanged, this, [&] { ++rangeChanges; });
    connect(&m_fixture->state, &ContentViewState::maxSelectedDateChanged, this, [&] { ++rangeChanges; });

    auto* pressed = m_window->findChild<QToolButton*>(button);
    QVERIFY(pressed);
    QVERIFY(pressed->isEnabled());
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(m_fixture->state.minSelectedDate(), expectedMin);
    QCOMPARE(m_fixture->state.maxSelectedDate(), expectedMax);
    QCOMPARE(rangeChanges, 2);
    QCOMPARE(m_window->dateBar()->rangeButton()->text(), text);
}

void MainWindowTests::dayForwardStopsAtToday()
{
    auto* forward = m_window->findChild<QToolButton*>(QStringLiteral("DayForwardButton"));
    auto* back = m_window->findChild<QToolButton*>(QStringLiteral("DayBackButton"));
    QVERIFY(forward && back);
    QCOMPARE(m_window->dateBar()->rangeButton()->text(), QStringLiteral(" 2024-03-05 "));
    QVERIFY(!forward->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(m_window->dateBar()->rangeButton()->text(), QStringLiteral(" 2024-03-03 "));
    QVERIFY(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    QVERIFY(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    QCOMPARE(m_window->dateBar()->rangeButton()->text(), QStringLiteral(" 2024-03-05 "));
    QVERIFY(!forward->isEnabled());
    QCOMPARE(m_fixture->state.maxSelectedDate(), dayWindow(m_fixture->clock.now())->end);
}

void MainWindowTests::pauseAndResume()
{
    QToolButton* capture = m_window->dateBar()->captureButton();
    const QImage pause = symbolImage(symbolIcon(QStringLiteral("pause.circle"), DateBar::captureColor()));
    const QImage record = symbolImage(symbolIcon(QStringLiteral("record.circle"), DateBar::captureColor()));
    QVERIFY(pause != record);
    QVERIFY(m_fixture->controller->captureTimer());
    QCOMPARE(symbolImage(capture->icon()), pause);

    QTest::mouseClick(capture, Qt::LeftButton);
    QVERIFY(!m_fixture->controller->captureTimer());
    QCOMPARE(symbolImage(capture->icon()), record);
    // The symbol is drawn in red.
    const QColor centre = symbolImage(capture->icon()).pixelColor(9, 9);
    QVERIFY(centre.alpha() > 200 && centre.red() > 2 * centre.green() && centre.red() > 2 * centre.blue());

    QTest::mouseClick(capture, Qt::LeftButton);
    QVERIFY(m_fixture->controller->captureTimer());
    QCOMPARE(symbolImage(capture->icon()), pause);
}

// Only the two day buttons carry identifiers; the new-project button is there, enabled.
void MainWindowTests::toolbarIdentifiers()
{
    DateBar* bar = m_window->dateBar();
    QCOMPARE(bar->dayBackButton()->objectName(), QStringLiteral("DayBackButton"));
    QCOMPARE(bar->dayForwardButton()->objectName(), QStringLiteral("DayForwardButton"));
    for (QToolButton* button : {bar->captureButton(), bar->rangeButton(), bar->refreshButton()}) {
        QVERIFY(button->objectName().isEmpty());
        QVERIFY(button->isEnabled());
        QVERIFY(button->toolTip().isEmpty());
    }
    QToolButton* newProject = m_window->newProjectButton();
    QVERIFY(newProject->isVisible());
    QVERIFY(newProject->isEnabled());
    QVERIFY(newProject->objectName().isEmpty());
    QVERIFY(!newProject->icon().isNull());
}

void MainWindowTests::refreshTogglesForceUpdate()
{
    const bool before = m_fixture->state.forceUpdate();
    int toggles = 0;
    connect(&m_fixture->state, &ContentViewState::forceUpdateChanged, this, [&] { ++toggles; });
    QTest::mouseClick(m_window->dateBar()->refreshButton(), Qt::LeftButton);
    QCOMPARE(m_fixture->state.forceUpdate(), !before);
    QTest::mouseClick(m_window->dateBar()->refreshButton(), Qt::LeftButton);
    QCOMPARE(m_fixture->state.forceUpdate(), before);
    QCOMPARE(toggles, 2);
}

void MainWindowTests::searchFieldWritesSearchText()
{
    QLineEdit* search = m_window->searchField();
    QVERIFY(search->placeholderText().isEmpty());
    QTest::keyClicks(search, QStringLiteral("mail"));
    QCOMPARE(m_fixture->state.searchText(), QStringLiteral("mail"));
    clickSection(QStringLiteral("TagsMenu"));
    QCOMPARE(m_fixture->state.searchText(), QStringLiteral("mail"));
    m_fixture->state.setSearchText(QString());
    QVERIFY(search->text().isEmpty());
}

void MainWindowTests::productivityViewWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expected");
    QTest::newRow("1201") << 1201 << 450;
    QTest::newRow("250") << 250 << -25;
    QTest::newRow("299 truncates toward zero") << 299 << 0;
    QTest::newRow("301") << 301 << 0;
}

void MainWindowTests::productivityViewWidth()
{
    QFETCH(int, width);
    QFETCH(int, expected);
    QCOMPARE(MainWindow::productivityViewWidthFor(width), expected);
    // The shown window hands its own width on, and follows its resizing.
    QCOMPARE(m_fixture->state.productivityViewWidth(), MainWindow::productivityViewWidthFor(m_window->width()));
    m_window->resize(1401, m_window->height());
    QCOMPARE(m_window->width(), 1401);
    QCOMPARE(m_fixture->state.productivityViewWidth(), 550);
}

// The range button opens a "Date" tool window placed from the pointer; each press opens
// another one, and the main window keeps the newer.
void MainWindowTests::datePickerWindow()
{
    QCursor::setPos(800, 400);
    QTest::mouseClick(m_window->dateBar()->rangeButton(), Qt::LeftButton);
    QPointer<FloatingWindow> first = m_window->datePickerWindow();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Date"));
    QCOMPARE(first->geometry(), QRect(620, 400, 360, 220));
    const Qt::WindowFlags flags = first->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(flags & Qt::WindowStaysOnTopHint);

    QCursor::setPos(300, 500);
    QTest::mouseClick(m_window->dateBar()->rangeButton(), Qt::LeftButton);
    QPointer<FloatingWindow> second = m_window->datePickerWindow();
    QVERIFY(second && second != first);
    QCOMPARE(second->geometry().topLeft(), QPoint(120, 500));
    QVERIFY(first->isVisible());
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(second.isNull());
    QVERIFY(!m_window->datePickerWindow());
    first->close();
}

void MainWindowTests::reopenedAsItWas_data()
{
    QTest::addColumn<bool>("isMaximized");
    QTest::addColumn<bool>("isClosed");
    QTest::newRow("maximized, minimized") << true << false;
    QTest::newRow("maximized, closed") << true << true;
    QTest::newRow("moved and resized, closed") << false << true;
}

void MainWindowTests::reopenedAsItWas()
{
    QFETCH(bool, isMaximized);
    QFETCH(bool, isClosed);
    const QRect normal(137, 91, 1000, 700);
    m_window->setGeometry(normal);
    if (isMaximized)
        m_window->showMaximized();
    const QRect shown = m_window->geometry();
    if (isClosed)
        m_window->close();
    else
        m_window->showMinimized();

    bringToFront(m_window.get());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMinimized());
    QCOMPARE(m_window->isMaximized(), isMaximized);
    QCOMPARE(m_window->geometry(), shown);
    m_window->showNormal();
    QCOMPARE(m_window->geometry(), normal);
}

} // namespace

int runMainWindowTests(int argc, char** argv)
{
    MainWindowTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_mainwindow.moc"
