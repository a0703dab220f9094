#include "statistics/PieChartView.h"

#include "widgets/ColorAssets.h"

#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QHash>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vemo {

namespace {

// The ring's inner radius in points.
constexpr qreal kInnerRadius = 60;

} // namespace

PieChartView::PieChartView(const std::vector<UsageRow>& slices, QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("pieChart"));
    setAccessibleName(tr("Pie chart of the time per row"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->setBackgroundBrush(colorAsset(QStringLiteral("ChartBackgroundColor")));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(30, 30, 30, 30));
    m_series = new QPieSeries;
    for (const UsageRow& row : slices)
        m_series->append(row.name, double(row.duration));
    chart->addSeries(m_series);
    setChart(chart);

    QHash<QString, QColor> colourOfName;
    const QList<QLegendMarker*> markers = chart->legend()->markers(m_series);
    const QList<QPieSlice*> pieSlices = m_series->slices();
    for (int i = 0; i < pieSlices.size(); ++i) {
        QPieSlice* slice = pieSlices[i];
        const auto found = colourOfName.constFind(slice->label());
        if (found == colourOfName.constEnd()) {
            colourOfName.insert(slice->label(), slice->color());
            if (i < markers.size())
                markers[i]->setLabel(slice->label().toHtmlEscaped());
        } else {
            slice->setColor(*found);
            if (i < markers.size())
                markers[i]->setVisible(false);
        }
        auto* name = new QGraphicsSimpleTextItem(slice->label(), chart);
        QFont caption = name->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        name->setFont(caption);
        name->setZValue(10);
        m_names.append(name);
    }
    // More names than fit in one row get a column beside the ring, in the caption font.
    if (colourOfName.size() > 3) {
        QFont caption = chart->legend()->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        chart->legend()->setFont(caption);
        chart->legend()->setAlignment(Qt::AlignRight);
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
    m_series->setHoleSize(std::min(0.9, kInnerRadius / outer) * m_series->pieSize());
    const qreal middle = (outer + std::min(kInnerRadius, outer * 0.9)) / 2;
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
    }
}

} // namespace vemo
