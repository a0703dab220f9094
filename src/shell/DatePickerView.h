#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QPushButton;

namespace vemo {

class ContentViewState;

// The date-range window's content: a "Select from" and a "Select to" month calendar side by
// side, neither allowing a day after today (such days are drawn as disabled), and "Close",
// which writes the picked days back into the main window's range as whole days and then runs
// the close action. Picking days changes nothing outside the view; closing the window any
// other way keeps the range.
class DatePickerView final : public QWidget {
    Q_OBJECT

public:
    // `minDate` and `maxDate` are the moments the calendars show at first; once the view is
    // shown, they take the state's range (after the current event, as loadSelection).
    DatePickerView(const QDateTime& minDate, const QDateTime& maxDate, ContentViewState& state,
                   std::function<void()> closeAction, QWidget* parent = nullptr);

    // The picked days, in the user's time zone.
    QDate minDate() const { return m_minDate; }
    void setMinDate(const QDate& date);
    QDate maxDate() const { return m_maxDate; }
    void setMaxDate(const QDate& date);

    // Copies the state's range into the two calendars.
    void loadSelection();
    // "Close": the range becomes the start of the from-day to the end of the to-day (the
    // last millisecond before the next day), then the close action runs.
    void close();

    QCalendarWidget* fromCalendar() const { return m_fromCalendar; }
    QCalendarWidget* toCalendar() const { return m_toCalendar; }
    QPushButton* closeButton() const { return m_closeButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void keepMaxNotBeforeMin();
    void keepMinNotAfterMax();
    void limitToToday();

    ContentViewState& m_state;
    std::function<void()> m_closeAction;
    QDate m_minDate;
    QDate m_maxDate;
    QCalendarWidget* m_fromCalendar;
    QCalendarWidget* m_toCalendar;
    QPushButton* m_closeButton;
    bool m_isSelectionLoaded = false;
};

// The look of every date picker of the program: no frame, no background colour of its own
// (the window shows through), no focus rectangle.
void applyDatePickerAppearance(QCalendarWidget& calendar);

} // namespace vemo
