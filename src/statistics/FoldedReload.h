#pragma once

#include <QObject>

#include <functional>

namespace vemo {

// A reload asked for any number of times in one turn of the event loop runs once, when the
// turn's work is done: each reload recomputes everything from the store, so one reload
// after the last change gives what a reload after each would. Kept as a member of its
// owner, whose end drops a pending reload.
class FoldedReload {
public:
    FoldedReload(QObject& owner, std::function<void()> reload);

    // A reload at the end of this turn; asking again before it runs changes nothing.
    void request();
    // The owner loaded just now by other means: the pending reload is not needed.
    void cancel() { m_isPending = false; }

private:
    QObject& m_owner;
    std::function<void()> m_reload;
    bool m_isPending = false;
};

} // namespace vemo
