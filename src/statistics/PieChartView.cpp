#include "statistics/PieChartView.h"

#include "statistics/ChartTexts.h"
#include "widgets/ColorAssets.h"

#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QHash>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vemo {

namespace {

// The ring's inner radius in points; in a small chart no more than this part of the outer
// one, so that the ring stays wide enough to see its slices.
constexpr qreal kInnerRadius = 60;
constexpr qreal kLargestHole = 0.6;

} // namespace

PieChartView::PieChartView(const std::vector<UsageRow>& slices, QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("pieChart"));
    setAccessibleName(tr("Pie chart of the time per row"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->setBackgroundBrush(colorAsset(QStringLiteral("ChartBackgroundColor")));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(30, 30, 30, 0));
    m_series = new QPieSeries;
    for (const UsageRow& row : slices)
        m_series->append(row.name, double(row.duration));
    chart->addSeries(m_series);
    setChart(chart);

    // The legend below the chart is the page's (it wraps where this one would drop names).
    chart->legend()->hide();
    QHash<QString, QColor> colourOfName;
    for (QPieSlice* slice : m_series->slices()) {
        const auto found = colourOfName.constFind(slice->label());
        if (found == colourOfName.constEnd()) {
            slice->setColor(seriesColourOn(slice->color(), chart->backgroundBrush().color()));
            colourOfName.insert(slice->label(), slice->color());
            m_legendEntries.append({slice->label(), slice->color()});
        } else {
            slice->setColor(*found);
        }
        auto* name = new QGraphicsSimpleTextItem(slice->label(), chart);
        name->setFont(captionFont(name->font()));
        name->setZValue(10);
        m_names.append(name);
    }
    connect(chart, &QChart::plotAreaChanged, this, &PieChartView::placeNames);
}

QStringList PieChartView::sliceNames() const
{
    QStringList names;
    for (const QGraphicsSimpleTextItem* name : m_names)
        names << name->text();
    return names;
}

void PieChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    placeNames();
}

// The ring and the names follow the plot area: a fixed inner radius, names midway across
// the ring at each slice's middle angle (0 at the top, clockwise).
void PieChartView::placeNames()
{
    const QRectF area = chart()->plotArea();
    const qreal outer = m_series->pieSize() * std::min(area.width(), area.height()) / 2;
    if (outer <= 0)
        return;
    const qreal inner = std::min(kInnerRadius, outer * kLargestHole);
    m_series->setHoleSize(inner / outer * m_series->pieSize());
    const qreal middle = (outer + inner) / 2;
    const QColor background = chart()->backgroundBrush().color();
    // What lies under a point: the slice there, or the background off the ring.
    const auto colourAt = [&](const QPointF& point) {
        const QPointF offset = point - area.center();
        const qreal radius = std::hypot(offset.x(), offset.y());
        if (radius < inner || radius > outer)
            return background;
        qreal degrees = std::atan2(offset.x(), -offset.y()) * 180 / std::numbers::pi;
        if (degrees < 0)
            degrees += 360;
        for (QPieSlice* slice : m_series->slices()) {
            if (degrees >= slice->startAngle() && degrees < slice->startAngle() + slice->angleSpan())
                return slice->color();
        }
        return background;
    };
    // A name that would cover an earlier one moves outward, beyond the ring if need be.
    const QList<QPieSlice*> slices = m_series->slices();
    QList<QRectF> placed;
    for (int i = 0; i < slices.size() && i < m_names.size(); ++i) {
        const qreal angle = (slices[i]->startAngle() + slices[i]->angleSpan() / 2) * std::numbers::pi / 180;
        const QRectF box = m_names[i]->boundingRect();
        QRectF at;
        for (qreal radius = middle; radius < outer + 4 * box.height(); radius += box.height()) {
            at = box.translated(area.center() + QPointF(std::sin(angle) * radius, -std::cos(angle) * radius)
                                - box.center());
            if (std::none_of(placed.begin(), placed.end(), [&](const QRectF& other) { return other.intersects(at); }))
                break;
        }
        m_names[i]->setPos(at.topLeft());
        placed.append(at);
        // Read on all that lies under it: its slice, others beside it, the background past the ring.
        makeReadable(*m_names[i], at, colourAt);
    }
}

} // namespace vemo
