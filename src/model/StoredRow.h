#pragma once

#include <QString>

#include <memory>

struct sqlite3_stmt;

namespace vemo::detail {

// Short texts read lately, by their stored bytes. Names, bundle identifiers and domains recur
// in nearly every row of a fetch and from one fetch to the next; they share one string instead
// of each row decoding and allocating its own.
class TextCache {
public:
    TextCache();
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    QString text(const char* bytes, int size);

private:
    struct Entry;
    std::unique_ptr<Entry[]> m_entries;
};

// The columns of one fetched row that hold a record's fields, read in declaration order.
class StoredRow {
public:
    StoredRow(sqlite3_stmt* statement, int firstColumn, TextCache& texts)
        : statement(statement),
          column(firstColumn),
          texts(texts)
    {
    }

    sqlite3_stmt* const statement;
    int column;
    TextCache& texts;
};

} // namespace vemo::detail
