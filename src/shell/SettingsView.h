#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLineEdit;

namespace vemo {

class ApplicationSettings;
class LoginItem;

// The settings window's content: the tab "General" with the capture engine's four durations
// as number fields and the "Launch at login" switch. The fields are read from the settings
// once, when the view is made; every edit of a field stores its number at once when the
// whole text is one, and the field's text is never rewritten.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(QWidget* parent = nullptr);
    // With the settings and login item to use (not owned), for tests.
    SettingsView(ApplicationSettings& settings, LoginItem& loginItem, QWidget* parent = nullptr);

    void saveTimerInterval(const QString& text);
    void saveMaximumGapLength(const QString& text);
    void saveMinimumDurationToRecord(const QString& text);
    void saveMinimumDurationToDisplay(const QString& text);
    // Registers or unregisters the login item; the stored flag follows only a success, and
    // after a failure the switch shows the stored state again.
    void updateLaunchAtLogin(bool isOn);

    // A field's text as a number: the whole text in the C locale, finite. Empty text and text
    // that begins with white space convert to nothing.
    static std::optional<double> parseSeconds(const QString& text);
    // The shortest decimal text of `seconds` that reads back as the same number, with ".0"
    // after a whole number (1 shows as "1.0").
    static QString secondsText(double seconds);

private:
    QWidget* labeledRow(const QString& label, QWidget* control, int paddingBelow);
    QWidget* secondsField(QLineEdit*& field, const QString& objectName, double seconds);

    ApplicationSettings& m_settings;
    LoginItem& m_loginItem;
    QLineEdit* m_timerInterval = nullptr;
    QLineEdit* m_maximumGapLength = nullptr;
    QLineEdit* m_minimumDurationToRecord = nullptr;
    QLineEdit* m_minimumDurationToDisplay = nullptr;
    QCheckBox* m_isLaunchAtLogin = nullptr;
};

} // namespace vemo
