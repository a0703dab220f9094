#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>

#include <functional>

class QGraphicsSimpleTextItem;

namespace vemo {

// The charts' small texts (names, totals, day labels, legends): the font a size smaller.
QFont captionFont(QFont font);

// How far apart two colours are to the eye, from 1 (equal) to 21 (black and white).
double contrastRatio(const QColor& a, const QColor& b);
// The chart theme's colour for a series or slice, unless it all but vanishes on the chart's
// `background` (the theme's palette runs out into near-white after its first colours): then
// the same hue, deeper, so that the segment and its legend swatch stay visible.
QColor seriesColourOn(const QColor& themeColour, const QColor& background);
// White or black, whichever reads better on `background`: a text laid over a chart's
// segment or its background takes it, since the segments' colours run from light to dark.
QColor textColourOn(const QColor& background);
// The same for a text over several colours: the one that reads best on the worst of them.
QColor textColourOn(const QList<QColor>& backgrounds);
// Colours a text laid over a chart at `area` by what `colourAt` finds under points across
// it; where neither white nor black reads on all of them, an outline of the other one sets
// the text off.
void makeReadable(QGraphicsSimpleTextItem& text, const QRectF& area,
                  const std::function<QColor(const QPointF&)>& colourAt);

} // namespace vemo
