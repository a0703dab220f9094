#include "statistics/ActivityView.h"

#include "statistics/ActivityList.h"
#include "statistics/ActivityMenu.h"
#include "statistics/ActivityTableModel.h"
#include "statistics/TimeEntriesPanel.h"
#include "widgets/ContentViewState.h"
#include "widgets/LayoutConstants.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vemo {

namespace {

struct ColumnLimits {
    int column;
    layout::ColumnWidth width;
};

const ColumnLimits kColumns[] = {
    {ActivityTableModel::duration, layout::durationColumnWidth},
    {ActivityTableModel::project, layout::projectColumnWidth},
    {ActivityTableModel::tag, layout::tagColumnWidth},
    {ActivityTableModel::application, layout::applicationColumnWidth},
    {ActivityTableModel::start, layout::startColumnWidth},
    {ActivityTableModel::end, layout::endColumnWidth},
    {ActivityTableModel::title, layout::titleColumnWidth},
    {ActivityTableModel::url, layout::urlColumnWidth},
};

bool isCompactColumn(int column)
{
    return column == ActivityTableModel::duration || column == ActivityTableModel::title
           || column == ActivityTableModel::url;
}

// Each column starts at its ideal width and the user may resize it within its limits.
void applyColumnWidths(QTableView* table)
{
    QHeaderView* header = table->horizontalHeader();
    header->setMinimumSectionSize(std::min_element(std::begin(kColumns), std::end(kColumns), [](auto& a, auto& b) {
                                      return a.width.min < b.width.min;
                                  })->width.min);
    for (const ColumnLimits& limits : kColumns) {
        header->resizeSection(limits.column, limits.width.ideal);
        if (limits.width.min == limits.width.max)
            header->setSectionResizeMode(limits.column, QHeaderView::Fixed);
    }
    QObject::connect(header, &QHeaderView::sectionResized, header, [header](int column, int, int size) {
        // Hiding a column resizes it to 0: it keeps no room.
        if (size == 0)
            return;
        const layout::ColumnWidth& width = kColumns[column].width;
        const int bounded = std::clamp(size, width.min, width.max);
        if (bounded != size)
            header->resizeSection(column, bounded);
    });
}

} // namespace

ActivityView::ActivityView(ContentViewState& state, ProjectTreeViewModel& treeModel, ModelContext& context,
                           ApplicationSettings& settings, EditorServices services, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("ActivityView"));
    setAccessibleName(tr("Activities"));
    m_list = new ActivityList(state, treeModel, context, settings, this);
    m_model = new ActivityTableModel(*m_list, state, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tables = new QStackedWidget;
    m_fullTable = makeTable(false);
    m_fullTable->setObjectName(QStringLiteral("ActivityTable"));
    m_compactTable = makeTable(true);
    m_tables->addWidget(m_fullTable);
    m_tables->addWidget(m_compactTable);
    layout->addWidget(m_tables, 1);
    m_timeEntries = new TimeEntriesPanel(*m_list, state);
    layout->addWidget(m_timeEntries);
    m_tables->setCurrentWidget(m_state.isCompactColumns() ? m_compactTable : m_fullTable);

    // The newly shown table appears: it loads afresh, with no row selected.
    connect(&m_state, &ContentViewState::isCompactColumnsChanged, this, [this] {
        showColumnSet();
        m_list->handleAppear();
    });
    connect(m_list, &ActivityList::selectionChanged, this, [this] {
        if (m_list->tableRowSelections().isEmpty())
            currentTable()->clearSelection();
    });
}

QTableView* ActivityView::currentTable() const { return static_cast<QTableView*>(m_tables->currentWidget()); }

QTableView* ActivityView::makeTable(bool isCompact)
{
    auto* table = new QTableView;
    table->setAccessibleName(isCompact ? tr("Activities, compact columns") : tr("Activities"));
    table->setModel(m_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    table->setIconSize(QSize(15, 15));
    applyColumnWidths(table);
    for (const ColumnLimits& limits : kColumns)
        table->setColumnHidden(limits.column, isCompact && !isCompactColumn(limits.column));
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, table] { readTableSelection(table); });
    return table;
}

void ActivityView::showColumnSet()
{
    QTableView* shown = m_state.isCompactColumns() ? m_compactTable : m_fullTable;
    currentTable()->clearSelection();
    m_tables->setCurrentWidget(shown);
}

void ActivityView::readTableSelection(QTableView* table)
{
    if (table != currentTable())
        return;
    QSet<QUuid> ids;
    const QList<ActivityItem>& rows = m_list->dataSet();
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        if (index.row() < rows.size())
            ids.insert(rows[index.row()].id);
    }
    m_list->setTableRowSelections(ids);
}

// One menu for the whole list, over the tables and the time entries alike.
void ActivityView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeActivityContextMenu(*m_list, this, m_services);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void ActivityView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_list->handleAppear();
}

} // namespace vemo
