#include "support/SqliteFloor.h"

#include "model/Record.h"

#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace vemo::bench {

volatile std::int64_t floorSink = 0;

namespace {

void check(sqlite3* database, int result)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(database));
}

} // namespace

std::string columnList(const RecordSchema& schema)
{
    std::string list;
    for (const FieldInfo& field : schema.fields)
        list += (list.empty() ? "" : ", ") + std::string(field.name);
    return list;
}

std::string fetchSql(const RecordSchema& schema, const char* condition)
{
    return "SELECT pk, " + columnList(schema) + " FROM " + schema.table + " WHERE " + condition;
}

FloorStatement::FloorStatement(sqlite3* database, const std::string& sql)
{
    check(database, sqlite3_prepare_v2(database, sql.c_str(), int(sql.size()), &m_statement, nullptr));
}

FloorStatement::~FloorStatement() { sqlite3_finalize(m_statement); }

FloorStatement& FloorStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_db_handle(m_statement), sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

FloorStatement& FloorStatement::bind(int index, std::string_view text)
{
    check(sqlite3_db_handle(m_statement),
          sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT));
    return *this;
}

FloorStatement& FloorStatement::bindNull(int index)
{
    check(sqlite3_db_handle(m_statement), sqlite3_bind_null(m_statement, index));
    return *this;
}

bool FloorStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    sqlite3_reset(m_statement);
    check(sqlite3_db_handle(m_statement), result);
    return false;
}

std::int64_t FloorStatement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::string_view FloorStatement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return {bytes ? bytes : "", size_t(sqlite3_column_bytes(m_statement, column))};
}

std::int64_t FloorStatement::readRow() const
{
    std::int64_t sum = 0;
    for (int i = 0, columns = sqlite3_column_count(m_statement); i < columns; ++i) {
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER: sum += sqlite3_column_int64(m_statement, i); break;
        case SQLITE_NULL: break;
        default: {
            const std::string_view value = text(i);
            sum += std::int64_t(value.size()) + (value.empty() ? 0 : value[0]);
        }
        }
    }
    return sum;
}

std::int64_t FloorStatement::readAll()
{
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    for (; step(); ++rows)
        sum += readRow();
    floorSink = floorSink + sum;
    return rows;
}

void FloorStatement::run()
{
    const int result = sqlite3_step(m_statement);
    sqlite3_reset(m_statement);
    check(sqlite3_db_handle(m_statement), result);
}

FloorConnection::FloorConnection(const QString& path)
{
    const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const std::string message = m_database ? sqlite3_errmsg(m_database) : sqlite3_errstr(result);
        sqlite3_close(m_database);
        throw std::runtime_error(message);
    }
}

FloorConnection::~FloorConnection()
{
    m_statements.clear();
    sqlite3_close(m_database);
}

void FloorConnection::exec(const std::string& sql)
{
    check(m_database, sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, nullptr));
}

FloorStatement& FloorConnection::statement(const std::string& sql)
{
    auto& slot = m_statements[sql];
    if (!slot)
        slot = std::make_unique<FloorStatement>(m_database, sql);
    return *slot;
}

} // namespace vemo::bench
