#include "UiTests.h"
#include "UiTestSupport.h"

#include "shell/DateBar.h"
#include "shell/DatePickerView.h"
#include "widgets/FloatingWindow.h"
#include "shell/MainWindow.h"
#include "model/DayWindow.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vemo;

namespace {

const QString kZone = QStringLiteral("Europe/Berlin");
const QDate kToday(2024, 4, 2);

class DatePickerTests final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheRangeAfterOpening();
    void clamps_data();
    void clamps();
    void closeWritesWholeDays_data();
    void closeWritesWholeDays();
    void titleBarCloseKeepsTheRange();
    void keysDoNotClose();
    void appearance();
    void daysAfterTodayLookDisabled();
    void monthNameKeepsClearOfTheArrow_data();
    void monthNameKeepsClearOfTheArrow();

private:
    void setRange(const QDate& first, const QDate& last);
    DatePickerView* openPicker();

    std::unique_ptr<test::ShellFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
};

void DatePickerTests::init()
{
    m_fixture = std::make_unique<test::ShellFixture>(test::wallClock(kZone, 2024, 4, 2, 10), kZone);
    m_window = std::make_unique<MainWindow>(m_fixture->state, *m_fixture->controller, m_fixture->treeModel);
    m_window->show();
}

void DatePickerTests::cleanup()
{
    if (FloatingWindow* window = m_window->datePickerWindow())
        delete window;
    m_window.reset();
    m_fixture.reset();
}

void DatePickerTests::setRange(const QDate& first, const QDate& last)
{
    m_fixture->state.setMinSelectedDate(dayWindowOfDate(first)->start);
    m_fixture->state.setMaxSelectedDate(dayWindowOfDate(last)->end);
}

// Opens the window from the date bar and lets the deferred copy of the range run.
DatePickerView* DatePickerTests::openPicker()
{
    QTest::mouseClick(m_window->dateBar()->rangeButton(), Qt::LeftButton);
    FloatingWindow* window = m_window->datePickerWindow();
    if (!window)
        return nullptr;
    QCoreApplication::processEvents();
    return qobject_cast<DatePickerView*>(window->content());
}

void DatePickerTests::showsTheRangeAfterOpening()
{
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 3));
    const QDateTime now = m_fixture->clock.now();
    DatePickerView view(now, now, m_fixture->state, {});
    QCOMPARE(view.fromCalendar()->selectedDate(), kToday);
    QCOMPARE(view.toCalendar()->selectedDate(), kToday);
    view.show();
    QCOMPARE(view.fromCalendar()->selectedDate(), kToday);
    QCoreApplication::processEvents();
    QCOMPARE(view.minDate(), QDate(2024, 3, 1));
    QCOMPARE(view.maxDate(), QDate(2024, 3, 3));
    QCOMPARE(view.fromCalendar()->selectedDate(), QDate(2024, 3, 1));
    QCOMPARE(view.toCalendar()->selectedDate(), QDate(2024, 3, 3));
    QCOMPARE(view.fromCalendar()->maximumDate(), kToday);
    QCOMPARE(view.toCalendar()->maximumDate(), kToday);
    QCOMPARE(view.size(), QSize(360, 220));
}

void DatePickerTests::clamps_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<bool>("isFromPicked");
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<QDate>("expectedFrom");
    QTest::addColumn<QDate>("expectedTo");
    QTest::newRow("from after to moves to") << QDate(2024, 3, 1) << QDate(2024, 3, 1) << true << QDate(2024, 3, 3)
                                            << QDate(2024, 3, 3) << QDate(2024, 3, 3);
    QTest::newRow("to before from moves from") << QDate(2024, 3, 3) << QDate(2024, 3, 4) << false << QDate(2024, 3, 1)
                                               << QDate(2024, 3, 1) << QDate(2024, 3, 1);
    QTest::newRow("from inside the range") << QDate(2024, 3, 1) << QDate(2024, 3, 10) << true << QDate(2024, 3, 5)
                                           << QDate(2024, 3, 5) << QDate(2024, 3, 10);
    QTest::newRow("to after today") << QDate(2024, 3, 1) << QDate(2024, 3, 3) << false << QDate(2024, 4, 9)
                                    << QDate(2024, 3, 1) << kToday;
    QTest::newRow("from after today") << QDate(2024, 3, 1) << QDate(2024, 3, 3) << true << QDate(2024, 4, 9)
                                      << kToday << kToday;
}

