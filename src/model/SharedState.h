#pragma once

#include <QObject>
#include <QStringList>

namespace vemo {

// Process-wide observable state: whether the application is in the background.
class ApplicationState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBackground READ isBackground WRITE setIsBackground NOTIFY isBackgroundChanged)

public:
    static ApplicationState& shared();
    bool isBackground() const { return m_isBackground; }
    void setIsBackground(bool value);

signals:
    void isBackgroundChanged(bool value);

private:
    bool m_isBackground = false;
};

// Today's productivity in percent, shown by the tray item; 100 until first computed.
class Productivity final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit Productivity(QObject* parent = nullptr) : QObject(parent) {}
    int value() const { return m_value; }
    void setValue(int value);

signals:
    void valueChanged(int value);

private:
    int m_value = 100;
};

// The bundle identifiers of the installed applications; empty until the start-up scan.
// Main thread only.
QStringList& installedAppBundleIds();

} // namespace vemo
