#pragma once

#include <QDateTime>
#include <QString>

namespace vemo {

// The one source of "now" and of the user's time zone. Nothing reads the system clock
// directly, so tests can set any moment and zone.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // IANA identifier of the user's current time zone (e.g. "Europe/Berlin").
    virtual QString timeZoneId() const = 0;

    // The process-wide clock; the system clock unless a test installed another one.
    static const Clock& current();
    // Installs `clock` (not owned) as the current clock; nullptr restores the system clock.
    static void install(const Clock* clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QString timeZoneId() const override;
};

// A clock that stands still until told otherwise.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                         QString timeZoneId = QStringLiteral("UTC"));
    QDateTime now() const override { return m_now; }
    QString timeZoneId() const override { return m_timeZoneId; }
    void set(const QDateTime& moment) { m_now = moment.toUTC(); }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }
    void setTimeZoneId(const QString& id) { m_timeZoneId = id; }

private:
    QDateTime m_now;
    QString m_timeZoneId;
};

// Shorthand for Clock::current().now().
inline QDateTime currentMoment() { return Clock::current().now(); }

} // namespace vemo
