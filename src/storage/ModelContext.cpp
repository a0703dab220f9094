#include "storage/ModelContext.h"

#include "model/Output.h"
#include "model/PrivateFiles.h"
#include "model/Records.h"
#include "model/StoredRow.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

namespace {

constexpr int kUserVersion = 10000; // 1.0.0 as major * 10000 + minor * 100 + patch
// The main thread waits no longer for another connection's lock; the autosave retries.
constexpr int kDefaultBusyTimeout = 100;
constexpr const char* kInfoTable = "VemoStoreInfo";

const char* columnType(FieldType type)
{
    switch (type) {
    case FieldType::Uuid: return "TEXT NOT NULL";
    case FieldType::Text: return "TEXT NOT NULL DEFAULT ''";
    case FieldType::Integer:
    case FieldType::Boolean: return "INTEGER NOT NULL DEFAULT 0";
    case FieldType::Instant: return "INTEGER NOT NULL";
    case FieldType::OptionalText: return "TEXT";
    }
    return "TEXT";
}

std::string createTableSql(const RecordSchema& schema)
{
    std::string sql = std::string("CREATE TABLE ") + schema.table + " (pk INTEGER PRIMARY KEY";
    for (const auto& field : schema.fields)
        sql += std::string(", ") + field.name + " " + columnType(field.type);
    return sql + ")";
}

std::string columnList(const RecordSchema& schema)
{
    std::string list;
    for (const auto& field : schema.fields) {
        if (!list.empty())
            list += ", ";
        list += field.name;
    }
    return list;
}

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value)
{
    if (const auto* number = std::get_if<qint64>(&value))
        statement.bind(index, int64_t(*number));
    else if (const auto* text = std::get_if<QString>(&value))
        statement.bind(index, text->toStdString());
    else
        statement.bind(index);
}

