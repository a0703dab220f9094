#include "statistics/UsagePageController.h"

#include "widgets/ContentViewState.h"

namespace vemo {

UsagePageController::UsagePageController(UsagePageKind kind, ContentViewState& state, ProjectTreeViewModel& tree,
                                         ModelContext& context, QObject* parent)
    : QObject(parent),
      m_kind(kind),
      m_state(state),
      m_tree(tree),
      m_context(context),
      m_reload(*this, [this] { reload(); })
{
    connect(&state, &ContentViewState::minSelectedDateChanged, this, &UsagePageController::requestReload);
    connect(&state, &ContentViewState::maxSelectedDateChanged, this, &UsagePageController::requestReload);
    connect(&state, &ContentViewState::forceUpdateChanged, this, &UsagePageController::requestReload);
    connect(&tree, &ProjectTreeViewModel::isShowArchivedProjectChanged, this, &UsagePageController::requestReload);
    if (kind == UsagePageKind::projects || kind == UsagePageKind::tags)
        connect(&tree, &ProjectTreeViewModel::projectsChanged, this, &UsagePageController::requestReload);
}

void UsagePageController::appear()
{
    m_reload.cancel();
    load();
    exportSelection();
}

void UsagePageController::reload()
{
    if (!load())
        return;
    const QSet<QUuid> kept = rowsOfKeys(m_data.table, exportedKeys());
    if (kept != m_tableSelection)
        setTableSelection(kept);
}

bool UsagePageController::load()
{
    auto loaded = loadUsagePage(m_kind, m_tree, m_state.minSelectedDate(), m_state.maxSelectedDate(), m_context);
    if (!loaded)
        return false;
    m_data = std::move(*loaded);
    emit reloaded();
    return true;
}

void UsagePageController::setTableSelection(const QSet<QUuid>& selection)
{
    if (selection == m_tableSelection)
        return;
    m_tableSelection = selection;
    emit tableSelectionChanged();
    exportSelection();
}

QList<UsageKey> UsagePageController::exportedKeys() const
{
    switch (m_kind) {
    case UsagePageKind::projects: return usageKeys(m_state.projectSelections());
    case UsagePageKind::tags: return usageKeys(m_state.filterSelections());
    case UsagePageKind::applications: return usageKeys(m_state.applicationSelections());
    case UsagePageKind::websites: return usageKeys(m_state.websiteSelections());
    }
    return {};
}

void UsagePageController::exportSelection()
{
    const QList<UsageKey> keys = selectedKeys(m_data.table, m_tableSelection);
    switch (m_kind) {
    case UsagePageKind::projects: m_state.setProjectSelections(uuidKeys(keys)); break;
    case UsagePageKind::tags: m_state.setFilterSelections(uuidKeys(keys)); break;
    case UsagePageKind::applications: m_state.setApplicationSelections(textKeys(keys)); break;
    case UsagePageKind::websites: m_state.setWebsiteSelections(textKeys(keys)); break;
    }
}

} // namespace vemo