// Picking keeps the range in order and never after today, and changes nothing outside.
void DatePickerTests::clamps()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(bool, isFromPicked);
    QFETCH(QDate, picked);
    QFETCH(QDate, expectedFrom);
    QFETCH(QDate, expectedTo);
    setRange(first, last);
    const QDateTime minBefore = m_fixture->state.minSelectedDate();
    const QDateTime maxBefore = m_fixture->state.maxSelectedDate();
    DatePickerView* view = openPicker();
    QVERIFY(view);
    QCOMPARE(view->minDate(), first);
    QCOMPARE(view->maxDate(), last);

    (isFromPicked ? view->fromCalendar() : view->toCalendar())->setSelectedDate(picked);
    QCOMPARE(view->minDate(), expectedFrom);
    QCOMPARE(view->maxDate(), expectedTo);
    QCOMPARE(view->fromCalendar()->selectedDate(), expectedFrom);
    QCOMPARE(view->toCalendar()->selectedDate(), expectedTo);
    QCOMPARE(m_fixture->state.minSelectedDate(), minBefore);
    QCOMPARE(m_fixture->state.maxSelectedDate(), maxBefore);
}

void DatePickerTests::closeWritesWholeDays_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDateTime>("expectedMin");
    QTest::addColumn<QDateTime>("expectedMax");
    QTest::addColumn<QString>("text");
    QTest::newRow("one day") << QDate(2024, 3, 4) << QDate(2024, 3, 4)
                             << QDateTime(QDate(2024, 3, 3), QTime(23, 0), Qt::UTC)
                             << QDateTime(QDate(2024, 3, 4), QTime(22, 59, 59, 999), Qt::UTC) << " 2024-03-04 ";
    // 31 March is 23 hours long in Berlin.
    QTest::newRow("over the short day") << QDate(2024, 3, 30) << QDate(2024, 3, 31)
                                        << QDateTime(QDate(2024, 3, 29), QTime(23, 0), Qt::UTC)
                                        << QDateTime(QDate(2024, 3, 31), QTime(21, 59, 59, 999), Qt::UTC)
                                        << " 2024-03-30 - 2024-03-31 ";
}

// "Close" sets the range from the start of the from-day to the last millisecond of the
// to-day, as two changes, and closes the window.
void DatePickerTests::closeWritesWholeDays()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDateTime, expectedMin);
    QFETCH(QDateTime, expectedMax);
    QFETCH(QString, text);
    DatePickerView* view = openPicker();
    QVERIFY(view);
    QPointer<FloatingWindow> window = m_window->datePickerWindow();
    view->fromCalendar()->setSelectedDate(from);
    view->toCalendar()->setSelectedDate(to);
    int rangeChanges = 0;
    connect(&m_fixture->state, &ContentViewState::minSelectedDateChanged, this, [&] { ++rangeChanges; });
    connect(&m_fixture->state, &ContentViewState::maxSelectedDateChanged, this, [&] { ++rangeChanges; });

    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    QCOMPARE(m_fixture->state.minSelectedDate(), expectedMin);
    QCOMPARE(m_fixture->state.maxSelectedDate(), expectedMax);
    QCOMPARE(rangeChanges, 2);
    QCOMPARE(m_window->dateBar()->rangeButton()->text(), text);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

