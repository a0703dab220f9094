#include "tree/ProjectTreeView.h"

#include "model/ProjectTreeViewModel.h"
#include "model/SharedState.h"
#include "storage/ProjectQueries.h"
#include "tree/EditorWindows.h"
#include "widgets/ColorAssets.h"
#include "widgets/ContentViewState.h"
#include "widgets/FloatingWindow.h"
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vemo {

namespace {

constexpr int kRowHeight = 24;
constexpr int kIconSize = 15;
constexpr int kIconGap = 4;
constexpr int kDurationWidth = 60;

struct RowWidths {
    int nameMin;
    int nameMax;
    bool isDurationFixed;
};

// Name part (icon and text; for filters the text alone) and duration part of each row kind.
RowWidths rowWidths(ProjectTreeItemModel::Kind kind)
{
    switch (kind) {
    case ProjectTreeItemModel::Kind::root: return {100, 314, true};
    case ProjectTreeItemModel::Kind::project: return {100, 300, false};
    case ProjectTreeItemModel::Kind::filter: return {82, 132, false};
    }
    return {100, 300, false};
}

QString rowSymbol(ProjectTreeItemModel::Kind kind)
{
    switch (kind) {
    case ProjectTreeItemModel::Kind::root: return QStringLiteral("person");
    case ProjectTreeItemModel::Kind::project: return QStringLiteral("folder");
    case ProjectTreeItemModel::Kind::filter: return QStringLiteral("tag");
    }
    return {};
}

// One row: the symbol, the name (plain text, elided) and the duration at the trailing edge, in
// the background colour while the application is not the active one.
class TreeRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const auto kind = ProjectTreeItemModel::Kind(index.data(ProjectTreeItemModel::KindRole).toInt());
        const RowWidths widths = rowWidths(kind);
        const bool isBackground = ApplicationState::shared().isBackground();
        const bool isSelected = option.state & QStyle::State_Selected;
        const QColor textColor = isBackground ? colorAsset(QStringLiteral("BackgroundTextColor"))
                                 : isSelected ? option.palette.color(QPalette::HighlightedText)
                                              : option.palette.color(QPalette::Text);
        const QColor iconColor = isBackground ? colorAsset(QStringLiteral("BackgroundTextColor"))
                                 : isSelected ? option.palette.color(QPalette::HighlightedText)
                                              : colorAsset(QStringLiteral("TreeIconColor"));

        const QRect rect = option.rect.adjusted(2, 0, -4, 0);
        const QString duration = index.data(ProjectTreeItemModel::DurationTextRole).toString();
        const int durationWidth = widths.isDurationFixed
                                      ? kDurationWidth
                                      : std::max(kDurationWidth, option.fontMetrics.horizontalAdvance(duration));
        const QRect durationRect(rect.right() - durationWidth + 1, rect.top(), durationWidth, rect.height());

        const QRect iconRect(rect.left(), rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize);
        symbolIcon(rowSymbol(kind), iconColor).paint(painter, iconRect);
        const int nameLeft = iconRect.right() + 1 + kIconGap;
        const int namePartMax =
            kind == ProjectTreeItemModel::Kind::filter ? widths.nameMax : widths.nameMax - (nameLeft - rect.left());
        const int nameWidth = std::max(0, std::min(durationRect.left() - nameLeft - 4, namePartMax));
        const QRect nameRect(nameLeft, rect.top(), nameWidth, rect.height());

        painter->save();
        painter->setPen(textColor);
        painter->setFont(option.font);
        const QString name =
            option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameRect.width());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter->drawText(durationRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, duration);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto kind = ProjectTreeItemModel::Kind(index.data(ProjectTreeItemModel::KindRole).toInt());
        const RowWidths widths = rowWidths(kind);
        const int nameMin =
            kind == ProjectTreeItemModel::Kind::filter ? kIconSize + kIconGap + widths.nameMin : widths.nameMin;
        return QSize(nameMin + kDurationWidth + 6, std::max(kRowHeight, option.fontMetrics.height() + 6));
    }
};

} // namespace

ProjectTreeView::ProjectTreeView(ProjectTreeViewModel& treeModel, ContentViewState& state, ModelContext& modelContext,
                                 ApplicationSettings& settings, EditorServices services, QWidget* parent)
    : QTreeView(parent),
      m_treeModel(treeModel),
      m_state(state),
      m_modelContext(modelContext),
      m_settings(settings),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("ProjectTreeView"));
    setAccessibleName(tr("Projects"));
    m_itemModel = new ProjectTreeItemModel(treeModel, this);
    m_itemModel->setDropAction([this] { m_treeModel.saveProjectTree(m_settings); });
    setModel(m_itemModel);
    setItemDelegate(new TreeRowDelegate(this));
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformRowHeights(true);
    setIndentation(14);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The sidebar is one surface.
    QPalette treePalette = palette();
    treePalette.setColor(QPalette::Base, Qt::transparent);
    setPalette(treePalette);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ProjectTreeView::readSelection);
    connect(&m_state, &ContentViewState::selectedItemsChanged, this, &ProjectTreeView::showSelection);
    connect(m_itemModel, &QAbstractItemModel::modelReset, this, [this] {
        showExpansion();
        showArchivedRows();
        showSelection();
    });
    connect(m_itemModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first) {
        if (m_itemModel->kind(parent) == ProjectTreeItemModel::Kind::root && parent.isValid())
            showRow(first);
    });
    connect(&m_treeModel, &ProjectTreeViewModel::projectChanged, this, &ProjectTreeView::showRow);
    connect(&m_treeModel, &ProjectTreeViewModel::isShowArchivedProjectChanged, this, [this] {
        showArchivedRows();
        showArchivedChanged();
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (m_itemModel->kind(index) == ProjectTreeItemModel::Kind::root)
            m_isProjectExpanded = true;
        else
            m_treeModel.setProjectExpanded(m_itemModel->id(index), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (m_itemModel->kind(index) == ProjectTreeItemModel::Kind::root)
            m_isProjectExpanded = false;
        else
            m_treeModel.setProjectExpanded(m_itemModel->id(index), false);
    });
    connect(this, &ProjectTreeView::newProjectRequested, this, [this] { openProjectWindow(std::nullopt); });
    connect(this, &ProjectTreeView::editProjectRequested, this, [this](const QUuid& id) { openProjectWindow(id); });
    connect(this, &ProjectTreeView::newFilterRequested, this,
            [this](const QUuid& projectId) { openFilterWindow(projectId, std::nullopt); });
    connect(this, &ProjectTreeView::editFilterRequested, this,
            [this](const QUuid& projectId, const QUuid& filterId) { openFilterWindow(projectId, filterId); });
    connect(&ApplicationState::shared(), &ApplicationState::isBackgroundChanged, viewport(),
            qOverload<>(&QWidget::update));

    showExpansion();
    showArchivedRows();
    showSelection();
}