int bindQueryValue(sqlite3_stmt* query, int index, const SqlValue& value)
{
    if (const auto* number = std::get_if<qint64>(&value))
        return sqlite3_bind_int64(query, index, *number);
    if (const auto* text = std::get_if<QString>(&value)) {
        const QByteArray utf8 = text->toUtf8();
        return sqlite3_bind_text(query, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_null(query, index);
}

QString describe(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Creates `path` (mode 0600) when it does not exist yet; an existing file is not touched.
bool ensurePrivateFile(const QString& path, QString* errorDescription)
{
    if (makePrivateFile(path))
        return true;
    *errorDescription = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool isEmptyDatabase(SQLite::Database& database)
{
    return database.execAndGet("SELECT count(*) FROM sqlite_master").getInt64() == 0;
}

void createSchema(SQLite::Database& database)
{
    SQLite::Transaction transaction(database);
    for (const RecordSchema* schema : storeSchema())
        database.exec(createTableSql(*schema));
    // Indexes for the range fetches and the look-ups by project and filter. Unsorted fetches
    // still come in insertion order: the context sorts them by pk.
    database.exec("CREATE INDEX ActivityStartAt ON Activity (startAt)");
    database.exec("CREATE INDEX ActivityProjectId ON Activity (projectId)");
    database.exec("CREATE INDEX ActivityFilterId ON Activity (filterId)");
    database.exec("CREATE INDEX ActivityId ON Activity (id)");
    database.exec("CREATE INDEX TagUsageCreatedAt ON TagUsage (createdAt)");
    database.exec("CREATE INDEX AppUsageCreatedAt ON AppUsage (createdAt)");
    database.exec("CREATE INDEX WebUsageCreatedAt ON WebUsage (createdAt)");
    database.exec("CREATE INDEX TagUsageFilterId ON TagUsage (filterId)");
    database.exec("CREATE INDEX AppUsageFilterId ON AppUsage (filterId)");
    database.exec("CREATE INDEX WebUsageFilterId ON WebUsage (filterId)");
    database.exec(std::string("CREATE TABLE ") + kInfoTable + " (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    SQLite::Statement info(database, std::string("INSERT INTO ") + kInfoTable + " (key, value) VALUES (?, ?)");
    info.bind(1, "schemaVersion");
    info.bind(2, kSchemaVersion);
    info.exec();
    database.exec("PRAGMA user_version = " + std::to_string(kUserVersion));
    transaction.commit();
}

// Checks that an existing database is a store of this program with the schema we read.
bool checkSchema(SQLite::Database& database, QString* errorDescription)
{
    if (!database.tableExists(kInfoTable)) {
        *errorDescription = QStringLiteral("The file is not a Vemo store.");
        return false;
    }
    QString stored;
    {
        SQLite::Statement version(database,
                                  std::string("SELECT value FROM ") + kInfoTable + " WHERE key = 'schemaVersion'");
        if (version.executeStep())
            stored = QString::fromStdString(version.getColumn(0).getString());
    }
    const int userVersion = database.execAndGet("PRAGMA user_version").getInt();
    if (stored != QLatin1String(kSchemaVersion) || userVersion != kUserVersion) {
        *errorDescription =
            QStringLiteral("The store has schema version %1; this version of Vemo reads only %2.")
                .arg(stored.isEmpty() ? QStringLiteral("unknown") : stored, QLatin1String(kSchemaVersion));
        return false;
    }
    for (const RecordSchema* schema : storeSchema()) {
        if (!database.tableExists(schema->table)) {
            *errorDescription = QStringLiteral("The store lacks the table %1.").arg(QLatin1String(schema->table));
            return false;
        }
    }
    return true;
}

// The recorders look up the records of one filter on one day. A store made before these
// indexes existed gets them when it is next opened; one that cannot take them still works,
// only its look-ups read more.
void ensureDayRecordIndexes(SQLite::Database& database)
{
    try {
        SQLite::Statement exists(database, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
        for (const char* table : {"TagUsage", "AppUsage", "WebUsage"}) {
            const std::string name = std::string(table) + "FilterIdCreatedAt";
            exists.bind(1, name);
            exists.executeStep();
            const bool found = exists.getColumn(0).getInt() > 0;
            exists.reset();
            if (!found)
                database.exec("CREATE INDEX " + name + " ON " + table + " (filterId, createdAt)");
        }
    } catch (const std::exception& exception) {
        printLine(describe(exception));
    }
}

// SQLite reads a store whose journal files this user may not write, and fails only at the
// first save. An immediate write transaction proves that saves can succeed, and writes nothing.
bool proveWritable(SQLite::Database& database, const QString& path, QString* errorDescription)
{
    // Without waiting: another writer holding the lock shows that the store is writable.
    database.setBusyTimeout(0);
    try {
        database.exec("BEGIN IMMEDIATE");
        database.exec("ROLLBACK");
    } catch (const SQLite::Exception& exception) {
        if ((exception.getErrorCode() & 0xff) != SQLITE_BUSY) {
            *errorDescription = QStringLiteral("%1 cannot be written: %2").arg(path, describe(exception));
            return false;
        }
    }
    database.setBusyTimeout(kDefaultBusyTimeout);
    return true;
}

} // namespace

ModelContext::ModelContext(std::unique_ptr<SQLite::Database> database, QString path)
    : m_database(std::move(database)),
      m_path(std::move(path)),
      m_texts(std::make_unique<detail::TextCache>())
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(1000);
    connect(&m_autosave, &QTimer::timeout, this, [this] {
        if (!save())
            m_autosave.start();
    });
    for (const RecordSchema* schema : storeSchema()) {
        SQLite::Statement maxPk(*m_database, std::string("SELECT coalesce(max(pk), 0) FROM ") + schema->table);
        maxPk.executeStep();
        m_nextPk[schema] = maxPk.getColumn(0).getInt64() + 1;
    }
}

ModelContext::~ModelContext()
{
    save();
    if (m_inTransaction)
        rollback();
    // Records that outlive the context must not reach back into it.
    for (const auto& [schema, records] : m_identities) {
        records.forEach([](Record& record) { record.m_context = nullptr; });
    }
    m_statements.clear();
    m_queries.clear();
}

std::unique_ptr<ModelContext> ModelContext::open(const QString& path, QString* errorDescription)
{
    QString ignored;
    QString& error = errorDescription ? *errorDescription : ignored;
    if (!ensurePrivateFile(path, &error))
        return nullptr;
    try {
        // Without SQLite's mutexes: the context is used from one thread only.
        auto database =
            std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        // SQLite opens a file that this user may not write read-only. Refused before anything
        // is read, so that no journal file is made beside it.
        if (sqlite3_db_readonly(database->getHandle(), "main") == 1) {
            error = QStringLiteral("%1 cannot be written: it is read-only").arg(path);
            return nullptr;
        }
        database->setBusyTimeout(kDefaultBusyTimeout);
        if (isEmptyDatabase(*database)) {
            if (database->execAndGet("PRAGMA user_version").getInt() != 0) {
                error = QStringLiteral("The file is not a Vemo store.");
                return nullptr;
            }
            database->exec("PRAGMA journal_mode = WAL");
            createSchema(*database);
        } else {
            if (!checkSchema(*database, &error) || !proveWritable(*database, path, &error))
                return nullptr;
            database->exec("PRAGMA journal_mode = WAL");
        }
        ensureDayRecordIndexes(*database);
        // Every commit reaches the disk: what the user has recorded survives a crash.
        database->exec("PRAGMA synchronous = FULL");
        return std::unique_ptr<ModelContext>(new ModelContext(std::move(database), path));
    } catch (const std::exception& exception) {
        error = describe(exception);
        return nullptr;
    }
}

void ModelContext::setBusyTimeout(int milliseconds) { m_database->setBusyTimeout(milliseconds); }

SQLite::Statement& ModelContext::statement(const std::string& sql)
{
    auto& slot = m_statements[sql];
    if (!slot) {
        slot = std::make_unique<SQLite::Statement>(*m_database, sql);
    } else {
        // tryReset: sqlite3_reset repeats the error of a failed last step, which belongs to
        // that use, not to this one.
        slot->tryReset();
        slot->clearBindings();
    }
    return *slot;
}

void ModelContext::QueryFinalizer::operator()(sqlite3_stmt* query) const { sqlite3_finalize(query); }

// The prepared statement of a fetch with no values bound (every use ends in a reset); nullptr
// when it cannot be prepared.
sqlite3_stmt* ModelContext::query(const std::string& sql)
{
    const auto found = m_queries.find(sql);
    if (found != m_queries.end()) {
        sqlite3_clear_bindings(found->second.get());
        return found->second.get();
    }
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(m_database->getHandle(), sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &prepared,
                           nullptr)
        != SQLITE_OK)
        return nullptr;
    m_queries.emplace(sql, prepared);
    return prepared;
}

bool ModelContext::beginTransaction()
{
    if (m_inTransaction)
        return true;
    try {
        m_database->exec("BEGIN IMMEDIATE");
    } catch (const std::exception& exception) {
        report(exception);
        return false;
    }
    m_inTransaction = true;
    return true;
}

void ModelContext::report(const std::exception& exception)
{
    m_lastError = describe(exception);
    printLine(m_lastError);
}

void ModelContext::rollback()
{
    if (!sqlite3_get_autocommit(m_database->getHandle())) {
        try {
            m_database->exec("ROLLBACK");
        } catch (const std::exception&) {
        }
    }
    m_inTransaction = false;
}

bool ModelContext::execute(const Operation& operation)
{
    try {
        auto& sql = statement(operation.sql);
        for (size_t i = 0; i < operation.bindings.size(); ++i)
            bindValue(sql, int(i) + 1, operation.bindings[i]);
        sql.exec();
        return true;
    } catch (const std::exception& exception) {
        report(exception);
        return false;
    }
}

// Brings the database back in line with the pending changes after a transaction was lost.
bool ModelContext::recover()
{
    if (!m_needsReplay)
        return true;
    if (m_inTransaction)
        rollback();
    if (!beginTransaction())
        return false;
    for (const auto& operation : m_pending) {
        if (!execute(operation)) {
            rollback();
            return false;
        }
    }
    m_needsReplay = false;
    return true;
}

void ModelContext::apply(Operation operation)
{
    m_pending.push_back(std::move(operation));
    if (!m_autosave.isActive())
        m_autosave.start();
    // Replayed by the next save: waiting for the lock again at every write would hold up the
    // main thread once per write.
    if (m_needsReplay)
        return;
    if (!beginTransaction() || !execute(m_pending.back())) {
        rollback();
        m_needsReplay = true;
    }
}

void ModelContext::insertRecord(const std::shared_ptr<Record>& record, const RecordSchema& schema)
{
    if (!record || record->m_context)
        return;
    qint64& next = m_nextPk[&schema];
    const qint64 pk = next++;
    Operation insert;
    insert.sql = std::string("INSERT INTO ") + schema.table + " (pk, " + columnList(schema) + ") VALUES (?";
    insert.bindings.reserve(schema.fields.size() + 1);
    insert.bindings.emplace_back(pk);
    for (int i = 0; i < int(schema.fields.size()); ++i) {
        insert.sql += ", ?";
        insert.bindings.push_back(record->fieldValue(i));
    }
    insert.sql += ")";
    record->m_context = this;
    record->m_pk = pk;
    m_identities[&schema].insert(pk, record.get());
    apply(std::move(insert));
    ++m_changeCounts[&schema];
    emit recordsChanged(QLatin1String(schema.table));
}

void ModelContext::fieldWritten(Record& record, int field)
{
    const RecordSchema& schema = record.schema();
    Operation update;
    update.sql =
        std::string("UPDATE ") + schema.table + " SET " + schema.fields[size_t(field)].name + " = ? WHERE pk = ?";
    update.bindings = {record.fieldValue(field), record.m_pk};
    apply(std::move(update));
    ++m_changeCounts[&schema];
    emit recordsChanged(QLatin1String(schema.table));
}

size_t ModelContext::heldRecordCount() const
{
    size_t count = 0;
    for (const auto& [schema, records] : m_identities)
        count += records.size();
    return count;
}

void ModelContext::forget(const RecordSchema& schema, const Record& record)
{
    const auto records = m_identities.find(&schema);
    if (records != m_identities.end())
        records->second.erase(record.m_pk, &record);
}

ModelContext::FetchOutcome ModelContext::fetchRecords(const RecordSchema& schema, const RecordSink& sink,
                                                      const char* condition, const std::vector<SqlValue>& bindings,
                                                      const char* orderBy)
{
    // Without an order of its own a fetch is put in store order by the caller, when the rows
    // did not come in it: SQLite gives a range's rows in index order, which is nearly always
    // store order already, and its sorter would copy every row.
    const bool wantsStoreOrder = !orderBy || !*orderBy;
    std::string sql = "SELECT pk, " + columnList(schema) + " FROM " + schema.table;
    if (condition && *condition)
        sql += std::string(" WHERE ") + condition;
    if (!wantsStoreOrder)
        sql += std::string(" ORDER BY ") + orderBy + ", pk";
    sqlite3* database = m_database->getHandle();
    sqlite3_stmt* rows = query(sql);
    int status = rows ? SQLITE_OK : SQLITE_ERROR;
    for (size_t i = 0; status == SQLITE_OK && i < bindings.size(); ++i)
        status = bindQueryValue(rows, int(i) + 1, bindings[i]);
    if (status != SQLITE_OK) {
        printLine(QString::fromUtf8(sqlite3_errmsg(database)));
        return FetchOutcome::Failed;
    }
    // Reset however the stepping ends: a statement left in its rows keeps its read open.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> resetAtEnd(rows, &sqlite3_reset);
    auto& identities = m_identities[&schema];
    bool isSorted = true;
    qint64 lastPk = std::numeric_limits<qint64>::min();
    while ((status = sqlite3_step(rows)) == SQLITE_ROW) {
        const qint64 pk = sqlite3_column_int64(rows, 0);
        isSorted = isSorted && pk > lastPk;
        lastPk = pk;
        std::shared_ptr<Record> record;
        if (Record* held = identities.find(pk)) {
            record = held->shared_from_this();
        } else {
            record = sink.make();
            detail::StoredRow row(rows, 1, *m_texts);
            record->loadStoredRow(row);
            record->m_context = this;
            record->m_pk = pk;
            identities.insert(pk, record.get());
        }
        sink.add(sink.into, std::move(record));
    }
    if (status != SQLITE_DONE) {
        printLine(QString::fromUtf8(sqlite3_errmsg(database)));
        return FetchOutcome::Failed;
    }
    return wantsStoreOrder && !isSorted ? FetchOutcome::NeedsStoreOrder : FetchOutcome::Done;
}

bool ModelContext::select(const std::string& sql, const std::vector<SqlValue>& bindings,
                          const std::function<void(SQLite::Statement&)>& row)
{
    try {
        auto& query = statement(sql);
        for (size_t i = 0; i < bindings.size(); ++i)
            bindValue(query, int(i) + 1, bindings[i]);
        while (query.executeStep())
            row(query);
        query.reset();
        return true;
    } catch (const std::exception& exception) {
        printLine(describe(exception));
        return false;
    }
}

bool ModelContext::beginWriting()
{
    if (!recover() || !beginTransaction())
        return false;
    // The open transaction holds the lock: the autosave ends it even when nothing is written.
    if (!m_autosave.isActive())
        m_autosave.start();
    return true;
}

bool ModelContext::save()
{
    if (m_pending.empty() && !m_inTransaction)
        return true;
    if (!recover()) {
        emit saveFailed(m_lastError);
        return false;
    }
    try {
        m_database->exec("COMMIT");
    } catch (const std::exception& exception) {
        report(exception);
        if (sqlite3_get_autocommit(m_database->getHandle())) {
            m_inTransaction = false;
            m_needsReplay = true;
        }
        emit saveFailed(m_lastError);
        return false;
    }
    m_inTransaction = false;
    m_pending.clear();
    m_autosave.stop();
    emit saved();
    return true;
}

SqlValue uuidListValue(const QList<QUuid>& ids)
{
    // Written directly: identifiers need no escaping, and building a JSON document for a
    // list of a hundred filters costs more than the query it goes into.
    QString json;
    json.reserve(ids.size() * 39 + 2);
    json += QLatin1Char('[');
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += QLatin1Char('"');
        detail::appendUuidText(json, ids[i]);
        json += QLatin1Char('"');
    }
    json += QLatin1Char(']');
    return json;
}

SqlValue uuidValue(const QUuid& id) { return detail::uuidText(id); }

SqlValue instantValue(const QDateTime& moment) { return moment.toMSecsSinceEpoch(); }

QString defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Vemo/default.store");
}

std::unique_ptr<ModelContext> openDefaultStore(QString* errorDescription)
{
    const QString path = defaultStorePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivateFolders(folder)) {
        if (errorDescription)
            *errorDescription = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    return ModelContext::open(path, errorDescription);
}

} // namespace vemo
