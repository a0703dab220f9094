#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace vemo {

// The calendar day that holds a moment, in the user's time zone: from its 00:00:00 (a
// skipped wall-clock time gives the next existing moment) up to 1 ms before the next day's
// start, both ends included. Every moment lies in exactly one day window.
struct DayWindow {
    QDateTime start;
    QDateTime end;
    bool contains(const QDateTime& moment) const { return moment >= start && moment <= end; }
};

// The day window of `moment` in the clock's time zone (or `timeZoneId` when given); nothing
// when the calendar cannot resolve a bound.
std::optional<DayWindow> dayWindow(const QDateTime& moment, const QString& timeZoneId = {});
// The day window of a calendar date.
std::optional<DayWindow> dayWindowOfDate(const QDate& date, const QString& timeZoneId = {});
// The calendar date of `moment` in the user's time zone.
QDate calendarDate(const QDateTime& moment, const QString& timeZoneId = {});
// The moment of `date` at the given wall-clock time in the user's time zone (skipped times
// give the next existing moment, repeated ones their first occurrence).
std::optional<QDateTime> wallClockMoment(const QDate& date, int hour, int minute, int second,
                                         const QString& timeZoneId = {});

// One calendar of the user's time zone (or `timeZoneId`), kept for many questions in a row:
// opening a calendar costs far more than asking it.
class ZoneCalendar {
public:
    explicit ZoneCalendar(const QString& timeZoneId = {});
    ~ZoneCalendar();
    bool isValid() const { return m_calendar != nullptr; }
    // The wall-clock hour (0 to 23) of `moment`; -1 when the calendar cannot tell.
    int hour(const QDateTime& moment) const;
    QDate date(const QDateTime& moment) const;
    // As wallClockMoment; hour 24 is the next day's 00:00:00.
    std::optional<QDateTime> moment(const QDate& date, int hour, int minute, int second) const;
    // As dayWindow and dayWindowOfDate.
    std::optional<DayWindow> dayWindow(const QDateTime& moment) const;
    std::optional<DayWindow> dayWindowOfDate(const QDate& date) const;

private:
    struct Closer {
        void operator()(void* calendar) const;
    };
    std::unique_ptr<void, Closer> m_calendar;
};

} // namespace vemo
