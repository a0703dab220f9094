#include "tree/ProjectTreeItemModel.h"

#include "model/ProjectTreeViewModel.h"
#include "model/SharedHelpers.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace vemo {

namespace {

const QString kRowsMimeType = QStringLiteral("application/x-vemo-tree-rows");
constexpr quintptr kRootKey = 0;
constexpr quintptr kProjectKey = 1;

} // namespace

ProjectTreeItemModel::ProjectTreeItemModel(ProjectTreeViewModel& treeModel, QObject* parent)
    : QAbstractItemModel(parent),
      m_treeModel(treeModel)
{
    ProjectTreeViewModel* tree = &m_treeModel;
    connect(tree, &ProjectTreeViewModel::aboutToResetProjects, this, &ProjectTreeItemModel::beginResetModel);
    connect(tree, &ProjectTreeViewModel::projectsReset, this, &ProjectTreeItemModel::endResetModel);
    connect(tree, &ProjectTreeViewModel::durationsChanged, this, &ProjectTreeItemModel::emitAllDurationsChanged);
    connect(tree, &ProjectTreeViewModel::durationTotalChanged, this, [this] {
        emit dataChanged(rootIndex(), rootIndex(), {DurationRole, DurationTextRole, Qt::AccessibleTextRole});
    });
    connect(tree, &ProjectTreeViewModel::projectChanged, this, [this](int row) {
        const QModelIndex changed = projectIndex(row);
        emit dataChanged(changed, changed);
    });
    connect(tree, &ProjectTreeViewModel::filterChanged, this, [this](int projectRow, int filterRow) {
        const QModelIndex changed = index(filterRow, 0, projectIndex(projectRow));
        emit dataChanged(changed, changed);
    });
    connect(tree, &ProjectTreeViewModel::aboutToInsertProject, this,
            [this](int row) { beginInsertRows(rootIndex(), row, row); });
    connect(tree, &ProjectTreeViewModel::projectInserted, this, &ProjectTreeItemModel::endInsertRows);
    connect(tree, &ProjectTreeViewModel::aboutToRemoveProject, this,
            [this](int row) { beginRemoveRows(rootIndex(), row, row); });
    connect(tree, &ProjectTreeViewModel::projectRemoved, this, &ProjectTreeItemModel::endRemoveRows);
    connect(tree, &ProjectTreeViewModel::aboutToInsertFilter, this,
            [this](int projectRow, int row) { beginInsertRows(projectIndex(projectRow), row, row); });
    connect(tree, &ProjectTreeViewModel::filterInserted, this, &ProjectTreeItemModel::endInsertRows);
    connect(tree, &ProjectTreeViewModel::aboutToRemoveFilter, this,
            [this](int projectRow, int row) { beginRemoveRows(projectIndex(projectRow), row, row); });
    connect(tree, &ProjectTreeViewModel::filterRemoved, this, &ProjectTreeItemModel::endRemoveRows);
    connect(tree, &ProjectTreeViewModel::aboutToMoveItems, this, &ProjectTreeItemModel::forgetMovingIndexes);
    connect(tree, &ProjectTreeViewModel::itemsMoved, this, &ProjectTreeItemModel::restoreMovedIndexes);
}

quintptr ProjectTreeItemModel::projectKey(const QUuid& projectId) const
{
    auto found = m_keyById.constFind(projectId);
    if (found != m_keyById.constEnd())
        return *found;
    const quintptr key = quintptr(m_keyById.size()) + 2;
    m_keyById.insert(projectId, key);
    m_idByKey.insert(key, projectId);
    return key;
}

int ProjectTreeItemModel::projectRowOfKey(quintptr key) const
{
    const auto found = m_idByKey.constFind(key);
    return found == m_idByKey.constEnd() ? -1 : m_treeModel.projectRow(*found);
}

QModelIndex ProjectTreeItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, kRootKey);
    switch (kind(parent)) {
    case Kind::root: return createIndex(row, 0, kProjectKey);
    case Kind::project: return createIndex(row, 0, projectKey(m_treeModel.projects()[parent.row()].id));
    case Kind::filter: break;
    }
    return {};
}

