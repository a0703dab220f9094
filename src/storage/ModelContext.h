#pragma once

#include "model/Record.h"
#include "storage/IdentityMap.h"
#include "storage/RecordBlocks.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

struct sqlite3_stmt;

namespace vemo {

namespace detail {
class TextCache;
} // namespace detail

// The unit of work over the SQLite store.
//
// From the first pending change on, one write transaction stays open: inserts and field
// writes of inserted records run at once on that connection, so fetches through this
// context see them before they are saved, while other connections see them only after
// save(). save() commits; a failed save prints the error as one line and keeps every change
// pending (they are replayed if SQLite rolled the transaction back). Pending changes are
// saved automatically about a second after the first of them, and when the context closes.
//
// While another connection holds the store's write lock, a write waits at most the busy
// timeout (100 ms) for it, then stays pending: later writes and fetches do not wait again, and
// fetches do not see the waiting changes; only save() (the autosave, every second) retries.
//
// Unsorted fetches come in insertion order. The context keeps one record object per stored
// record as long as someone holds it, so records compare equal exactly when they are the same
// object; a record no one holds is freed and forgotten.
class ModelContext final : public QObject, private RecordWriteObserver {
    Q_OBJECT

public:
    ~ModelContext() override;

    // Opens (or creates) the store at `path`. A file that is not a store of this program, or
    // one of another schema version, is refused and left untouched; `errorDescription` then
    // says why.
    static std::unique_ptr<ModelContext> open(const QString& path, QString* errorDescription);

    template <typename T>
    void insert(const std::shared_ptr<T>& record)
    {
        insertRecord(record, T::staticSchema());
    }

    // The records of kind T that satisfy `condition` (an SQL expression over the kind's
    // columns with `?` placeholders for `bindings`; empty: all records), in `orderBy` order
    // or else in store order. A failure prints its description and gives nothing.
    template <typename T>
    std::optional<std::vector<std::shared_ptr<T>>>
    fetch(const char* condition = nullptr, const std::vector<SqlValue>& bindings = {}, const char* orderBy = nullptr)
    {
        std::vector<std::shared_ptr<T>> records;
        const RecordSink sink{[]() -> std::shared_ptr<Record> {
                                  return std::allocate_shared<T>(detail::RecordAllocator<T>{}, detail::StoredRecord{});
                              },
                              [](void* into, std::shared_ptr<Record>&& record) {
                                  static_cast<std::vector<std::shared_ptr<T>>*>(into)->push_back(
                                      std::static_pointer_cast<T>(std::move(record)));
                              },
                              &records};
        const FetchOutcome outcome = fetchRecords(T::staticSchema(), sink, condition, bindings, orderBy);
        if (outcome == FetchOutcome::Failed)
            return std::nullopt;
        if (outcome == FetchOutcome::NeedsStoreOrder)
            std::sort(records.begin(), records.end(),
                      [](const auto& a, const auto& b) { return a->persistentId() < b->persistentId(); });
        return records;
    }

    // Runs `sql`, a query with `?` placeholders for `bindings`, and hands every result row to
    // `row`, so that a view can read plain columns without building records. A failure
    // prints its description and returns false.
    bool select(const std::string& sql, const std::vector<SqlValue>& bindings,
                const std::function<void(SQLite::Statement&)>& row);

    // Writes every pending change. Returns false (after printing why) when it could not.
    bool save();
    // Makes sure this context holds the store's write lock with every pending change applied,
    // so that the writes that follow run at once and fetches see them. False, after printing
    // why, when another connection kept the lock for the whole busy timeout.
    bool beginWriting();
    bool hasChanges() const { return !m_pending.empty(); }
    void setAutosaveDelay(int milliseconds) { m_autosave.setInterval(milliseconds); }
    void setBusyTimeout(int milliseconds);

    QString path() const { return m_path; }
    // The record objects that someone holds: the context keeps no other.
    size_t heldRecordCount() const;

    // Counts the inserts and field writes of records of kind T in this context, so that a
    // caller may keep what it fetched of T for as long as the count stands still.
    template <typename T>
    quint64 changeCount() const
    {
        const auto found = m_changeCounts.find(&T::staticSchema());
        return found == m_changeCounts.end() ? 0 : found->second;
    }

signals:
    // A record of `table` was inserted or one of its fields written.
    void recordsChanged(const QString& table);
    void saved();
    // A save failed for the reason `error`; the changes stay pending for the next one.
    void saveFailed(const QString& error);

private:
    struct Operation {
        std::string sql;
        std::vector<SqlValue> bindings;
    };

    struct QueryFinalizer {
        void operator()(sqlite3_stmt* query) const;
    };

    explicit ModelContext(std::unique_ptr<SQLite::Database> database, QString path);

    void insertRecord(const std::shared_ptr<Record>& record, const RecordSchema& schema);
    // Where the rows of a fetch go: `make` gives a blank record of the kind, `add` appends a
    // record to the typed list at `into`.
    struct RecordSink {
        std::shared_ptr<Record> (*make)();
        void (*add)(void* into, std::shared_ptr<Record>&& record);
        void* into;
    };
    enum class FetchOutcome { Failed, Done, NeedsStoreOrder };
    FetchOutcome fetchRecords(const RecordSchema& schema, const RecordSink& sink, const char* condition,
                              const std::vector<SqlValue>& bindings, const char* orderBy);
    void fieldWritten(Record& record, int field) override;
    void forget(const RecordSchema& schema, const Record& record) override;

    void apply(Operation operation);
    bool execute(const Operation& operation);
    void report(const std::exception& exception);
    bool beginTransaction();
    bool recover();
    void rollback();
    SQLite::Statement& statement(const std::string& sql);
    sqlite3_stmt* query(const std::string& sql);

    std::unique_ptr<SQLite::Database> m_database;
    QString m_path;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    // The fetches' statements, stepped through the C API: rows go straight into records.
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, QueryFinalizer>> m_queries;
    std::unordered_map<const RecordSchema*, IdentityMap> m_identities;
    std::unique_ptr<detail::TextCache> m_texts;
    std::unordered_map<const RecordSchema*, qint64> m_nextPk;
    std::unordered_map<const RecordSchema*, quint64> m_changeCounts;
    std::vector<Operation> m_pending;
    QString m_lastError;
    bool m_inTransaction = false;
    bool m_needsReplay = false;
    QTimer m_autosave;
};

// A list of identifiers as one bound value, for conditions like
// "id IN (SELECT value FROM json_each(?))".
SqlValue uuidListValue(const QList<QUuid>& ids);
SqlValue uuidValue(const QUuid& id);
SqlValue instantValue(const QDateTime& moment);

// Where the store lives: $XDG_DATA_HOME/Vemo/default.store.
QString defaultStorePath();
// Opens the store at defaultStorePath(), creating its folder with mode 0700 when missing.
std::unique_ptr<ModelContext> openDefaultStore(QString* errorDescription);

} // namespace vemo
