#include "statistics/ChartTexts.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsSimpleTextItem>

#include <algorithm>
#include <cmath>

namespace vemo {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// From 0 for black to 1 for white, by how light the eye finds the colour.
double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

QFont captionFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor textColourOn(const QColor& background) { return textColourOn(QList<QColor>{background}); }

QColor textColourOn(const QList<QColor>& backgrounds)
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    double onWhite = 21;
    double onBlack = 21;
    for (const QColor& background : backgrounds) {
        onWhite = std::min(onWhite, contrastRatio(white, background));
        onBlack = std::min(onBlack, contrastRatio(black, background));
    }
    return onWhite > onBlack ? white : black;
}

void makeReadable(QGraphicsSimpleTextItem& text, const QRectF& area,
                  const std::function<QColor(const QPointF&)>& colourAt)
{
    QList<QColor> under;
    for (int column = 0; column <= 4; ++column) {
        for (int row = 0; row <= 2; ++row)
            under.append(colourAt(area.topLeft() + QPointF(area.width() * column / 4, area.height() * row / 2)));
    }
    const QColor colour = textColourOn(under);
    text.setBrush(colour);
    const bool needsGlow =
        std::any_of(under.begin(), under.end(), [&](const QColor& c) { return contrastRatio(colour, c) < 4.5; });
    if (!needsGlow) {
        text.setGraphicsEffect(nullptr);
        return;
    }
    auto* glow = static_cast<QGraphicsDropShadowEffect*>(text.graphicsEffect());
    if (!glow) {
        glow = new QGraphicsDropShadowEffect;
        glow->setOffset(0);
        glow->setBlurRadius(4);
        text.setGraphicsEffect(glow);
    }
    glow->setColor(colour == QColor(Qt::white) ? Qt::black : Qt::white);
}

} // namespace vemo
