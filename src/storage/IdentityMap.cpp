#include "storage/IdentityMap.h"

#include <algorithm>
#include <bit>

namespace vemo {

namespace {

constexpr size_t kMinimumCapacity = 16;
// Up to this size a table is kept when its records go, so that reading a range again after
// dropping it does not grow the table anew; beyond it, the table shrinks with use.
constexpr size_t kKeptCapacity = 8192;

} // namespace

size_t IdentityMap::home(qint64 pk) const
{
    // Fibonacci hashing: a range's consecutive row numbers would otherwise fill one long run
    // of slots, and every removal would walk the rest of it.
    return size_t((quint64(pk) * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(m_entries.size())));
}

Record* IdentityMap::find(qint64 pk) const
{
    if (m_count == 0)
        return nullptr;
    const size_t mask = m_entries.size() - 1;
    for (size_t i = home(pk); m_entries[i].record; i = (i + 1) & mask) {
        if (m_entries[i].pk == pk)
            return m_entries[i].record;
    }
    return nullptr;
}

void IdentityMap::insert(qint64 pk, Record* record)
{
    if ((m_count + 1) * 2 > m_entries.size())
        rehash(std::max(kMinimumCapacity, m_entries.size() * 2));
    const size_t mask = m_entries.size() - 1;
    size_t i = home(pk);
    while (m_entries[i].record && m_entries[i].pk != pk)
        i = (i + 1) & mask;
    if (!m_entries[i].record)
        ++m_count;
    m_entries[i] = Entry{pk, record};
}

void IdentityMap::erase(qint64 pk, const Record* record)
{
    if (m_count == 0)
        return;
    const size_t mask = m_entries.size() - 1;
    size_t hole = home(pk);
    while (m_entries[hole].record && m_entries[hole].pk != pk)
        hole = (hole + 1) & mask;
    if (m_entries[hole].record != record)
        return;
    // Moves back every later entry of the run that may sit in the hole, so that no lookup
    // stops short of it at an empty slot.
    for (size_t next = (hole + 1) & mask; m_entries[next].record; next = (next + 1) & mask) {
        const size_t wanted = home(m_entries[next].pk);
        const bool staysPut = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (!staysPut) {
            m_entries[hole] = m_entries[next];
            hole = next;
        }
    }
    m_entries[hole] = Entry{};
    --m_count;
    if (m_entries.size() > kKeptCapacity && m_count * 8 < m_entries.size())
        rehash(m_entries.size() / 2);
}

void IdentityMap::rehash(size_t capacity)
{
    std::vector<Entry> entries(capacity);
    std::swap(entries, m_entries);
    const size_t mask = capacity - 1;
    for (const Entry& entry : entries) {
        if (!entry.record)
            continue;
        size_t i = home(entry.pk);
        while (m_entries[i].record)
            i = (i + 1) & mask;
        m_entries[i] = entry;
    }
}

} // namespace vemo
