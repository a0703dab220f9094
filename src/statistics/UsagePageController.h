#pragma once

#include "statistics/FoldedReload.h"
#include "statistics/UsageAggregation.h"

#include <QObject>
#include <QSet>
#include <QUuid>

namespace vemo {

class ContentViewState;

// One usage page without its widgets: it reloads on the page's triggers (once for all those
// of one turn of the event loop), holds the rows and the table's selection, and exports the
// selected rows' keys to the main window's list for its section. After a reload the rows
// whose keys are still exported are selected again, so the table shows selected what the
// activity list lists.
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
    // A trigger: at the end of this turn of the event loop, load, then select the rows whose
    // keys are exported. The triggers of one turn make one reload.
    void requestReload() { m_reload.request(); }

    // The section's exported list, as keys.
    QList<UsageKey> exportedKeys() const;

signals:
    void reloaded();
    void tableSelectionChanged();

private:
    void reload();
    bool load();
    void exportSelection();

    UsagePageKind m_kind;
    ContentViewState& m_state;
    ProjectTreeViewModel& m_tree;
    ModelContext& m_context;
    UsagePageData m_data;
    QSet<QUuid> m_tableSelection;
    FoldedReload m_reload;
};

} // namespace vemo
