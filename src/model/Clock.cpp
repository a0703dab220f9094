#include "model/Clock.h"

#include <unicode/ucal.h>

#include <vector>

namespace vemo {

namespace {
const SystemClock& systemClock()
{
    static const SystemClock clock;
    return clock;
}
const Clock* g_clock = nullptr;
} // namespace

const Clock& Clock::current() { return g_clock ? *g_clock : systemClock(); }

void Clock::install(const Clock* clock) { g_clock = clock; }

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

QString SystemClock::timeZoneId() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> buffer(128);
    const int32_t length = ucal_getDefaultTimeZone(buffer.data(), int32_t(buffer.size()), &status);
    if (U_FAILURE(status) || length <= 0)
        return QStringLiteral("UTC");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

ManualClock::ManualClock(QDateTime start, QString timeZoneId)
    : m_now(start.toUTC()),
      m_timeZoneId(std::move(timeZoneId))
{
}

} // namespace vemo
