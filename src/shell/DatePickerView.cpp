#include "shell/DatePickerView.h"

#include "model/Clock.h"
#include "model/DayWindow.h"
#include "widgets/ContentViewState.h"
#include "widgets/LayoutConstants.h"
#include "widgets/SymbolIcons.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace vemo {

namespace {

constexpr int kCloseRowSpacing = 8;
constexpr int kCalendarSpacing = 8;

// Item views draw a focus rectangle around the current cell; a date picker draws none.
class NoFocusRectStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

QStyle* noFocusRectStyle()
{
    static QStyle* const style = new NoFocusRectStyle;
    return style;
}

QDate today() { return calendarDate(currentMoment()); }

QCalendarWidget* makeCalendar(const QString& accessibleName, const QDate& date)
{
    auto* calendar = new QCalendarWidget;
    // The label is hidden; it still names the calendar for assistive technology.
    calendar->setAccessibleName(accessibleName);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setMaximumDate(today());
    calendar->setSelectedDate(date);
    // Seven columns of two digits fit the half of the window; the default minimum does not.
    if (auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        view->horizontalHeader()->setMinimumSectionSize(0);
        view->setAccessibleName(accessibleName);
    }
    applyDatePickerAppearance(*calendar);
    return calendar;
}

} // namespace

void applyDatePickerAppearance(QCalendarWidget& calendar)
{
    calendar.setAutoFillBackground(false);
    QPalette palette = calendar.palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::AlternateBase, Qt::transparent);
    calendar.setPalette(palette);
    if (auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        view->setFrameShape(QFrame::NoFrame);
        view->viewport()->setAutoFillBackground(false);
        view->setStyle(noFocusRectStyle());
    }
    // The month bar is drawn on the highlight colour by default; it gets the window's look.
    if (auto* bar = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        bar->setAutoFillBackground(false);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Highlight, Qt::transparent);
        barPalette.setColor(QPalette::HighlightedText, calendar.palette().color(QPalette::WindowText));
        bar->setPalette(barPalette);
    }
    for (const auto& [name, symbol, text] :
         {std::tuple{"qt_calendar_prevmonth", "chevron.backward",
                     QT_TRANSLATE_NOOP("DatePickerView", "Previous month")},
          std::tuple{"qt_calendar_nextmonth", "chevron.forward", QT_TRANSLATE_NOOP("DatePickerView", "Next month")}}) {
        if (auto* button = calendar.findChild<QToolButton*>(QLatin1String(name))) {
            button->setIcon(symbolIcon(QLatin1String(symbol)));
            button->setAccessibleName(QCoreApplication::translate("DatePickerView", text));
            button->setFixedWidth(button->iconSize().width() + 2);
        }
    }
    // The month button draws its menu arrow in its corner, from the indicator's width less 4
    // points before its right edge: without room beside the centred name the arrow covers the
    // name's last letters. The room comes from the year and the two arrows, which need no more
    // than their text and symbol in a half-window calendar.
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    if (month && year) {
        const auto makeRoom = [month, year] {
            const int arrow = month->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, month);
            month->setFixedWidth(month->fontMetrics().horizontalAdvance(month->text()) + 2 * (arrow - 3));
            year->setFixedWidth(year->fontMetrics().horizontalAdvance(year->text()) + 6);
        };
        makeRoom();
        QObject::connect(&calendar, &QCalendarWidget::currentPageChanged, month, makeRoom);
    }
    if (auto* yearEdit = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_yearedit")))
        yearEdit->setAccessibleName(QCoreApplication::translate("DatePickerView", "Year"));
    // Weekends look like every other day.
    const QTextCharFormat weekday = calendar.weekdayTextFormat(Qt::Monday);
    calendar.setWeekdayTextFormat(Qt::Saturday, weekday);
    calendar.setWeekdayTextFormat(Qt::Sunday, weekday);
}

