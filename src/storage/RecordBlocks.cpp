#include "storage/RecordBlocks.h"

#include <new>

namespace vemo::detail {

namespace {

constexpr std::size_t kKeptBytes = 2 * 1024 * 1024;
constexpr int kSizes = 8;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so that records freed late in the thread's exit still find it.
struct KeptBlocks {
    std::size_t sizes[kSizes];
    FreeBlock* heads[kSizes];
    std::size_t keptBytes;
};

thread_local KeptBlocks kept{};

int slotOf(std::size_t size, bool isAdding)
{
    for (int i = 0; i < kSizes; ++i) {
        if (kept.sizes[i] == size)
            return i;
        if (kept.sizes[i] == 0) {
            if (!isAdding)
                return -1;
            kept.sizes[i] = size;
            return i;
        }
    }
    return -1;
}

} // namespace

void* takeRecordBlock(std::size_t size)
{
    const int slot = slotOf(size, false);
    if (slot >= 0 && kept.heads[slot]) {
        FreeBlock* block = kept.heads[slot];
        kept.heads[slot] = block->next;
        kept.keptBytes -= size;
        return block;
    }
    return ::operator new(size);
}

void giveRecordBlock(void* block, std::size_t size)
{
    const int slot = slotOf(size, true);
    // Blocks of the kind just read take the place of those of kinds read before.
    for (int other = 0; slot >= 0 && other < kSizes && kept.keptBytes + size > kKeptBytes; ++other) {
        while (other != slot && kept.heads[other] && kept.keptBytes + size > kKeptBytes) {
            FreeBlock* released = kept.heads[other];
            kept.heads[other] = released->next;
            kept.keptBytes -= kept.sizes[other];
            ::operator delete(released, kept.sizes[other]);
        }
    }
    if (slot < 0 || kept.keptBytes + size > kKeptBytes) {
        ::operator delete(block, size);
        return;
    }
    kept.heads[slot] = new (block) FreeBlock{kept.heads[slot]};
    kept.keptBytes += size;
}

} // namespace vemo::detail
