#include "statistics/UsageTableModel.h"

#include "model/SharedHelpers.h"
#include "widgets/SymbolIcons.h"

#include <QPixmap>

namespace vemo {

QString nameColumnTitle(UsagePageKind kind)
{
    switch (kind) {
    case UsagePageKind::projects: return UsageTableModel::tr("Project");
    case UsagePageKind::tags: return UsageTableModel::tr("Tag");
    case UsagePageKind::applications: return UsageTableModel::tr("Application");
    case UsagePageKind::websites: return UsageTableModel::tr("Domain");
    }
    return {};
}

UsageTableModel::UsageTableModel(UsagePageKind kind, QObject* parent) : QAbstractTableModel(parent), m_kind(kind) {}

void UsageTableModel::setData(const UsagePageData& data)
{
    beginResetModel();
    m_data = data;
    endResetModel();
}

void UsageTableModel::setAppIcons(const QHash<QString, QImage>& icons)
{
    m_appIcons = icons;
    if (!m_data.table.empty())
        emit dataChanged(index(0, nameColumn), index(rowCount() - 1, nameColumn), {Qt::DecorationRole});
}

int UsageTableModel::rowOf(const QUuid& id) const
{
    for (size_t i = 0; i < m_data.table.size(); ++i) {
        if (m_data.table[i].id == id)
            return int(i);
    }
    return -1;
}

int UsageTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_data.table.size());
}

int UsageTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant UsageTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UsageRow& item = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case durationColumn: return formatDuration(item.duration);
        case ratioColumn: return ratioText(item.duration, m_data.durationTotal);
        default: return item.name;
        }
    case Qt::TextAlignmentRole:
        return index.column() == nameColumn ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::DecorationRole: return index.column() == nameColumn ? decoration(item) : QVariant();
    default: return {};
    }
}

QVariant UsageTableModel::decoration(const UsageRow& row) const
{
    if (m_kind == UsagePageKind::websites)
        return symbolIcon(QStringLiteral("globe"));
    if (m_kind != UsagePageKind::applications)
        return {};
    const auto icon = m_appIcons.constFind(std::get<QString>(row.key));
    if (icon != m_appIcons.constEnd())
        return QPixmap::fromImage(*icon);
    return symbolIcon(QStringLiteral("questionmark.app.dashed"));
}

QVariant UsageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case durationColumn: return tr("Duration");
    case ratioColumn: return tr("Ratio");
    case nameColumn: return nameColumnTitle(m_kind);
    }
    return {};
}

} // namespace vemo
