#include "statistics/ActivityTableModel.h"

#include "model/Clock.h"
#include "model/SharedHelpers.h"
#include "statistics/ActivityList.h"
#include "widgets/ContentViewState.h"
#include "widgets/SymbolIcons.h"

#include <QIcon>
#include <QPixmap>
#include <QTextDocument>

namespace vemo {

namespace {

constexpr int kIconSize = 15;

QIcon missingAppIcon()
{
    static const QIcon icon = symbolIcon(QStringLiteral("questionmark.app.dashed"));
    return icon;
}

} // namespace

ActivityTableModel::ActivityTableModel(ActivityList& list, ContentViewState& state, QObject* parent)
    : QAbstractTableModel(parent),
      m_list(list),
      m_state(state)
{
    const auto reset = [this] {
        beginResetModel();
        m_zone = QTimeZone(Clock::current().timeZoneId().toUtf8());
        endResetModel();
    };
    reset();
    connect(&m_list, &ActivityList::dataSetChanged, this, reset);
    connect(&m_state, &ContentViewState::appIconsChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, application), index(rowCount() - 1, application), {Qt::DecorationRole});
    });
}

int ActivityTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list.dataSet().size());
}

int ActivityTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QString ActivityTableModel::timeText(const QDateTime& moment) const
{
    return (m_zone.isValid() ? moment.toTimeZone(m_zone) : moment).toString(QStringLiteral("HH:mm:ss"));
}

QVariant ActivityTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActivityItem& row = m_list.dataSet()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (Column(index.column())) {
        case duration: return formatDuration(row.duration);
        case project: return row.projectName;
        case tag: return row.tagName;
        case application: return row.appName;
        case start: return timeText(row.startAt);
        case end: return timeText(row.endAt);
        case title: return row.title;
        case url: return row.url;
        case columnCount_: break;
        }
        break;
    case Qt::ToolTipRole:
        // Page titles and addresses are shown as plain text, never as markup.
        if (index.column() == title || index.column() == url) {
            const QString& text = index.column() == title ? row.title : row.url;
            if (!text.isEmpty())
                return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == application) {
            const auto icon = m_state.appIcons().constFind(row.appBundleId);
            if (icon != m_state.appIcons().constEnd())
                return QPixmap::fromImage(*icon);
            return missingAppIcon().pixmap(kIconSize, kIconSize);
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == duration || index.column() == start || index.column() == end)
            return QVariant::fromValue(Qt::AlignTrailing | Qt::AlignVCenter);
        break;
    default: break;
    }
    return {};
}

QVariant ActivityTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case duration: return tr("Duration");
    case project: return tr("Project");
    case tag: return tr("Tag");
    case application: return tr("Application");
    case start: return tr("Start");
    case end: return tr("End");
    case title: return tr("Title");
    case url: return tr("Url");
    case columnCount_: break;
    }
    return {};
}

} // namespace vemo
