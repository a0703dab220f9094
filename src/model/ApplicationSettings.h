#pragma once

#include <QByteArray>
#include <QSettings>

#include <memory>
#include <optional>

namespace vemo {

// The settings in the user defaults ($XDG_CONFIG_HOME/Vemo/Vemo.conf). A change made here
// counts at the next reading; one that another process wrote to the file counts within about
// a second: the file is looked at again at the first reading a second (by the current clock)
// after the last look.
// The file is private to the user (mode 0600, the folders made for it 0700).
// Numbers are read and written in the C locale; a stored value that is not a finite number
// reads as 0 and so as the default.
class ApplicationSettings {
public:
    static ApplicationSettings& shared();
    // Settings kept in `settings` (not owned), for tests.
    explicit ApplicationSettings(QSettings* settings);

    double timerInterval() const;            // 1 when below 1 or absent
    double maximumGapLength() const;         // 60 when stored 0 or absent
    double minimumDurationToRecord() const;  // 1 when stored 0 or absent
    double minimumDurationToDisplay() const; // 1 when below 1
    // The setters store 1 in place of any value below 1 or not finite.
    void setTimerInterval(double seconds);
    void setMaximumGapLength(double seconds);
    void setMinimumDurationToRecord(double seconds);
    void setMinimumDurationToDisplay(double seconds);

    bool isDetailUnified() const;
    void setIsDetailUnified(bool value);
    bool isCompactColumns() const;
    void setIsCompactColumns(bool value);
    bool isLaunchAtLogin() const;
    void setIsLaunchAtLogin(bool value);

    // The saved project tree's JSON, absent when the key is missing or holds no data.
    std::optional<QByteArray> savedProjectTree() const;
    void setSavedProjectTree(const QByteArray& json);

    QSettings& store() { return *m_settings; }

private:
    ApplicationSettings();
    QVariant current(const char* key) const;
    void write(const char* key, const QVariant& value);
    double number(const char* key) const;
    void setDuration(const char* key, double seconds);
    bool flag(const char* key) const;

    std::unique_ptr<QSettings> m_owned;
    QSettings* m_settings;
    mutable std::optional<qint64> m_syncedAt; // when the file was last looked at, ms since the epoch
};

} // namespace vemo
