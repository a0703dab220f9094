#pragma once

#include "statistics/UsageAggregation.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>

namespace vemo {

// The rows of a usage page as a read-only table: duration, ratio and the page's name column
// (with the application's icon, or the globe, before the name).
class UsageTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { durationColumn, ratioColumn, nameColumn, columnCount_ };

    explicit UsageTableModel(UsagePageKind kind, QObject* parent = nullptr);

    void setData(const UsagePageData& data);
    void setAppIcons(const QHash<QString, QImage>& icons);
    const UsageRow& row(int index) const { return m_data.table[size_t(index)]; }
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant decoration(const UsageRow& row) const;

    UsagePageKind m_kind;
    UsagePageData m_data;
    QHash<QString, QImage> m_appIcons;
};

// The title of the page's name column.
QString nameColumnTitle(UsagePageKind kind);

} // namespace vemo
