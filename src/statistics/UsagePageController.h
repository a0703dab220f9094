#pragma once

#include "statistics/UsageAggregation.h"

#include <QObject>
#include <QSet>
#include <QUuid>

namespace vemo {

class ContentViewState;

// One usage page without its widgets: it reloads on the page's triggers, holds the rows and
// the table's selection, and exports the selected rows' keys to the main window's list for
// its section. After a reload the rows whose keys are still exported are selected again, so
// the table shows selected what the activity list lists.
class UsagePageController final : public QObject {
    Q_OBJECT

public:
    UsagePageController(UsagePageKind kind, ContentViewState& state, ProjectTreeViewModel& tree, ModelContext& context,
                        QObject* parent = nullptr);

    UsagePageKind kind() const { return m_kind; }
    const UsagePageData& data() const { return m_data; }
    const QSet<QUuid>& tableSelection() const { return m_tableSelection; }
    // Written by the table; exports when it changes.
    void setTableSelection(const QSet<QUuid>& selection);

    // The page is shown: load, then export its (empty) selection.
    void appear();
    // A trigger: load, then select the rows whose keys are exported.
    void reload();

    // The section's exported list, as keys.
    QList<UsageKey> exportedKeys() const;

signals:
    void reloaded();
    void tableSelectionChanged();

private:
    bool load();
    void exportSelection();

    UsagePageKind m_kind;
    ContentViewState& m_state;
    ProjectTreeViewModel& m_tree;
    ModelContext& m_context;
    UsagePageData m_data;
    QSet<QUuid> m_tableSelection;
};

} // namespace vemo
