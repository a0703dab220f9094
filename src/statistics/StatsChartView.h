#pragma once

#include "statistics/FoldedReload.h"
#include "statistics/StatsChartData.h"

#include <QColor>
#include <QWidget>

class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QGraphicsSimpleTextItem;
class QHBoxLayout;
class QLabel;
class QValueAxis;

namespace vemo {

class ChartLegend;
class ContentViewState;

// The two bar charts of the Stats section over the last 14 days: hours per project, stacked
// per day, with the day's total above each stack and names inside the larger segments (and a
// "Percentage" switch); or the day's productivity with its value above each bar. Both load
// when first shown and when the tree, its show-archived switch or forceUpdate change (once
// for all the changes of one turn of the event loop); their width follows
// productivityViewWidth, never narrower than the chart's minimum.
class StatsChartView final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { projects, productivity };

    StatsChartView(Kind kind, ContentViewState& state, ProjectTreeViewModel& tree, ModelContext& context,
                   QWidget* parent = nullptr);

    static constexpr int daysAgo = 14;

    Kind kind() const { return m_kind; }
    const std::vector<BarChartData>& dataSet() const { return m_dataSet; }
    QCheckBox* percentageSwitch() const { return m_percentage; }
    QChartView* chartView() const { return m_chartView; }
    // The texts laid over the chart (totals, names, percentages), as shown.
    QStringList overlayTexts() const;

signals:
    void reloaded();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadData();
    void updateWidth();
    void draw();
    void placeOverlays();
    void placeDayLabels(const QRectF& plotArea, qreal first, qreal spacing);

    Kind m_kind;
    ContentViewState& m_state;
    ProjectTreeViewModel& m_tree;
    ModelContext& m_context;
    std::vector<BarChartData> m_dataSet;
    QHash<QString, qint64> m_durationPerDay;
    qint64 m_durationPeriodMaxHour = 0;
    QCheckBox* m_percentage = nullptr;
    QChartView* m_chartView = nullptr;
    QValueAxis* m_yAxis = nullptr;
    QWidget* m_frame = nullptr;
    // Each overlay text with the bar (day index) and height it sits at.
    struct Overlay {
        QGraphicsSimpleTextItem* item;
        int day;
        double y;
        bool isAbove;
    };
    std::vector<Overlay> m_overlays;
    std::vector<QGraphicsSimpleTextItem*> m_dayLabels;
    // Per day, the top (in the y axis' values) and colour of each segment, bottom first.
    std::vector<std::vector<std::pair<double, QColor>>> m_stacks;
    ChartLegend* m_legend = nullptr;
    bool m_hasAppeared = false;
    FoldedReload m_reload;
};

} // namespace vemo
