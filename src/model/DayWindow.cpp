#include "model/DayWindow.h"

#include "model/Clock.h"

#include <unicode/ucal.h>

#include <memory>

namespace vemo {

namespace {

struct CalendarCloser {
    void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};
using Calendar = std::unique_ptr<UCalendar, CalendarCloser>;

Calendar openNewCalendar(const QString& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(reinterpret_cast<const UChar*>(zone.utf16()), int32_t(zone.size()),
                                    "en_US@calendar=gregorian", UCAL_GREGORIAN, &status);
    if (U_FAILURE(status))
        return nullptr;
    ucal_setAttribute(calendar, UCAL_LENIENT, 1);
    ucal_setAttribute(calendar, UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_NEXT_VALID);
    ucal_setAttribute(calendar, UCAL_REPEATED_WALL_TIME, UCAL_WALLTIME_FIRST);
    return Calendar(calendar);
}

// Opening a calendar loads its zone's rules, twenty times the cost of copying one: each
// thread keeps the last zone's calendar and hands out copies of it.
Calendar openCalendar(const QString& timeZoneId)
{
    const QString zone = timeZoneId.isEmpty() ? Clock::current().timeZoneId() : timeZoneId;
    thread_local QString keptZone;
    thread_local Calendar kept;
    if (!kept || zone != keptZone) {
        kept = openNewCalendar(zone);
        keptZone = zone;
        if (!kept)
            return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* copy = ucal_clone(kept.get(), &status);
    return U_FAILURE(status) ? nullptr : Calendar(copy);
}

std::optional<QDateTime> momentAt(UCalendar* calendar, const QDate& date, int hour, int minute, int second)
{
    UErrorCode status = U_ZERO_ERROR;
    ucal_clear(calendar);
    ucal_setDateTime(calendar, date.year(), date.month() - 1, date.day(), hour, minute, second, &status);
    ucal_set(calendar, UCAL_MILLISECOND, 0);
    const UDate millis = ucal_getMillis(calendar, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(millis), Qt::UTC);
}

QDate dateOf(UCalendar* calendar, const QDateTime& moment)
{
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar, UDate(moment.toMSecsSinceEpoch()), &status);
    const int year = ucal_get(calendar, UCAL_YEAR, &status);
    const int era = ucal_get(calendar, UCAL_ERA, &status);
    const int month = ucal_get(calendar, UCAL_MONTH, &status);
    const int day = ucal_get(calendar, UCAL_DATE, &status);
    if (U_FAILURE(status))
        return {};
    return QDate(era == 0 ? 1 - year : year, month + 1, day);
}

std::optional<DayWindow> dayWindowOf(UCalendar* calendar, const QDate& date)
{
    if (!date.isValid())
        return std::nullopt;
    const auto start = momentAt(calendar, date, 0, 0, 0);
    const auto next = momentAt(calendar, date.addDays(1), 0, 0, 0);
    if (!start || !next)
        return std::nullopt;
    return DayWindow{*start, next->addMSecs(-1)};
}

} // namespace

QDate calendarDate(const QDateTime& moment, const QString& timeZoneId)
{
    Calendar calendar = openCalendar(timeZoneId);
    return calendar ? dateOf(calendar.get(), moment) : QDate();
}

std::optional<QDateTime> wallClockMoment(const QDate& date, int hour, int minute, int second, const QString& timeZoneId)
{
    Calendar calendar = openCalendar(timeZoneId);
    if (!calendar || !date.isValid())
        return std::nullopt;
    return momentAt(calendar.get(), date, hour, minute, second);
}

std::optional<DayWindow> dayWindowOfDate(const QDate& date, const QString& timeZoneId)
{
    Calendar calendar = openCalendar(timeZoneId);
    return calendar ? dayWindowOf(calendar.get(), date) : std::nullopt;
}

ZoneCalendar::ZoneCalendar(const QString& timeZoneId) : m_calendar(openCalendar(timeZoneId).release()) {}

ZoneCalendar::~ZoneCalendar() = default;

void ZoneCalendar::Closer::operator()(void* calendar) const { ucal_close(static_cast<UCalendar*>(calendar)); }

int ZoneCalendar::hour(const QDateTime& moment) const
{
    if (!m_calendar)
        return -1;
    auto* calendar = static_cast<UCalendar*>(m_calendar.get());
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar, UDate(moment.toMSecsSinceEpoch()), &status);
    const int hour = ucal_get(calendar, UCAL_HOUR_OF_DAY, &status);
    return U_FAILURE(status) ? -1 : hour;
}

QDate ZoneCalendar::date(const QDateTime& moment) const
{
    return m_calendar ? dateOf(static_cast<UCalendar*>(m_calendar.get()), moment) : QDate();
}

std::optional<QDateTime> ZoneCalendar::moment(const QDate& date, int hour, int minute, int second) const
{
    if (!m_calendar || !date.isValid())
        return std::nullopt;
    // The lenient calendar carries hour 24 into the next day.
    return momentAt(static_cast<UCalendar*>(m_calendar.get()), date, hour, minute, second);
}

std::optional<DayWindow> ZoneCalendar::dayWindow(const QDateTime& moment) const
{
    return dayWindowOfDate(date(moment));
}

std::optional<DayWindow> ZoneCalendar::dayWindowOfDate(const QDate& date) const
{
    return m_calendar ? dayWindowOf(static_cast<UCalendar*>(m_calendar.get()), date) : std::nullopt;
}

// One calendar for the date and its bounds: opening one is most of the work.
std::optional<DayWindow> dayWindow(const QDateTime& moment, const QString& timeZoneId)
{
    Calendar calendar = openCalendar(timeZoneId);
    return calendar ? dayWindowOf(calendar.get(), dateOf(calendar.get(), moment)) : std::nullopt;
}

} // namespace vemo