QModelIndex ProjectTreeItemModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kRootKey)
        return {};
    if (child.internalId() == kProjectKey)
        return rootIndex();
    const int row = projectRowOfKey(child.internalId());
    return row < 0 ? QModelIndex() : createIndex(row, 0, kProjectKey);
}

int ProjectTreeItemModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    switch (kind(parent)) {
    case Kind::root: return int(m_treeModel.projects().size());
    case Kind::project: return int(m_treeModel.projects()[parent.row()].filters.size());
    case Kind::filter: return 0;
    }
    return 0;
}

int ProjectTreeItemModel::columnCount(const QModelIndex&) const { return 1; }

// The header is hidden, but screen readers read the column's title with each row.
QVariant ProjectTreeItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Projects");
    return QAbstractItemModel::headerData(section, orientation, role);
}

ProjectTreeItemModel::Kind ProjectTreeItemModel::kind(const QModelIndex& index) const
{
    if (index.internalId() == kRootKey)
        return Kind::root;
    return index.internalId() == kProjectKey ? Kind::project : Kind::filter;
}

QUuid ProjectTreeItemModel::id(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    switch (kind(index)) {
    case Kind::root: return m_treeModel.root().id;
    case Kind::project: return m_treeModel.projects()[index.row()].id;
    case Kind::filter: {
        const int row = projectRowOfKey(index.internalId());
        return row < 0 ? QUuid() : m_treeModel.projects()[row].filters[index.row()].id;
    }
    }
    return {};
}

QModelIndex ProjectTreeItemModel::indexOf(const QUuid& id) const
{
    if (id == m_treeModel.root().id)
        return rootIndex();
    const QList<ProjectTreeItem>& projects = m_treeModel.projects();
    for (int row = 0; row < projects.size(); ++row) {
        if (projects[row].id == id)
            return projectIndex(row);
        for (int filter = 0; filter < projects[row].filters.size(); ++filter) {
            if (projects[row].filters[filter].id == id)
                return index(filter, 0, projectIndex(row));
        }
    }
    return {};
}

QVariant ProjectTreeItemModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    QString name;
    qint64 duration = 0;
    bool isArchived = false;
    switch (kind(index)) {
    case Kind::root:
        name = tr("Projects");
        duration = m_treeModel.durationTotal();
        break;
    case Kind::project: {
        const ProjectTreeItem& item = m_treeModel.projects()[index.row()];
        name = item.name;
        duration = item.duration;
        isArchived = item.isArchived;
        break;
    }
    case Kind::filter: {
        const int row = projectRowOfKey(index.internalId());
        if (row < 0)
            return {};
        const FilterTreeItem& item = m_treeModel.projects()[row].filters[index.row()];
        name = item.name;
        duration = item.duration;
        break;
    }
    }
    const bool isRoot = kind(index) == Kind::root;
    // The root shows nothing for zero itself; the other rows get it from the shared text.
    const QString durationText = isRoot && duration == 0 ? QString() : formatDuration(duration);
    switch (role) {
    case Qt::DisplayRole: return name;
    // Rich text around the escaped name: a tooltip would take markup in a name for its own.
    case Qt::ToolTipRole:
        return QStringLiteral("<p style='white-space:pre'>") + name.toHtmlEscaped() + QStringLiteral("</p>");
    case Qt::AccessibleTextRole:
        return durationText.trimmed().isEmpty() ? name : name + QLatin1Char(',') + durationText;
    case IdRole: return id(index);
    case KindRole: return int(kind(index));
    case DurationRole: return duration;
    case DurationTextRole: return durationText;
    case NameIdentifierRole: return isRoot ? QStringLiteral("Edit_TOP") : QStringLiteral("Edit_") + name;
    case DurationIdentifierRole: return isRoot ? QStringLiteral("Duration_TOP") : QStringLiteral("Duration_") + name;
    case IsArchivedRole: return isArchived;
    default: return {};
    }
}

