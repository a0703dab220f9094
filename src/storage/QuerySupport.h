#pragma once

#include "model/Clock.h"

#include <memory>
#include <optional>
#include <vector>

namespace vemo {

// What the data-access functions share.

// A failed fetch counts as an empty result; the context has already printed why it failed.
template <typename T>
std::vector<std::shared_ptr<T>> orEmpty(std::optional<std::vector<std::shared_ptr<T>>> fetched)
{
    return fetched ? std::move(*fetched) : std::vector<std::shared_ptr<T>>{};
}

// Records are never removed: deletion flags them, then stamps the moment.
template <typename T>
void softDelete(T& record)
{
    record.setIsDeleted(true);
    record.setUpdatedAt(currentMoment());
}

} // namespace vemo
