#pragma once

#include "statistics/UsageAggregation.h"

#include <QChartView>
#include <QList>

class QGraphicsSimpleTextItem;
class QPieSeries;

namespace vemo {

// The ring of a usage page's slices. Slices of equal name share one colour and one legend
// entry; each slice's name lies over it as plain text, so names are never read as markup.
class PieChartView final : public QChartView {
    Q_OBJECT

public:
    explicit PieChartView(const std::vector<UsageRow>& slices, QWidget* parent = nullptr);

    // The names laid over the slices, in slice order.
    QStringList sliceNames() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeNames();

    QPieSeries* m_series = nullptr;
    QList<QGraphicsSimpleTextItem*> m_names;
};

} // namespace vemo
