#pragma once

#include <cstddef>

namespace vemo::detail {

// Memory for the records a fetch makes. Views read a range, drop it and read it again; taking
// the blocks of records just freed spares the heap's slow path for each record (and the
// trimming and faulting-in of its top that follows every large drop). At most 2 MiB stay set
// aside per thread, so memory still follows use.
void* takeRecordBlock(std::size_t size);
void giveRecordBlock(void* block, std::size_t size);

template <typename T>
struct RecordAllocator {
    using value_type = T;
    RecordAllocator() = default;
    template <typename U>
    RecordAllocator(const RecordAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(takeRecordBlock(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { giveRecordBlock(block, count * sizeof(T)); }
    template <typename U>
    bool operator==(const RecordAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace vemo::detail
