#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace vemo {

class Productivity;
class Updater;

// What the menus do; the same commands serve the menu bar and the tray menu.
struct ShellCommands {
    std::function<void()> reopenMainWindow;
    std::function<void()> openGettingStarted;
    std::function<void()> openSettings;
    std::function<void()> quit;
};

// The tray item: an icon that shows today's productivity as "NN%", the same text as its
// tooltip, and the menu "Open Window", "Getting Started", "Settings...", "Check for Updates…",
// "Quit Vemo". While recording cannot be saved, the tooltip says so on a second line. Where the
// desktop has no tray, nothing shows and everything else works.
class TrayItem final : public QObject {
    Q_OBJECT

public:
    TrayItem(Productivity& productivity, Updater& updater, const ShellCommands& commands, QObject* parent = nullptr);
    ~TrayItem() override;

    // The label: the value in decimal with a percent sign right behind it.
    static QString labelText(int value);
    QString label() const { return m_label; }
    QIcon icon() const { return m_icon; }
    QMenu& menu() { return m_menu; }
    QString toolTip() const;
    // Empty: saving works.
    void setSaveProblem(const QString& text);
    // Shows the icon when the desktop has a tray.
    void show();

signals:
    void labelChanged(const QString& label);

private:
    void update(int value);

    QMenu m_menu;
    QString m_label;
    QString m_saveProblem;
    QIcon m_icon;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
};

// The tray icon's picture of a label, drawn afresh for each size asked for.
QIcon makeTrayIcon(const QString& label);

} // namespace vemo