DatePickerView::DatePickerView(const QDateTime& minDate, const QDateTime& maxDate, ContentViewState& state,
                               std::function<void()> closeAction, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_closeAction(std::move(closeAction)),
      m_minDate(qMin(calendarDate(minDate), today())),
      m_maxDate(qMin(calendarDate(maxDate), today())),
      m_fromCalendar(makeCalendar(tr("Select from"), m_minDate)),
      m_toCalendar(makeCalendar(tr("Select to"), m_maxDate)),
      m_closeButton(new QPushButton(tr("Close")))
{
    setFixedSize(layout::datePickerWindowRect.size());

    const int calendarWidth = (layout::datePickerWindowRect.width() - kCalendarSpacing) / 2;
    m_fromCalendar->setFixedWidth(calendarWidth);
    m_toCalendar->setFixedWidth(calendarWidth);

    auto* calendars = new QHBoxLayout;
    calendars->setSpacing(kCalendarSpacing);
    calendars->addWidget(m_fromCalendar, 0, Qt::AlignVCenter);
    calendars->addWidget(m_toCalendar, 0, Qt::AlignVCenter);

    m_closeButton->setAutoDefault(false);
    auto* closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(0, kCloseRowSpacing, 0, 0);
    closeRow->addWidget(m_closeButton, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addLayout(calendars);
    layout->addLayout(closeRow);
    layout->addStretch();

    connect(m_fromCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { setMinDate(m_fromCalendar->selectedDate()); });
    connect(m_toCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { setMaxDate(m_toCalendar->selectedDate()); });
    connect(m_closeButton, &QPushButton::clicked, this, &DatePickerView::close);
}

void DatePickerView::setMinDate(const QDate& date)
{
    const QDate day = qMin(date, today());
    if (!day.isValid() || day == m_minDate)
        return;
    m_minDate = day;
    {
        const QSignalBlocker blocker(m_fromCalendar);
        m_fromCalendar->setSelectedDate(day);
    }
    keepMaxNotBeforeMin();
}

void DatePickerView::setMaxDate(const QDate& date)
{
    const QDate day = qMin(date, today());
    if (!day.isValid() || day == m_maxDate)
        return;
    m_maxDate = day;
    {
        const QSignalBlocker blocker(m_toCalendar);
        m_toCalendar->setSelectedDate(day);
    }
    keepMinNotAfterMax();
}

void DatePickerView::keepMaxNotBeforeMin()
{
    if (m_minDate > m_maxDate)
        setMaxDate(m_minDate);
}

void DatePickerView::keepMinNotAfterMax()
{
    if (m_maxDate < m_minDate)
        setMinDate(m_maxDate);
}

void DatePickerView::loadSelection()
{
    setMinDate(calendarDate(m_state.minSelectedDate()));
    setMaxDate(calendarDate(m_state.maxSelectedDate()));
}

void DatePickerView::close()
{
    if (const auto from = dayWindowOfDate(m_minDate))
        m_state.setMinSelectedDate(from->start);
    if (const auto to = dayWindowOfDate(m_maxDate))
        m_state.setMaxSelectedDate(to->end);
    if (m_closeAction)
        m_closeAction();
}

void DatePickerView::limitToToday()
{
    const QDate last = today();
    for (QCalendarWidget* calendar : {m_fromCalendar, m_toCalendar}) {
        calendar->setMaximumDate(last);
        // The calendar draws the days it does not allow like the others.
        calendar->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat disabled;
        disabled.setForeground(calendar->palette().brush(QPalette::Disabled, QPalette::Text));
        // The latest page is today's month, of at most six weeks.
        for (QDate day = last.addDays(1); day <= last.addDays(42); day = day.addDays(1))
            calendar->setDateTextFormat(day, disabled);
    }
}

void DatePickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    limitToToday();
    if (!m_isSelectionLoaded) {
        m_isSelectionLoaded = true;
        // After the current event, as the calendars first show the moment of opening.
        QTimer::singleShot(0, this, &DatePickerView::loadSelection);
    }
}

void DatePickerView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The last day that can be picked is today's, whenever the window comes back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        limitToToday();
}

} // namespace vemo
