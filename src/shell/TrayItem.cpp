#include "shell/TrayItem.h"

#include "model/SharedState.h"
#include "shell/CheckForUpdates.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace vemo {

namespace {

// The label drawn for the size the tray asks for: a dark square with the label in white as
// large as the square allows. A narrow tray icon leaves a long label little width, so the
// glyphs are drawn taller than their own proportions, within reason.
void drawTrayLabel(QPainter& painter, const QRectF& rect, const QString& label)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    QRectF square(0, 0, side, side);
    square.moveCenter(rect.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(24, 24, 24));
    painter.drawRoundedRect(square, side * 0.12, side * 0.12);

    QFont font;
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath text;
    text.addText(0, 0, font, label);
    const QRectF ink = text.boundingRect();
    if (!ink.isEmpty()) {
        const qreal width = side * 0.94;
        const qreal height = side * 0.72;
        const qreal uniform = qMin(width / ink.width(), height / ink.height());
        QTransform transform;
        transform.translate(square.center().x(), square.center().y());
        transform.scale(uniform, qMin(height / ink.height(), uniform * 2.2));
        transform.translate(-ink.center().x(), -ink.center().y());
        // A thin outline in the same white keeps the strokes of small glyphs solid.
        painter.setPen(QPen(Qt::white, side / 32.0));
        painter.setBrush(Qt::white);
        painter.drawPath(transform.map(text));
    }
    painter.restore();
}

class TrayLabelIconEngine final : public QIconEngine {
public:
    explicit TrayLabelIconEngine(const QString& label) : m_label(label) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        drawTrayLabel(*painter, rect, m_label);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        painter.end();
        return QPixmap::fromImage(image);
    }

    QIconEngine* clone() const override { return new TrayLabelIconEngine(m_label); }

private:
    QString m_label;
};

} // namespace

QIcon makeTrayIcon(const QString& label) { return QIcon(new TrayLabelIconEngine(label)); }

QString TrayItem::labelText(int value) { return QString::number(value) + QLatin1Char('%'); }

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

QString TrayItem::toolTip() const { return m_saveProblem.isEmpty() ? m_label : m_label + u'\n' + m_saveProblem; }

void TrayItem::setSaveProblem(const QString& text)
{
    m_saveProblem = text;
    if (m_trayIcon)
        m_trayIcon->setToolTip(toolTip());
}

} // namespace vemo
