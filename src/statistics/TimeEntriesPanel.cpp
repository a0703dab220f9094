#include "statistics/TimeEntriesPanel.h"

#include "statistics/ActivityList.h"
#include "statistics/ChartToggleButton.h"
#include "widgets/ColorAssets.h"
#include "widgets/ContentViewState.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <numeric>

namespace vemo {

namespace {

constexpr int kHeaderContentHeight = 12;
constexpr int kChartMinimumWidth = 500;
constexpr int kChartMaximumWidth = 1000;
// The tallest the chart may be: the table above takes every other point of the column.
constexpr int kChartHeight = 180;

} // namespace

TimeEntriesPanel::TimeEntriesPanel(ActivityList& list, ContentViewState& state, QWidget* parent)
    : QWidget(parent),
      m_list(list),
      m_state(state)
{
    setObjectName(QStringLiteral("TimeEntriesPanel"));
    fillWithColorAsset(*this, QStringLiteral("ChartBackgroundColor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toggleButton = makeChartToggleButton(tr("Show or hide the time entries"));
    m_toggleButton->setObjectName(QStringLiteral("TimeEntriesToggleButton"));
    m_toggleButton->setFixedHeight(kHeaderContentHeight);
    m_toggleButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    layout->addWidget(makeChartHeaderStrip(m_toggleButton));

    m_chartArea = new QWidget;
    auto* areaLayout = new QHBoxLayout(m_chartArea);
    areaLayout->setContentsMargins(20, 15, 20, 20);
    m_emptyLabel = new QLabel(tr("No chart data available."));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setTextFormat(Qt::PlainText);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundBrush(colorAsset(QStringLiteral("ChartBackgroundColor")));
    chart->setMargins(QMargins(0, 0, 0, 0));
    m_bars = new QBarSet(tr("Duration"));
    auto* series = new QBarSeries;
    series->append(m_bars);
    chart->addSeries(series);
    QStringList hours;
    for (int hour = 0; hour < 24; ++hour)
        hours << QString::number(hour);
    // 24 hour labels must fit in the narrowest chart.
    QFont small = chart->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    auto* hourAxis = new QBarCategoryAxis;
    hourAxis->setTitleText(tr("Hour"));
    hourAxis->append(hours);
    auto* minuteAxis = new QValueAxis;
    minuteAxis->setTitleText(tr("Duration"));
    minuteAxis->setLabelFormat(QStringLiteral("%d"));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(hourAxis), static_cast<QAbstractAxis*>(minuteAxis)}) {
        axis->setLabelsFont(small);
        axis->setTruncateLabels(false);
        axis->setTitleFont(small);
    }
    chart->addAxis(hourAxis, Qt::AlignBottom);
    chart->addAxis(minuteAxis, Qt::AlignLeft);
    series->attachAxis(hourAxis);
    series->attachAxis(minuteAxis);
    m_chartView = new QChartView(chart);
    m_chartView->setObjectName(QStringLiteral("TimeEntriesChart"));
    m_chartView->setAccessibleName(tr("Time entries per hour"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    // Between its limits the content takes the width it is given; beyond them it stays centred.
    areaLayout->addStretch(0);
    for (QWidget* content : {static_cast<QWidget*>(m_emptyLabel), static_cast<QWidget*>(m_chartView)}) {
        content->setMinimumSize(kChartMinimumWidth, kChartHeight);
        content->setMaximumSize(kChartMaximumWidth, kChartHeight);
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        areaLayout->addWidget(content, 1);
    }
    areaLayout->addStretch(0);
    layout->addWidget(m_chartArea);

    connect(m_toggleButton, &QToolButton::clicked, this,
            [this] { m_state.setIsShowTimeEntries(!m_state.isShowTimeEntries()); });
    connect(&m_list, &ActivityList::dataSetChanged, this, &TimeEntriesPanel::update);
    connect(&m_state, &ContentViewState::isShowTimeEntriesChanged, this, &TimeEntriesPanel::update);
    update();
}

QList<qreal> TimeEntriesPanel::barMinutes() const
{
    QList<qreal> minutes;
    for (int i = 0; i < m_bars->count(); ++i)
        minutes << m_bars->at(i);
    return minutes;
}

void TimeEntriesPanel::update()
{
    m_chartArea->setVisible(m_state.isShowTimeEntries());
    const QList<qint64>& totals = m_list.hourlyDurationDataSet();
    const bool hasData = std::accumulate(totals.begin(), totals.end(), qint64(0)) != 0;
    m_emptyLabel->setVisible(!hasData);
    m_chartView->setVisible(hasData);
    m_bars->remove(0, m_bars->count());
    QStringList spoken;
    qint64 highest = 0;
    for (int hour = 0; hour < totals.size(); ++hour) {
        const qint64 minutes = qint64(double(totals[hour]) / 60.0);
        m_bars->append(qreal(minutes));
        highest = std::max(highest, minutes);
        if (minutes > 0)
            spoken << tr("%1 h: %2 min").arg(hour).arg(minutes);
    }
    m_chartView->setAccessibleDescription(spoken.join(QStringLiteral(", ")));
    auto* minuteAxis = static_cast<QValueAxis*>(m_chartView->chart()->axes(Qt::Vertical).front());
    minuteAxis->setRange(0, qreal(std::max<qint64>(highest, 1)));
    minuteAxis->applyNiceNumbers();
}

} // namespace vemo
