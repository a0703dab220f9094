#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace vemo::bench {

// The floor of a store operation: the same SQL stepped straight through the SQLite C API on a
// connection of its own, each column read by its type, with nothing made from the values.
class FloorStatement {
public:
    FloorStatement(sqlite3* database, const std::string& sql);
    ~FloorStatement();
    FloorStatement(const FloorStatement&) = delete;
    FloorStatement& operator=(const FloorStatement&) = delete;

    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view text);
    // Steps through every row, reading every column by its type, then resets the statement
    // (bindings stay). Returns the number of rows.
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
