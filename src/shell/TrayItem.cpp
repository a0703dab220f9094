#include "shell/TrayItem.h"

#include "model/SharedState.h"
#include "shell/CheckForUpdates.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace vemo {

QIcon makeTrayIcon(const QString& label)
{
    constexpr int side = 64;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40, 220));
    painter.drawRoundedRect(QRectF(0, 8, side, side - 16), 10, 10);
    QFont font;
    font.setBold(true);
    // The largest size at which the whole label fits the width.
    for (int pixels = 30; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(label) <= side - 6)
            break;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, label);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

QString TrayItem::labelText(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

TrayItem::TrayItem(Productivity& productivity, Updater& updater, const ShellCommands& commands, QObject* parent)
    : QObject(parent)
{
    m_menu.setObjectName(QStringLiteral("TrayMenu"));
    const auto add = [this](const char* text, const char* name, const std::function<void()>& command) {
        QAction* action = m_menu.addAction(tr(text));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [command] {
            if (command)
                command();
        });
    };
    add("Open Window", "OpenWindowMenuItem", commands.reopenMainWindow);
    m_menu.addSeparator();
    add("Getting Started", "GettingStartedMenuItem", commands.openGettingStarted);
    add("Settings...", "SettingsMenuItem", commands.openSettings);
    m_menu.addAction(makeCheckForUpdatesItem(updater, &m_menu));
    m_menu.addSeparator();
    add("Quit Vemo", "QuitMenuItem", commands.quit);

    update(productivity.value());
    connect(&productivity, &Productivity::valueChanged, this, &TrayItem::update);
}

TrayItem::~TrayItem() = default;

void TrayItem::show()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_trayIcon) {
        m_trayIcon = std::make_unique<QSystemTrayIcon>(m_icon);
        m_trayIcon->setToolTip(toolTip());
        m_trayIcon->setContextMenu(&m_menu);
        // A left click opens the same menu: the item has no other action.
        connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                m_menu.popup(QCursor::pos());
        });
    }
    m_trayIcon->show();
}

void TrayItem::update(int value)
{
    const QString label = labelText(value);
    if (label == m_label)
        return;
    m_label = label;
    m_icon = makeTrayIcon(label);
    if (m_trayIcon) {
        m_trayIcon->setIcon(m_icon);
        m_trayIcon->setToolTip(toolTip());
    }
    emit labelChanged(m_label);
}

QString TrayItem::toolTip() const
{
    return m_saveProblem.isEmpty() ? m_label : m_label + u'\n' + m_saveProblem;
}

void TrayItem::setSaveProblem(const QString& text)
{
    m_saveProblem = text;
    if (m_trayIcon)
        m_trayIcon->setToolTip(toolTip());
}

} // namespace vemo
