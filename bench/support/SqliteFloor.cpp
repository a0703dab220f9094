#include "support/SqliteFloor.h"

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

FloorStatement::FloorStatement(sqlite3* database, const std::string& sql)
{
    check(database, sqlite3_prepare_v2(database, sql.c_str(), int(sql.size()), &m_statement, nullptr));
}

FloorStatement::~FloorStatement() { sqlite3_finalize(m_statement); }

void FloorStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_db_handle(m_statement), sqlite3_bind_int64(m_statement, index, value));
}

void FloorStatement::bind(int index, std::string_view text)
{
    check(sqlite3_db_handle(m_statement),
          sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT));
}

std::int64_t FloorStatement::readAll()
{
    const int columns = sqlite3_column_count(m_statement);
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    int result;
    while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(m_statement, i)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(m_statement, i);
                break;
            case SQLITE_NULL:
                break;
            default: {
                const unsigned char* text = sqlite3_column_text(m_statement, i);
                const int bytes = sqlite3_column_bytes(m_statement, i);
                sum += bytes + (bytes > 0 ? text[0] : 0);
            }
            }
        }
    }
    sqlite3_reset(m_statement);
    check(sqlite3_db_handle(m_statement), result);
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
