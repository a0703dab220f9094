#pragma once

#include <QAbstractTableModel>
#include <QTimeZone>

namespace vemo {

class ActivityList;
class ContentViewState;

// The activity list's rows as one read-only table in the full column order; the compact
// view shows Duration, Title and Url of the same model. Cells are the row's texts as they are.
class ActivityTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { duration, project, tag, application, start, end, title, url, columnCount_ };

    ActivityTableModel(ActivityList& list, ContentViewState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString timeText(const QDateTime& moment) const;

    ActivityList& m_list;
    ContentViewState& m_state;
    QTimeZone m_zone;
};

} // namespace vemo
