#pragma once

#include <QString>

namespace vemo {

// Where the program's usage events go ("Start", ...): fire and forget. The network sender is
// in platform/UsageEvents.h; tests hand in their own.
class UsageEventSender {
public:
    virtual ~UsageEventSender() = default;
    virtual void send(const QString& eventName) = 0;
};

} // namespace vemo
