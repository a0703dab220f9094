#include "statistics/StatsChartView.h"

#include "model/SharedHelpers.h"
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
#include <QLegendMarker>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace vemo {

namespace {

QFont captionFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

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
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, colorAsset(QStringLiteral("ChartBackgroundColor")));
    setPalette(background);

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
    chartBox->addWidget(m_chartView);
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
    // Room at both ends for the first and last day's slanted labels.
    chart->setMargins(QMargins(12, 0, 12, 0));
    m_overlays.clear();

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
    xAxis->setLabelsFont(captionFont(font()));
    xAxis->setLabelsAngle(-45);
    xAxis->setTruncateLabels(false);
    chart->legend()->setFont(captionFont(font()));
    // Many projects do not fit in one legend row: they get a column beside the chart.
    if (m_kind == Kind::projects && sets.size() > 6)
        chart->legend()->setAlignment(Qt::AlignRight);
    chart->addAxis(m_yAxis, Qt::AlignLeft);
    series->attachAxis(m_yAxis);

    // Equal project names: one colour and one legend entry; legend labels are escaped, since
    // the legend reads its labels as markup.
    QHash<QString, QColor> colourOfName;
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    for (int j = 0; j < sets.size(); ++j) {
        const auto found = colourOfName.constFind(sets[j]->label());
        if (found == colourOfName.constEnd()) {
            colourOfName.insert(sets[j]->label(), sets[j]->color());
            if (j < markers.size())
                markers[j]->setLabel(sets[j]->label().toHtmlEscaped());
        } else {
            sets[j]->setColor(*found);
            if (j < markers.size())
                markers[j]->setVisible(false);
        }
    }

    const QFont caption = captionFont(font());
    const auto addOverlay = [&](const QString& text, int day, double y, bool isAbove) {
        if (text.isEmpty())
            return;
        auto* item = new QGraphicsSimpleTextItem(text, chart);
        item->setFont(caption);
        item->setZValue(10);
        m_overlays.push_back({item, day, y, isAbove});
    };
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
            }
            if (perDay > 0)
                addOverlay(formatDuration(m_dataSet[size_t(d * perDay + perDay - 1)].annotation), d, top, true);
        }
    } else {
        for (int d = 0; d < int(m_dataSet.size()); ++d)
            addOverlay(QString::number(m_dataSet[size_t(d)].annotation) + QLatin1Char('%'), d,
                       m_dataSet[size_t(d)].value, true);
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
// segment, left out where they would cover a text already placed.
void StatsChartView::placeOverlays()
{
    QChart* chart = m_chartView->chart();
    if (chart->series().isEmpty())
        return;
    QAbstractSeries* series = chart->series().front();
    QList<QRectF> placed;
    for (const bool isAbove : {true, false}) {
        for (const Overlay& overlay : m_overlays) {
            if (overlay.isAbove != isAbove)
                continue;
            const QPointF at = chart->mapToPosition(QPointF(overlay.day, overlay.y), series);
            const QRectF box = overlay.item->boundingRect();
            // Kept inside the chart: a name wider than the chart's edge room shifts inward.
            const qreal left =
                std::clamp(at.x() - box.width() / 2, 0.0, std::max(0.0, chart->size().width() - box.width()));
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
            if (overlay.item->isVisible())
                placed.append(area);
        }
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
