#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace vemo {

class Record;

// The record objects of one kind that someone holds, by row number. A record leaves the map
// from its destructor, so an entry never outlives its object. Open addressing with linear
// probing: finding, adding and removing an entry allocate nothing but the table.
class IdentityMap {
public:
    // The object of `pk`, or nullptr when no one holds one.
    Record* find(qint64 pk) const;
    void insert(qint64 pk, Record* record);
    // Removes the entry of `pk` when it is `record`'s.
    void erase(qint64 pk, const Record* record);
    size_t size() const { return m_count; }

    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const Entry& entry : m_entries)
            if (entry.record)
                visit(*entry.record);
    }

private:
    struct Entry {
        qint64 pk = 0;
        Record* record = nullptr;
    };

    size_t home(qint64 pk) const;
    void rehash(size_t capacity);

    std::vector<Entry> m_entries;
    size_t m_count = 0;
};

} // namespace vemo
