#pragma once

#include "statistics/UsagePageController.h"

#include <QWidget>

class QLabel;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace vemo {

class ChartLegend;
class ContentViewState;
class PieChartView;
class UsageTableModel;

// A usage page: the table of time per row for the selected range and, below its header strip
// with the toggle, the pie chart while the main window's switch is on. It loads when first
// shown and on the page's triggers.
class UsagePageView final : public QWidget {
    Q_OBJECT

public:
    UsagePageView(UsagePageKind kind, ContentViewState& state, ProjectTreeViewModel& tree, ModelContext& context,
                  QWidget* parent = nullptr);

    UsagePageController& controller() { return *m_controller; }
    QTableView* table() const { return m_table; }
    QToolButton* chartToggleButton() const { return m_toggle; }
    // The pie chart while it is shown, and when there is nothing to chart, the text that says so.
    PieChartView* pieChart() const { return m_pieChart; }
    ChartLegend* pieLegend() const { return m_pieLegend; }
    QLabel* noChartDataLabel() const { return m_noChartData; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showData();
    void showSelection();
    void readSelection();
    void updateChart();

    ContentViewState& m_state;
    UsagePageController* m_controller = nullptr;
    UsageTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QToolButton* m_toggle = nullptr;
    QVBoxLayout* m_chartLayout = nullptr;
    QWidget* m_chartArea = nullptr;
    PieChartView* m_pieChart = nullptr;
    ChartLegend* m_pieLegend = nullptr;
    QLabel* m_noChartData = nullptr;
    bool m_hasAppeared = false;
    bool m_isShowingSelection = false;
};

// The page's view name ("ProjectView", "FilterView", ...), its objectName.
QString usagePageViewName(UsagePageKind kind);

} // namespace vemo
