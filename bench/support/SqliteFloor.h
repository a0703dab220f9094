#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace vemo {
struct RecordSchema;
}

namespace vemo::bench {

// The schema's fields, comma-separated, in the order of its record's stored row.
std::string columnList(const RecordSchema& schema);
// What the model context runs for an unordered fetch: the row number and every column.
std::string fetchSql(const RecordSchema& schema, const char* condition);

// The floor of a store operation: the same SQL stepped straight through the SQLite C API on a
// connection of its own, each column read by its type, with nothing made from the values.
class FloorStatement {
public:
    FloorStatement(sqlite3* database, const std::string& sql);
    ~FloorStatement();
    FloorStatement(const FloorStatement&) = delete;
    FloorStatement& operator=(const FloorStatement&) = delete;

    FloorStatement& bind(int index, std::int64_t value);
    FloorStatement& bind(int index, std::string_view text);
    FloorStatement& bindNull(int index);
    // Steps to the next row; at the end resets the statement (bindings stay) and returns false.
    bool step();
    std::int64_t integer(int column) const;
    std::string_view text(int column) const;
    // Reads every column of the current row by its type; returns a sum of what it read.
    std::int64_t readRow() const;
    // Steps through every row with readRow, then resets the statement. Returns the number of rows.
    std::int64_t readAll();
    // Steps a statement that returns no rows (a write) to its end, then resets it.
    void run();

    sqlite3_stmt* handle() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

class FloorConnection {
public:
    // Opens `path` read-write without the connection's mutex, as the model context does.
    explicit FloorConnection(const QString& path);
    ~FloorConnection();
    FloorConnection(const FloorConnection&) = delete;
    FloorConnection& operator=(const FloorConnection&) = delete;

    void exec(const std::string& sql);
    // A prepared statement for `sql`, kept for the connection's lifetime.
    FloorStatement& statement(const std::string& sql);

    sqlite3* handle() const { return m_database; }

private:
    sqlite3* m_database = nullptr;
    std::unordered_map<std::string, std::unique_ptr<FloorStatement>> m_statements;
};

// Keeps the compiler from dropping reads whose values are otherwise unused.
extern volatile std::int64_t floorSink;

} // namespace vemo::bench
