#include "statistics/StatsChartView.h"

#include "model/SharedHelpers.h"
#include "statistics/ChartLegend.h"
#include "statistics/ChartTexts.h"
#include "widgets/ColorAssets.h"
#include "widgets/ContentViewState.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vemo {

namespace {

// Between the plot area and the day labels.
constexpr int kDayLabelGap = 6;

} // namespace

StatsChartView::StatsChartView(Kind kind, ContentViewState& state, ProjectTreeViewModel& tree, ModelContext& context,
                               QWidget* parent)
    : QWidget(parent),
      m_kind(kind),
      m_state(state),
      m_tree(tree),
      m_context(context),
      m_reload(*this, [this] { loadData(); })
{
    const bool isProjects = kind == Kind::projects;
    setObjectName(isProjects ? QStringLiteral("ProjectBarChartView") : QStringLiteral("ProductivityBarChartView"));
    fillWithColorAsset(*this, QStringLiteral("ChartBackgroundColor"));

    m_frame = new QWidget;
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(30, 14, 20, 0);
    auto* title = new QLabel(isProjects ? tr("Projects") : tr("Productivity"));
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    header->addWidget(title, 1, Qt::AlignLeft);
    if (isProjects) {
        m_percentage = new QCheckBox(tr("Percentage"));
        m_percentage->setObjectName(QStringLiteral("percentageSwitch"));
        m_percentage->setAccessibleName(tr("Percentage"));
        header->addWidget(m_percentage, 1, Qt::AlignRight);
        connect(m_percentage, &QCheckBox::toggled, this, &StatsChartView::draw);
    }
    frameLayout->addLayout(header);
    m_chartView = new QChartView;
    m_chartView->setObjectName(isProjects ? QStringLiteral("ProjectBarChart") : QStringLiteral("ProductivityBarChart"));
    m_chartView->setAccessibleName(isProjects ? tr("Hours per project over the last 14 days")
                                              : tr("Productivity over the last 14 days"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(240);
    auto* chartBox = new QVBoxLayout;
    chartBox->setContentsMargins(30, 14, 20, 20);
    chartBox->addWidget(m_chartView, 1);
    m_legend = new ChartLegend;
    m_legend->setFont(captionFont(font()));
    chartBox->addWidget(m_legend);
    frameLayout->addLayout(chartBox, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_frame);
    layout->addStretch();

    const auto requestReload = [this] { m_reload.request(); };
    connect(&tree, &ProjectTreeViewModel::projectsChanged, this, requestReload);
    connect(&tree, &ProjectTreeViewModel::isShowArchivedProjectChanged, this, requestReload);
    connect(&state, &ContentViewState::forceUpdateChanged, this, requestReload);
    connect(&state, &ContentViewState::productivityViewWidthChanged, this, [this] {
        if (m_state.productivityViewWidth() < minimumStatsChartWidth)
            m_state.setProductivityViewWidth(minimumStatsChartWidth);
        updateWidth();
    });
    updateWidth();
    draw();
}

void StatsChartView::updateWidth() { m_frame->setFixedWidth(statsChartFrameWidth(m_state.productivityViewWidth())); }

void StatsChartView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    m_reload.cancel();
    loadData();
}

void StatsChartView::loadData()
{
    if (m_kind == Kind::projects) {
        ProjectChartData data = loadProjectChart(m_tree, daysAgo, m_context);
        m_dataSet = std::move(data.rows);
        m_durationPerDay = std::move(data.durationPerDay);
        m_durationPeriodMaxHour = data.durationPeriodMaxHour;
    } else {
        m_dataSet = loadProductivityChart(m_tree, daysAgo, m_context);
    }
    draw();
    emit reloaded();
}

// The chart is made anew from the rows: day labels in row order on x, one bar set per
// project (per stack position) or the one productivity set.
void StatsChartView::draw()
{
    const bool isPercentage = m_percentage && m_percentage->isChecked();
    auto* chart = new QChart;
    chart->setBackgroundBrush(colorAsset(QStringLiteral("ChartBackgroundColor")));
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    const QColor background = chart->backgroundBrush().color();
    m_overlays.clear();
    m_dayLabels.clear();

    QStringList days;
    for (const BarChartData& row : m_dataSet) {
        if (days.isEmpty() || days.back() != row.name)
            days << row.name;
    }
    QAbstractBarSeries* series = nullptr;
    QList<QBarSet*> sets;
    if (m_kind == Kind::projects) {
        series = new QStackedBarSeries;
        const int perDay = days.isEmpty() ? 0 : int(m_dataSet.size()) / int(days.size());
        for (int j = 0; j < perDay; ++j) {
            auto* set = new QBarSet(m_dataSet[size_t(j)].projectName);
            for (int d = 0; d < days.size(); ++d)
                set->append(segmentHeight(m_dataSet[size_t(d * perDay + j)], m_durationPerDay, isPercentage));
            sets << set;
        }
    } else {
        series = new QBarSeries;
        auto* set = new QBarSet(tr("Productivity"));
        for (const BarChartData& row : m_dataSet)
            set->append(row.value);
        sets << set;
    }
    series->append(sets);
    chart->addSeries(series);

    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(days);
    chart->addAxis(xAxis, Qt::AlignBottom);
    series->attachAxis(xAxis);
    m_yAxis = new QValueAxis;
    if (m_kind == Kind::productivity) {
        m_yAxis->setRange(0, 100);
    } else if (isPercentage) {
        m_yAxis->setRange(0, 150);
        m_yAxis->setTickCount(16);
    } else {
        m_yAxis->setRange(0, double(m_durationPeriodMaxHour + 4));
        m_yAxis->setTickCount(int(m_durationPeriodMaxHour + 5));
    }
    m_yAxis->setLabelFormat(QStringLiteral("%d"));
    // Whole numbers of a few digits: shown whole even where ticks stand close, never as "...".
    m_yAxis->setTruncateLabels(false);
    chart->addAxis(m_yAxis, Qt::AlignLeft);
    series->attachAxis(m_yAxis);

    // Equal project names: one colour and one legend entry.
    QHash<QString, QColor> colourOfName;
    QList<std::pair<QString, QColor>> legendEntries;
    for (QBarSet* set : sets) {
        const auto found = colourOfName.constFind(set->label());
        if (found == colourOfName.constEnd()) {
            set->setColor(seriesColourOn(set->color(), background));
            colourOfName.insert(set->label(), set->color());
            legendEntries.append({set->label(), set->color()});
        } else {
            set->setColor(*found);
        }
    }
    m_legend->setEntries(legendEntries);

    const QFont caption = captionFont(font());
    // The day labels are the chart's own texts, slanted, so that every day keeps its label:
    // the axis leaves out those that reach past its ends. Below the plot area there is room
    // for the longest of them standing upright or lying flat, and whatever lies between.
    xAxis->setLabelsVisible(false);
    int labelRoom = 0;
    for (const QString& day : days) {
        auto* label = new QGraphicsSimpleTextItem(day, chart);
        label->setFont(caption);
        label->setBrush(textColourOn(background));
        const QRectF box = label->boundingRect();
        label->setTransformOriginPoint(box.right(), box.center().y());
        labelRoom = std::max(labelRoom, int(std::ceil(std::hypot(box.width(), box.height()))));
        m_dayLabels.push_back(label);
    }
    chart->setMargins(QMargins(12, 0, 12, labelRoom + kDayLabelGap));

    const auto addOverlay = [&](const QString& text, int day, double y, bool isAbove) {
        if (text.isEmpty())
            return;
        auto* item = new QGraphicsSimpleTextItem(text, chart);
        item->setFont(caption);
        item->setZValue(10);
        m_overlays.push_back({item, day, y, isAbove});
    };
    m_stacks.assign(size_t(days.size()), {});
    if (m_kind == Kind::projects) {
        const int perDay = days.isEmpty() ? 0 : int(m_dataSet.size()) / int(days.size());
        for (int d = 0; d < days.size(); ++d) {
            double top = 0;
            for (int j = 0; j < perDay; ++j) {
                const BarChartData& row = m_dataSet[size_t(d * perDay + j)];
                const double height = segmentHeight(row, m_durationPerDay, isPercentage);
                if (showsProjectName(dayRatio(row, m_durationPerDay)))
                    addOverlay(row.projectName, d, top + height / 2, false);
                top += height;
                m_stacks[size_t(d)].push_back({top, sets[j]->color()});
            }
            if (perDay > 0)
                addOverlay(formatDuration(m_dataSet[size_t(d * perDay + perDay - 1)].annotation), d, top, true);
        }
    } else {
        for (int d = 0; d < int(m_dataSet.size()); ++d) {
            addOverlay(QString::number(m_dataSet[size_t(d)].annotation) + QLatin1Char('%'), d,
                       m_dataSet[size_t(d)].value, true);
            m_stacks[size_t(d)].push_back({m_dataSet[size_t(d)].value, sets.front()->color()});
        }
    }

    QChart* old = m_chartView->chart();
    m_chartView->setChart(chart);
    delete old;
    connect(chart, &QChart::plotAreaChanged, this, &StatsChartView::placeOverlays);
    placeOverlays();
}

void StatsChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// Overlays follow the chart's own mapping: totals and percentages centred just above their
// bar, moved up a line while they would touch a neighbour's; names centred on their
// segment, left out where they would cover a text already placed. Each is coloured to read
// on the segments and background under it.
void StatsChartView::placeOverlays()
{
    QChart* chart = m_chartView->chart();
    if (chart->series().isEmpty())
        return;
    auto* series = static_cast<QAbstractBarSeries*>(chart->series().front());
    // The middle of the first day's bar and the distance to the next one's.
    const qreal first = chart->mapToPosition(QPointF(0, 0), series).x();
    const qreal spacing = chart->mapToPosition(QPointF(1, 0), series).x() - first;
    placeDayLabels(chart->plotArea(), first, spacing);
    const QColor background = chart->backgroundBrush().color();
    // What lies under a point: a bar's segment, or the background.
    const auto colourAt = [&](const QPointF& point) {
        const int day = qRound((point.x() - first) / spacing);
        if (day < 0 || size_t(day) >= m_stacks.size()
            || std::abs(point.x() - (first + day * spacing)) > spacing * series->barWidth() / 2)
            return background;
        const qreal value = chart->mapToValue(point, series).y();
        for (const auto& [top, colour] : m_stacks[size_t(day)]) {
            if (value >= 0 && value <= top)
                return colour;
        }
        return background;
    };
    QList<QRectF> placed;
    for (const bool isAbove : {true, false}) {
        for (const Overlay& overlay : m_overlays) {
            if (overlay.isAbove != isAbove)
                continue;
            const QPointF at = chart->mapToPosition(QPointF(overlay.day, overlay.y), series);
            const QRectF box = overlay.item->boundingRect();
            // Kept inside the plot area, clear of the axis labels: a text wider than the room
            // at the edge shifts inward.
            const QRectF plot = chart->plotArea();
            const qreal left =
                std::clamp(at.x() - box.width() / 2, plot.left(), std::max(plot.left(), plot.right() - box.width()));
            QRectF area(left, isAbove ? at.y() - box.height() - 2 : at.y() - box.height() / 2, box.width(),
                        box.height());
            const auto isFree = [&] {
                return std::none_of(placed.begin(), placed.end(),
                                    [&](const QRectF& other) { return other.intersects(area); });
            };
            while (isAbove && !isFree())
                area.translate(0, -box.height());
            overlay.item->setPos(area.topLeft());
            overlay.item->setVisible(isAbove || isFree());
            if (!overlay.item->isVisible())
                continue;
            placed.append(area);
            makeReadable(*overlay.item, area, colourAt);
        }
    }
}

// Each day's label ends at the middle of its bar, slanted by 45 degrees, or steeper where
// the bars stand so close that slanted labels would touch.
void StatsChartView::placeDayLabels(const QRectF& plotArea, qreal first, qreal spacing)
{
    for (size_t d = 0; d < m_dayLabels.size(); ++d) {
        QGraphicsSimpleTextItem* label = m_dayLabels[d];
        const QRectF box = label->boundingRect();
        // Neighbours lie spacing × sin(slant) apart, across their lines.
        const qreal apart = box.height() + 1;
        const qreal needed = spacing > apart ? std::asin(apart / spacing) : std::numbers::pi / 2;
        const qreal slant = std::clamp(needed, std::numbers::pi / 4, std::numbers::pi / 2);
        label->setRotation(-slant * 180 / std::numbers::pi);
        const QPointF end(first + qreal(d) * spacing,
                          plotArea.bottom() + kDayLabelGap + box.height() / 2 * std::cos(slant));
        label->setPos(end - label->transformOriginPoint());
    }
}

QStringList StatsChartView::overlayTexts() const
{
    QStringList texts;
    for (const Overlay& overlay : m_overlays)
        texts << overlay.item->text();
    return texts;
}

} // namespace vemo