void ProjectTreeView::readSelection()
{
    if (m_isShowingSelection)
        return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        ids.insert(m_itemModel->id(index));
    m_state.setSelectedItems(ids);
}

void ProjectTreeView::showSelection()
{
    QItemSelection selection;
    for (const QUuid& id : m_state.selectedItems()) {
        const QModelIndex index = m_itemModel->indexOf(id);
        if (index.isValid())
            selection.select(index, index);
    }
    if (selection == selectionModel()->selection())
        return;
    m_isShowingSelection = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_isShowingSelection = false;
}

void ProjectTreeView::showExpansion()
{
    const QModelIndex root = m_itemModel->rootIndex();
    setExpanded(root, m_isProjectExpanded);
    for (int row = 0; row < m_treeModel.projects().size(); ++row)
        setExpanded(m_itemModel->projectIndex(row), m_treeModel.projects()[row].isExpanded);
}

void ProjectTreeView::showArchivedRows()
{
    for (int row = 0; row < m_treeModel.projects().size(); ++row)
        showRow(row);
}

void ProjectTreeView::showRow(int projectRow)
{
    const ProjectTreeItem& item = m_treeModel.projects()[projectRow];
    setRowHidden(projectRow, m_itemModel->rootIndex(), item.isArchived && !m_treeModel.isShowArchivedProject());
    const QModelIndex index = m_itemModel->projectIndex(projectRow);
    if (isExpanded(index) != item.isExpanded)
        setExpanded(index, item.isExpanded);
}

void ProjectTreeView::showArchivedChanged()
{
    m_state.toggleForceUpdate();
    m_treeModel.saveProjectTree(m_settings);
}

FloatingWindow* ProjectTreeView::openProjectWindow(std::optional<QUuid> projectId)
{
    FloatingWindow* window = openProjectEditorWindow(
        m_treeModel, projectId, m_modelContext, m_services, [this] { closeEditorWindow(); },
        projectEditorOriginOffset());
    window->setObjectName(QStringLiteral("EditProjectWindow"));
    return window;
}

FloatingWindow* ProjectTreeView::openFilterWindow(const QUuid& projectId, std::optional<QUuid> filterId)
{
    return openFilterEditorWindow(m_treeModel, projectId, filterId, m_modelContext, m_state, m_services,
                                  [this] { closeEditorWindow(); });
}

// The window is closed by then; the tree is saved as the editor left it.
void ProjectTreeView::closeEditorWindow()
{
    m_treeModel.saveProjectTree(m_settings);
    m_state.toggleForceUpdate();
}

// Qt's views select on a right press; here only clicks select.
void ProjectTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ProjectTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu* menu = makeMenu(index);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* ProjectTreeView::makeMenu(const QModelIndex& index)
{
    auto* menu = new QMenu(this);
    const QUuid id = m_itemModel->id(index);
    switch (m_itemModel->kind(index)) {
    case ProjectTreeItemModel::Kind::root: {
        menu->addAction(tr("New Project"), this, &ProjectTreeView::newProjectRequested);
        const bool isShown = m_treeModel.isShowArchivedProject();
        QAction* toggle =
            menu->addAction(isShown ? tr("Hide Archived Project") : tr("Show Archived Project"), this,
                            [this] { m_treeModel.setIsShowArchivedProject(!m_treeModel.isShowArchivedProject()); });
        toggle->setObjectName(QStringLiteral("ShowArchivedProjectButton"));
        break;
    }
    case ProjectTreeItemModel::Kind::project: {
        const QString name = index.data().toString();
        QAction* edit = menu->addAction(tr("Edit Project"), this, [this, id] { emit editProjectRequested(id); });
        edit->setObjectName(QStringLiteral("EditProjectButton_") + name);
        menu->addAction(tr("New Filter"), this, [this, id] { emit newFilterRequested(id); });
        break;
    }
    case ProjectTreeItemModel::Kind::filter: {
        const QUuid projectId = m_itemModel->id(index.parent());
        menu->addAction(tr("Edit Filter"), this, [this, projectId, id] { emit editFilterRequested(projectId, id); });
        // The copy reaches the tree through the main window's rebuild on stored filters.
        menu->addAction(tr("Duplicate Filter"), this, [this, id] { duplicateFilter(id, m_modelContext); });
        break;
    }
    }
    return menu;
}

} // namespace vemo