Qt::ItemFlags ProjectTreeItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    switch (kind(index)) {
    case Kind::root: return (result & ~Qt::ItemNeverHasChildren) | Qt::ItemIsDropEnabled;
    case Kind::project: return (result & ~Qt::ItemNeverHasChildren) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    case Kind::filter: return result | Qt::ItemIsDragEnabled;
    }
    return result;
}

QStringList ProjectTreeItemModel::mimeTypes() const { return {kRowsMimeType}; }

// Rows of one parent only; anything else (the root, a mix) makes no drag.
QMimeData* ProjectTreeItemModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    DraggedRows dragged;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || kind(index) == Kind::root)
            return nullptr;
        const int parentProject = kind(index) == Kind::project ? -1 : index.parent().row();
        if (dragged.parentProject != -2 && dragged.parentProject != parentProject)
            return nullptr;
        dragged.parentProject = parentProject;
        dragged.rows.append(index.row());
    }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << dragged.parentProject << dragged.rows;
    auto* data = new QMimeData;
    data->setData(kRowsMimeType, bytes);
    return data;
}

std::optional<ProjectTreeItemModel::DraggedRows> ProjectTreeItemModel::decode(const QMimeData* data) const
{
    if (!data || !data->hasFormat(kRowsMimeType))
        return std::nullopt;
    QByteArray bytes = data->data(kRowsMimeType);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    DraggedRows dragged;
    stream >> dragged.parentProject >> dragged.rows;
    if (stream.status() != QDataStream::Ok || dragged.rows.isEmpty())
        return std::nullopt;
    return dragged;
}

bool ProjectTreeItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                           const QModelIndex& parent) const
{
    // Between two rows only (row -1 is a drop onto `parent`), under the rows' own parent.
    if (action != Qt::MoveAction || row < 0 || !parent.isValid() || row > rowCount(parent))
        return false;
    const auto dragged = decode(data);
    if (!dragged)
        return false;
    if (dragged->parentProject == -1)
        return kind(parent) == Kind::root;
    return kind(parent) == Kind::project && parent.row() == dragged->parentProject;
}

bool ProjectTreeItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const DraggedRows dragged = *decode(data);
    if (dragged.parentProject == -1)
        m_treeModel.moveProjects(dragged.rows, row);
    else
        m_treeModel.moveFilters(m_treeModel.projects()[dragged.parentProject].id, dragged.rows, row);
    if (m_afterDrop)
        m_afterDrop();
    return true;
}

void ProjectTreeItemModel::emitAllDurationsChanged()
{
    const QList<int> roles{DurationRole, DurationTextRole, Qt::AccessibleTextRole};
    const int count = int(m_treeModel.projects().size());
    if (count == 0)
        return;
    emit dataChanged(projectIndex(0), projectIndex(count - 1), roles);
    for (int row = 0; row < count; ++row) {
        const int filters = int(m_treeModel.projects()[row].filters.size());
        if (filters > 0)
            emit dataChanged(index(0, 0, projectIndex(row)), index(filters - 1, 0, projectIndex(row)), roles);
    }
}

// A move keeps every row the view holds on to (selection, current row, expansion): they are
// found again by their ids.
void ProjectTreeItemModel::forgetMovingIndexes()
{
    emit layoutAboutToBeChanged();
    m_movingIndexes = persistentIndexList();
    m_movingIds.clear();
    for (const QModelIndex& index : std::as_const(m_movingIndexes))
        m_movingIds.append(id(index));
}

void ProjectTreeItemModel::restoreMovedIndexes()
{
    QModelIndexList moved;
    for (const QUuid& movedId : std::as_const(m_movingIds))
        moved.append(indexOf(movedId));
    changePersistentIndexList(m_movingIndexes, moved);
    m_movingIndexes.clear();
    m_movingIds.clear();
    emit layoutChanged();
}

} // namespace vemo
