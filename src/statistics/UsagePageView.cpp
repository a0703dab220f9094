#include "statistics/UsagePageView.h"

#include "statistics/ChartLegend.h"
#include "statistics/ChartTexts.h"
#include "statistics/ChartToggleButton.h"
#include "statistics/PieChartView.h"
#include "statistics/UsageTableModel.h"
#include "widgets/ColorAssets.h"
#include "widgets/ContentViewState.h"
#include "widgets/LayoutConstants.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vemo {

namespace {

struct PageTexts {
    const char* viewName;
    const char* tableId;
    layout::ColumnWidth nameWidth;
};

PageTexts pageTexts(UsagePageKind kind)
{
    switch (kind) {
    case UsagePageKind::projects: return {"ProjectView", "ProjectsTable", layout::projectColumnWidth};
    case UsagePageKind::tags: return {"FilterView", "TagsTable", layout::tagColumnWidth};
    case UsagePageKind::applications: return {"ApplicationView", "ApplicationsTable", layout::applicationColumnWidth};
    case UsagePageKind::websites: return {"WebsiteView", "WebsitesTable", layout::domainColumnWidth};
    }
    return {};
}

QString tableAccessibleName(UsagePageKind kind)
{
    switch (kind) {
    case UsagePageKind::projects: return UsagePageView::tr("Time per project");
    case UsagePageKind::tags: return UsagePageView::tr("Time per tag");
    case UsagePageKind::applications: return UsagePageView::tr("Time per application");
    case UsagePageKind::websites: return UsagePageView::tr("Time per website");
    }
    return {};
}

// The table reaches 8 points below its part of the page, into the chart part, which lies
// over that strip of it. Its vertical scroll bar stops where the table shows, so that the
// bar's last arrow stays whole.
class TablePart final : public QWidget {
public:
    static constexpr int overlap = 8;

    explicit TablePart(QTableView* table) : m_table(table)
    {
        // Its height is its share of the page, whatever its rows (the chart part takes the same).
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        table->setParent(this);
        auto* hidden = new QWidget;
        hidden->setFixedHeight(overlap);
        table->addScrollBarWidget(hidden, Qt::AlignBottom);
    }

    QSize sizeHint() const override { return m_table->sizeHint(); }
    QSize minimumSizeHint() const override { return m_table->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { m_table->setGeometry(0, 0, width(), height() + overlap); }

private:
    QTableView* m_table;
};

void setColumnWidth(QHeaderView* header, int column, const layout::ColumnWidth& width)
{
    header->setSectionResizeMode(column, width.min == width.max ? QHeaderView::Fixed : QHeaderView::Interactive);
    header->resizeSection(column, width.ideal);
}

} // namespace

QString usagePageViewName(UsagePageKind kind) { return QLatin1String(pageTexts(kind).viewName); }

UsagePageView::UsagePageView(UsagePageKind kind, ContentViewState& state, ProjectTreeViewModel& tree,
                             ModelContext& context, QWidget* parent)
    : QWidget(parent),
      m_state(state)
{
    const PageTexts texts = pageTexts(kind);
    setObjectName(QLatin1String(texts.viewName));
    m_controller = new UsagePageController(kind, state, tree, context, this);
    m_model = new UsageTableModel(kind, this);
    m_model->setAppIcons(state.appIcons());

    m_table = new QTableView;
    m_table->setObjectName(QLatin1String(texts.tableId));
    m_table->setAccessibleName(tableAccessibleName(kind));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(false);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setIconSize(QSize(15, 15));
    m_table->verticalHeader()->hide();
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(
        std::min({layout::durationColumnWidth.min, layout::ratioColumnWidth.min, texts.nameWidth.min}));
    setColumnWidth(header, UsageTableModel::durationColumn, layout::durationColumnWidth);
    setColumnWidth(header, UsageTableModel::ratioColumn, layout::ratioColumnWidth);
    setColumnWidth(header, UsageTableModel::nameColumn, texts.nameWidth);
    connect(header, &QHeaderView::sectionResized, this,
            [header, nameWidth = texts.nameWidth](int column, int, int size) {
                if (column == UsageTableModel::nameColumn && (size < nameWidth.min || size > nameWidth.max))
                    header->resizeSection(column, std::clamp(size, nameWidth.min, nameWidth.max));
            });

    m_toggle = makeChartToggleButton(tr("Show or hide the pie chart"));
    m_toggle->setMaximumHeight(12 + 6);
    QWidget* strip = makeChartHeaderStrip(m_toggle);
    strip->setObjectName(QStringLiteral("chartHeaderStrip"));
    connect(m_toggle, &QToolButton::clicked, this, [this] { m_state.setIsShowPieChart(!m_state.isShowPieChart()); });

    m_chartArea = new QWidget;
    m_chartArea->setObjectName(QStringLiteral("chartSection"));
    fillWithColorAsset(*m_chartArea, QStringLiteral("ChartBackgroundColor"));
    m_chartLayout = new QVBoxLayout(m_chartArea);
    m_chartLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TablePart(m_table), 1);
    layout->addWidget(strip);
    layout->addWidget(m_chartArea, 1);

    connect(m_controller, &UsagePageController::reloaded, this, &UsagePageView::showData);
    connect(m_controller, &UsagePageController::tableSelectionChanged, this, &UsagePageView::showSelection);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &UsagePageView::readSelection);
    connect(&state, &ContentViewState::isShowPieChartChanged, this, &UsagePageView::updateChart);
    connect(&state, &ContentViewState::appIconsChanged, this, [this] { m_model->setAppIcons(m_state.appIcons()); });
    updateChart();
}

void UsagePageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    m_controller->appear();
}

void UsagePageView::showData()
{
    m_isShowingSelection = true;
    m_model->setData(m_controller->data());
    m_isShowingSelection = false;
    showSelection();
    updateChart();
}

void UsagePageView::showSelection()
{
    m_isShowingSelection = true;
    QItemSelection selection;
    for (const QUuid& id : m_controller->tableSelection()) {
        const int row = m_model->rowOf(id);
        if (row >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, UsageTableModel::nameColumn));
    }
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_isShowingSelection = false;
}

void UsagePageView::readSelection()
{
    if (m_isShowingSelection)
        return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        ids.insert(m_model->row(index.row()).id);
    m_controller->setTableSelection(ids);
}

// The chart is made anew from the last reload's slices; showing it loads nothing.
void UsagePageView::updateChart()
{
    delete m_pieChart;
    m_pieChart = nullptr;
    delete m_pieLegend;
    m_pieLegend = nullptr;
    delete m_noChartData;
    m_noChartData = nullptr;
    m_chartArea->setVisible(m_state.isShowPieChart());
    if (!m_state.isShowPieChart())
        return;
    if (m_controller->data().chart.empty()) {
        m_noChartData = new QLabel(tr("No chart data available."));
        m_noChartData->setObjectName(QStringLiteral("noChartData"));
        m_noChartData->setAlignment(Qt::AlignCenter);
        m_chartLayout->addWidget(m_noChartData);
        return;
    }
    m_pieChart = new PieChartView(m_controller->data().chart);
    // The ring takes the height that the legend leaves, whatever the chart would ask for.
    m_pieChart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_chartLayout->addWidget(m_pieChart, 1);
    m_pieLegend = new ChartLegend;
    m_pieLegend->setFont(captionFont(m_pieLegend->font()));
    // The chart's padding continues around its legend.
    m_pieLegend->setContentsMargins(30, 0, 30, 30);
    m_pieLegend->setEntries(m_pieChart->legendEntries());
    m_chartLayout->addWidget(m_pieLegend);
}

} // namespace vemo
