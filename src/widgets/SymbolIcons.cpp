#include "widgets/SymbolIcons.h"

#include "widgets/Resources.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>

namespace vemo {

namespace {

QString symbolPath(const QString& systemName)
{
    return QStringLiteral(":/icons/") + systemName + QStringLiteral(".svg");
}

// Draws the black SVG and then paints its covered pixels in the wanted colour, so one file
// serves every tint.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString path, QColor color) : m_path(std::move(path)), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = render(rect.size(), ratio, mode, state);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return render(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return render(size, scale, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_path, m_color); }

    QString key() const override { return QStringLiteral("VemoSymbolIconEngine"); }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        const QPalette palette = QApplication::palette();
        if (mode == QIcon::Disabled) {
            QColor color = m_color.isValid() ? m_color : palette.color(QPalette::Disabled, QPalette::WindowText);
            if (m_color.isValid())
                color.setAlphaF(color.alphaF() * 0.4);
            return color;
        }
        return m_color.isValid() ? m_color : palette.color(QPalette::Active, QPalette::WindowText);
    }

    QPixmap render(const QSize& size, qreal ratio, QIcon::Mode mode, QIcon::State)
    {
        const QSize pixels = size * ratio;
        QImage image(pixels.isEmpty() ? QSize(1, 1) : pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QSvgRenderer renderer(m_path);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Keep the symbol square and centred inside a rectangle of another shape.
            const int side = qMin(image.width(), image.height());
            renderer.render(&painter, QRectF((image.width() - side) / 2.0, (image.height() - side) / 2.0, side, side));
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), colorFor(mode));
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }

    QString m_path;
    QColor m_color;
};

} // namespace

bool hasSymbol(const QString& systemName)
{
    ensureResourcesLoaded();
    return QFile::exists(symbolPath(systemName));
}

QIcon symbolIcon(const QString& systemName, const QColor& color)
{
    if (!hasSymbol(systemName))
        return QIcon();
    return QIcon(new SymbolIconEngine(symbolPath(systemName), color));
}

} // namespace vemo
