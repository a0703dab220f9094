#pragma once

#include <QWidget>

class QBarSet;
class QChartView;
class QLabel;
class QToolButton;

namespace vemo {

class ActivityList;
class ContentViewState;

// Below the activity table: a thin header with the button that shows or hides the time
// entries, and while they are shown, the listed time per hour of the day as bars of whole
// minutes (or a note when there is none).
class TimeEntriesPanel final : public QWidget {
    Q_OBJECT

public:
    TimeEntriesPanel(ActivityList& list, ContentViewState& state, QWidget* parent = nullptr);

    QToolButton* toggleButton() const { return m_toggleButton; }
    QWidget* chartArea() const { return m_chartArea; }
    QChartView* chartView() const { return m_chartView; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    // The bar heights now drawn, in whole minutes, hours 0 to 23.
    QList<qreal> barMinutes() const;

private:
    void update();

    ActivityList& m_list;
    ContentViewState& m_state;
    QToolButton* m_toggleButton = nullptr;
    QWidget* m_chartArea = nullptr;
    QChartView* m_chartView = nullptr;
    QBarSet* m_bars = nullptr;
    QLabel* m_emptyLabel = nullptr;
};

} // namespace vemo
