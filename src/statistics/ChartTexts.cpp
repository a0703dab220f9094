#include "statistics/ChartTexts.h"

#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGraphicsSimpleTextItem>
#include <QPainterPath>
#include <QPen>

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

QColor seriesColourOn(const QColor& themeColour, const QColor& background)
{
    constexpr double visible = 1.5;
    if (contrastRatio(themeColour, background) >= visible)
        return themeColour;
    const QColor hsv = themeColour.toHsv();
    QColor deeper = QColor::fromHsv(std::max(hsv.hsvHue(), 0), std::max(hsv.hsvSaturation(), 110), hsv.value());
    while (deeper.value() > 0 && contrastRatio(deeper, background) < visible)
        deeper.setHsv(deeper.hsvHue(), deeper.hsvSaturation(), std::max(deeper.value() - 12, 0));
    return deeper;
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
    QGraphicsPathItem* halo = nullptr;
    for (QGraphicsItem* child : text.childItems()) {
        if (auto* path = dynamic_cast<QGraphicsPathItem*>(child))
            halo = path;
    }
    const bool needsHalo =
        std::any_of(under.begin(), under.end(), [&](const QColor& c) { return contrastRatio(colour, c) < 4.5; });
    if (!needsHalo) {
        delete halo;
        return;
    }
    if (!halo) {
        // The text's own outline, a little wider, behind it.
        QPainterPath outline;
        outline.addText(QPointF(0, QFontMetricsF(text.font()).ascent()), text.font(), text.text());
        halo = new QGraphicsPathItem(outline, &text);
        halo->setFlag(QGraphicsItem::ItemStacksBehindParent);
    }
    const QColor haloColour = colour == QColor(Qt::white) ? Qt::black : Qt::white;
    halo->setBrush(haloColour);
    halo->setPen(QPen(haloColour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace vemo
