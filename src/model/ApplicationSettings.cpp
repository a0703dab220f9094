#include "model/ApplicationSettings.h"

#include "model/Clock.h"
#include "model/PrivateFiles.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace vemo {

namespace {
const char* const kTimerInterval = "timerInterval";
const char* const kMaximumGapLength = "maximumGapLength";
const char* const kMinimumDurationToRecord = "minimumDurationToRecord";
const char* const kMinimumDurationToDisplay = "minimumDurationToDisplay";
const char* const kIsDetailUnified = "isDetailUnified";
const char* const kIsCompactColumns = "isCompactColumns";
const char* const kIsLaunchAtLogin = "isLaunchAtLogin";
const char* const kSavedProjectTree = "savedProjectTree";
constexpr qint64 kSyncInterval = 1000; // milliseconds
} // namespace

ApplicationSettings& ApplicationSettings::shared()
{
    static ApplicationSettings settings;
    return settings;
}

ApplicationSettings::ApplicationSettings()
    // The native format is the INI text under $XDG_CONFIG_HOME/Vemo/Vemo.conf (IniFormat
    // would name the file Vemo.ini).
    : m_owned(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vemo"),
                                          QStringLiteral("Vemo"))),
      m_settings(m_owned.get())
{
}

ApplicationSettings::ApplicationSettings(QSettings* settings) : m_settings(settings) {}

QVariant ApplicationSettings::current(const char* key) const
{
    // QSettings keeps what it has read in memory and re-reads the file only on sync(); without
    // it a change written by another process would never be seen while the program runs. Each
    // sync asks the file system about every file QSettings may read, so it runs at most once
    // a second (and again whenever the clock went back).
    const qint64 now = currentMoment().toMSecsSinceEpoch();
    if (!m_syncedAt || now < *m_syncedAt || now - *m_syncedAt >= kSyncInterval) {
        m_settings->sync();
        m_syncedAt = now;
    }
    return m_settings->value(QLatin1String(key));
}

double ApplicationSettings::number(const char* key) const
{
    const QVariant value = current(key);
    if (!value.isValid())
        return 0;
    double result = 0;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: result = value.toDouble(&ok); break;
    case QMetaType::QString:
        // The settings file holds text; it is read in the C locale whatever the user's locale.
        result = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        break;
    default: break;
    }
    return ok && std::isfinite(result) ? result : 0;
}

void ApplicationSettings::write(const char* key, const QVariant& value)
{
    // QSettings would make a missing folder and file with the process's umask; a file that
    // exists keeps its mode when QSettings replaces it.
    const QString path = m_settings->fileName();
    if (makePrivateFolders(QFileInfo(path).absolutePath()))
        makePrivateFile(path);
    m_settings->setValue(QLatin1String(key), value);
}

void ApplicationSettings::setDuration(const char* key, double seconds)
{
    const double stored = std::isfinite(seconds) && seconds >= 1 ? seconds : 1;
    write(key, QLocale::c().toString(stored, 'g', QLocale::FloatingPointShortest));
}

bool ApplicationSettings::flag(const char* key) const { return current(key).toBool(); }

double ApplicationSettings::timerInterval() const
{
    // The setter's lower bound holds also for a hand-edited file: the capture timer and the
    // merge of samples must agree on one interval.
    const double value = number(kTimerInterval);
    return value < 1 ? 1 : value;
}

double ApplicationSettings::maximumGapLength() const
{
    const double value = number(kMaximumGapLength);
    return value == 0 ? 60 : value;
}

double ApplicationSettings::minimumDurationToRecord() const
{
    const double value = number(kMinimumDurationToRecord);
    return value == 0 ? 1 : value;
}

double ApplicationSettings::minimumDurationToDisplay() const
{
    const double value = number(kMinimumDurationToDisplay);
    return value < 1 ? 1 : value;
}

void ApplicationSettings::setTimerInterval(double seconds) { setDuration(kTimerInterval, seconds); }
void ApplicationSettings::setMaximumGapLength(double seconds) { setDuration(kMaximumGapLength, seconds); }
void ApplicationSettings::setMinimumDurationToRecord(double seconds) { setDuration(kMinimumDurationToRecord, seconds); }
void ApplicationSettings::setMinimumDurationToDisplay(double seconds)
{
    setDuration(kMinimumDurationToDisplay, seconds);
}

bool ApplicationSettings::isDetailUnified() const { return flag(kIsDetailUnified); }
void ApplicationSettings::setIsDetailUnified(bool value) { write(kIsDetailUnified, value); }
bool ApplicationSettings::isCompactColumns() const { return flag(kIsCompactColumns); }
void ApplicationSettings::setIsCompactColumns(bool value) { write(kIsCompactColumns, value); }
bool ApplicationSettings::isLaunchAtLogin() const { return flag(kIsLaunchAtLogin); }
void ApplicationSettings::setIsLaunchAtLogin(bool value) { write(kIsLaunchAtLogin, value); }

std::optional<QByteArray> ApplicationSettings::savedProjectTree() const
{
    const QVariant value = current(kSavedProjectTree);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void ApplicationSettings::setSavedProjectTree(const QByteArray& json) { write(kSavedProjectTree, json); }

} // namespace vemo
