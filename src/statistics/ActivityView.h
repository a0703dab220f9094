#pragma once

#include "tree/EditorServices.h"

#include <QWidget>

class QStackedWidget;
class QTableView;

namespace vemo {

class ActivityList;
class ActivityTableModel;
class ApplicationSettings;
class ContentViewState;
class ModelContext;
class ProjectTreeViewModel;
class TimeEntriesPanel;

// The detail column of every section but Stats: the activities behind the rows selected in
// the content table, in the full or the compact table (one model, two views).
class ActivityView final : public QWidget {
    Q_OBJECT

public:
    ActivityView(ContentViewState& state, ProjectTreeViewModel& treeModel, ModelContext& context,
                 ApplicationSettings& settings, EditorServices services = {}, QWidget* parent = nullptr);

    ActivityList& activityList() { return *m_list; }
    ActivityTableModel& tableModel() { return *m_model; }
    QTableView* fullTable() const { return m_fullTable; }
    QTableView* compactTable() const { return m_compactTable; }
    TimeEntriesPanel* timeEntries() const { return m_timeEntries; }
    // The table now shown.
    QTableView* currentTable() const;

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTableView* makeTable(bool isCompact);
    void showColumnSet();
    void readTableSelection(QTableView* table);

    ContentViewState& m_state;
    // For the editors the menu opens.
    EditorServices m_services;
    ActivityList* m_list = nullptr;
    ActivityTableModel* m_model = nullptr;
    QStackedWidget* m_tables = nullptr;
    QTableView* m_fullTable = nullptr;
    QTableView* m_compactTable = nullptr;
    TimeEntriesPanel* m_timeEntries = nullptr;
};

} // namespace vemo
