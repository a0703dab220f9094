#pragma once

#include "statistics/UsageAggregation.h"

#include <QChartView>
#include <QList>

class QGraphicsSimpleTextItem;
class QPieSeries;

namespace vemo {

// The ring of a usage page's slices. Slices of equal name share one colour and one legend
// entry; each slice's name lies over it as plain text, so names are never read as markup.
// The chart's margin below is the legend's, which the page sets under it.
class PieChartView final : public QChartView {
    Q_OBJECT

public:
    explicit PieChartView(const std::vector<UsageRow>& slices, QWidget* parent = nullptr);

    // The names laid over the slices, in slice order.
    QStringList sliceNames() const;
    // One entry per distinct name with its colour, for the legend below the chart.
    const QList<std::pair<QString, QColor>>& legendEntries() const { return m_legendEntries; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeNames();

    QPieSeries* m_series = nullptr;
    QList<QGraphicsSimpleTextItem*> m_names;
    QList<std::pair<QString, QColor>> m_legendEntries;
};

} // namespace vemo
