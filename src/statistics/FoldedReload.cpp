#include "statistics/FoldedReload.h"

namespace vemo {

FoldedReload::FoldedReload(QObject& owner, std::function<void()> reload) : m_owner(owner), m_reload(std::move(reload))
{
}

void FoldedReload::request()
{
    if (m_isPending)
        return;
    m_isPending = true;
    // Queued on the owner: dropped with it, and run after the handlers of this turn.
    QMetaObject::invokeMethod(
        &m_owner,
        [this] {
            if (!m_isPending)
                return;
            m_isPending = false;
            m_reload();
        },
        Qt::QueuedConnection);
}

} // namespace vemo