void DatePickerTests::titleBarCloseKeepsTheRange()
{
    setRange(QDate(2024, 3, 1), QDate(2024, 3, 3));
    const QDateTime minBefore = m_fixture->state.minSelectedDate();
    const QDateTime maxBefore = m_fixture->state.maxSelectedDate();
    DatePickerView* view = openPicker();
    QVERIFY(view);
    QPointer<FloatingWindow> window = m_window->datePickerWindow();
    view->fromCalendar()->setSelectedDate(QDate(2024, 2, 10));
    view->toCalendar()->setSelectedDate(QDate(2024, 2, 12));

    // The window system's close button asks the window to close, as close() does.
    QVERIFY(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(m_fixture->state.minSelectedDate(), minBefore);
    QCOMPARE(m_fixture->state.maxSelectedDate(), maxBefore);
}

void DatePickerTests::keysDoNotClose()
{
    const QDateTime minBefore = m_fixture->state.minSelectedDate();
    DatePickerView* view = openPicker();
    QVERIFY(view);
    QPointer<FloatingWindow> window = m_window->datePickerWindow();
    view->fromCalendar()->setSelectedDate(QDate(2024, 3, 20));
    for (QWidget* target : {static_cast<QWidget*>(window.data()), static_cast<QWidget*>(view->fromCalendar()),
                            static_cast<QWidget*>(view->closeButton())}) {
        QTest::keyClick(target, Qt::Key_Escape);
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window && window->isVisible());
    QCOMPARE(m_fixture->state.minSelectedDate(), minBefore);
}

// The window shows through the calendar: neither the month bar nor an unselected day paints
// a background of its own.
void DatePickerTests::appearance()
{
    QWidget backdrop;
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, Qt::magenta);
    backdrop.setPalette(palette);
    backdrop.setAutoFillBackground(true);
    auto* calendar = new QCalendarWidget(&backdrop);
    calendar->setSelectedDate(QDate(2024, 3, 20));
    applyDatePickerAppearance(*calendar);
    backdrop.resize(260, 220);
    calendar->resize(260, 220);
    backdrop.show();
    const QImage image = backdrop.grab().toImage();

    auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(bar && view);
    QCOMPARE(view->frameShape(), QFrame::NoFrame);
    const QPoint barPoint = bar->mapTo(&backdrop, QPoint(bar->width() / 2, 1));
    QCOMPARE(image.pixelColor(barPoint * image.devicePixelRatio()), QColor(Qt::magenta));
    // The corner of the cell of the 1st, which is not selected.
    const QModelIndex first = [&] {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                const QModelIndex index = view->model()->index(row, column);
                if (row > 0 && index.data().toString() == QLatin1String("1"))
                    return index;
            }
        return QModelIndex();
    }();
    QVERIFY(first.isValid());
    const QPoint cellPoint = view->viewport()->mapTo(&backdrop, view->visualRect(first).topLeft() + QPoint(1, 1));
    QCOMPARE(image.pixelColor(cellPoint * image.devicePixelRatio()), QColor(Qt::magenta));
}

// Today is 2 April 2024: the 3rd and later cannot be picked, and look so.
void DatePickerTests::daysAfterTodayLookDisabled()
{
    DatePickerView* view = openPicker();
    QVERIFY(view);
    for (QCalendarWidget* calendar : {view->fromCalendar(), view->toCalendar()}) {
        calendar->setCurrentPage(2024, 4);
        const QColor disabled = calendar->palette().color(QPalette::Disabled, QPalette::Text);
        const QAbstractItemModel* model =
            calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))->model();
        // The page's cells in order: the end of March, April from its 1st, then May from its 1st.
        int firsts = 0;
        int checked = 0;
        for (int row = 1; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const int day = index.data().toInt();
                if (day == 1)
                    ++firsts;
                if (firsts != 1)
                    continue;
                const QColor shown = index.data(Qt::ForegroundRole).value<QBrush>().color();
                QVERIFY2((shown == disabled) == (day > 2), qPrintable(QString::number(day)));
                ++checked;
            }
        }
        QCOMPARE(checked, 30);
    }
}

void DatePickerTests::monthNameKeepsClearOfTheArrow_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::newRow("December") << 2023 << 12;
    QTest::newRow("September") << 2023 << 9;
    QTest::newRow("May") << 2023 << 5;
}

// The month button draws its menu arrow in its bottom-right corner, the name centred; the
// year follows it.
void DatePickerTests::monthNameKeepsClearOfTheArrow()
{
    QFETCH(int, year);
    QFETCH(int, month);
    DatePickerView* view = openPicker();
    QVERIFY(view);
    for (QCalendarWidget* calendar : {view->fromCalendar(), view->toCalendar()}) {
        calendar->setCurrentPage(year, month);
        auto* button = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(button);
        QCoreApplication::processEvents();
        QCOMPARE(button->text(), QLocale().standaloneMonthName(month));
        const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
        // The arrow begins the indicator's width less 4 points before the right edge.
        const int besideName = (button->width() - button->fontMetrics().horizontalAdvance(button->text())) / 2;
        QVERIFY2(besideName > arrow - 4, qPrintable(QStringLiteral("%1 <= %2 - 4").arg(besideName).arg(arrow)));
        // The whole bar fits the calendar: no button lies over its neighbour.
        int left = 0;
        for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_monthbutton", "qt_calendar_yearbutton",
                                 "qt_calendar_nextmonth"}) {
            const QRect area = calendar->findChild<QToolButton*>(QLatin1String(name))->geometry();
            QVERIFY2(area.left() >= left, name);
            left = area.right() + 1;
        }
        QVERIFY(left <= calendar->width());
    }
}

} // namespace

int runDatePickerTests(int argc, char** argv)
{
    DatePickerTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_datepicker.moc"
