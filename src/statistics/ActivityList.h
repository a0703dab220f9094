#pragma once

#include "statistics/ActivityDataSet.h"
#include "statistics/ActivityDataSetLoader.h"

#include <QObject>

namespace vemo {

class ApplicationSettings;
class ContentViewState;
class ModelContext;
class ProjectTreeViewModel;

// The activity list's state and actions, without widgets: the rows of the selected range
// behind the rows selected in the content table, their hourly totals, the table's selection
// and what it maps to. It reloads on every change of the watched state (the four selection
// lists, the search text, unify, forceUpdate, show-archived, time entries switched on); a
// reload empties the table's selection, so no action works on rows of an earlier reload.
// The rows are built away from the main thread and replace the shown ones when they come,
// unless a newer reload has started since; their arrival empties the selection again.
class ActivityList final : public QObject {
    Q_OBJECT

public:
    ActivityList(ContentViewState& state, ProjectTreeViewModel& treeModel, ModelContext& context,
                 ApplicationSettings& settings, QObject* parent = nullptr);

    ContentViewState& state() { return m_state; }
    ProjectTreeViewModel& treeModel() { return m_treeModel; }
    ModelContext& modelContext() { return m_context; }
    ApplicationSettings& settings() { return m_settings; }

    // The list was shown (or its other table was): load.
    void handleAppear();
    void updateDataSet();
    // A reload's rows have not come yet.
    bool isReloading() const { return m_shownGeneration != m_generation; }

    const QList<ActivityItem>& dataSet() const { return m_dataSet; }
    const QList<qint64>& hourlyDurationDataSet() const { return m_hourlyDurationDataSet; }

    // Written by the table; maps the selected rows to their activities.
    const QSet<QUuid>& tableRowSelections() const { return m_tableRowSelections; }
    void setTableRowSelections(const QSet<QUuid>& selection);
    const QList<QUuid>& activitySelections() const { return m_activitySelections; }
    bool isDisableOpenUrl() const { return m_isDisableOpenUrl; }
    // The selected row when exactly one is selected.
    const ActivityItem* singleSelectedRow() const;

    // Files the activities under the filter with `filterId` when it is stored and not deleted,
    // rebuilds the usage totals of the days they cover, then reloads every view.
    void assignSelection(const QList<QUuid>& activityIds, const QUuid& filterId);
    // Soft-deletes the selected activities, rebuilds the days they covered, reloads.
    void deleteSelection();
    // Opens the selected rows' web addresses (http and https only) in the browser.
    void openSelectedUrls();
    // Puts the single selected row's title, a line feed and its URL on the clipboard.
    void copySelection();

signals:
    // dataSet and the hourly totals were replaced.
    void dataSetChanged();
    // tableRowSelections (and so the mapping) changed.
    void selectionChanged();

private:
    void rebuildDaysOf(const QList<QUuid>& activityIds);
    void showDataSet(quint64 generation, ActivityDataSet dataSet);

    ContentViewState& m_state;
    ProjectTreeViewModel& m_treeModel;
    ModelContext& m_context;
    ApplicationSettings& m_settings;
    QList<ActivityItem> m_dataSet;
    QList<qint64> m_hourlyDurationDataSet;
    QSet<QUuid> m_tableRowSelections;
    QList<QUuid> m_activitySelections;
    bool m_isDisableOpenUrl = false;
    // Counts the reloads that reached the store; the rows shown are those of m_shownGeneration.
    quint64 m_generation = 0;
    quint64 m_shownGeneration = 0;
    ActivityDataSetLoader m_loader;
};

} // namespace vemo
