#pragma once

#include "model/Clock.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vemo {

class ModelContext;
class Record;
struct RecordSchema;

// Hears every field write of the records it stores, to make the writes lasting, and forgets a
// record that no one holds any more: the model context does.
class RecordWriteObserver {
public:
    virtual void fieldWritten(Record& record, int field) = 0;
    virtual void forget(const RecordSchema& schema, const Record& record) = 0;

protected:
    ~RecordWriteObserver() = default;
};

namespace detail {
class StoredRow;
} // namespace detail

enum class FieldType { Uuid, Text, Integer, Boolean, Instant, OptionalText };

struct FieldInfo {
    const char* name;
    FieldType type;
};

// The table of one record kind: its name and its fields in declaration order.
struct RecordSchema {
    const char* table;
    std::vector<FieldInfo> fields;
};

// A value as the store holds it: NULL, INTEGER or TEXT.
using SqlValue = std::variant<std::nullptr_t, qint64, QString>;

enum class ObservationPhase { WillChange, DidChange };

// Common base of the six record kinds: a handle onto one record, stored or not yet stored.
// Records are shared objects; the model context keeps one object per stored record while
// someone holds it, so two handles denote the same stored record exactly when they are the
// same object. A record no one holds is freed, and its context forgets it.
class Record : public std::enable_shared_from_this<Record> {
public:
    using Observer = std::function<void(int field, ObservationPhase phase)>;

    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    virtual ~Record();

    virtual const RecordSchema& schema() const = 0;
    virtual SqlValue fieldValue(int field) const = 0;

    // The store's identifier of the record (its row), 0 while it is not inserted.
    qint64 persistentId() const { return m_pk; }

    // Observers hear of every write of every field, before and after it, even when the
    // value is unchanged. Returns a token for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int token);

protected:
    template <typename T>
    void write(int field, T& member, const T& value)
    {
        notify(field, ObservationPhase::WillChange);
        member = value;
        persistField(field);
        notify(field, ObservationPhase::DidChange);
    }
    // Loads every field from a fetched row, without notification or persistence (used by
    // the store).
    virtual void loadStoredRow(detail::StoredRow& row) = 0;
    // Called by each kind's destructor: the context forgets a record that no one holds.
    void leaveContext(const RecordSchema& schema);

private:
    friend class ModelContext;
    void notify(int field, ObservationPhase phase);
    void persistField(int field);

    // The context that stores the record, null while none does.
    RecordWriteObserver* m_context = nullptr;
    qint64 m_pk = 0;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextObserverToken = 1;
};

namespace detail {

// Selects the constructor the store uses for a fetched record: its fields start blank,
// because every one of them is loaded from the row at once.
struct StoredRecord {};

template <FieldType>
struct FieldTraits;
template <>
struct FieldTraits<FieldType::Uuid> {
    using Type = QUuid;
    static QUuid initial() { return QUuid::createUuid(); }
    static QUuid blank() { return {}; }
};
template <>
struct FieldTraits<FieldType::Text> {
    using Type = QString;
    static QString initial() { return {}; }
    static QString blank() { return {}; }
};
template <>
struct FieldTraits<FieldType::Integer> {
    using Type = qint64;
    static qint64 initial() { return 0; }
    static qint64 blank() { return 0; }
};
template <>
struct FieldTraits<FieldType::Boolean> {
    using Type = bool;
    static bool initial() { return false; }
    static bool blank() { return false; }
};
template <>
struct FieldTraits<FieldType::Instant> {
    using Type = QDateTime;
    static QDateTime initial() { return currentMoment(); }
    // UTC, as every stored instant is read.
    static QDateTime blank();
};
template <>
struct FieldTraits<FieldType::OptionalText> {
    using Type = std::optional<QString>;
    static std::optional<QString> initial() { return std::nullopt; }
    static std::optional<QString> blank() { return std::nullopt; }
};

// Upper-case 36-character text, the stored and saved form of a UUID.
QString uuidText(const QUuid& uuid);
void appendUuidText(QString& text, const QUuid& uuid);

SqlValue toSql(const QUuid& value);
SqlValue toSql(const QString& value);
SqlValue toSql(qint64 value);
SqlValue toSql(bool value);
SqlValue toSql(const QDateTime& value);
SqlValue toSql(const std::optional<QString>& value);

// The stored value of the row's next column, read straight from the column. A column of
// another storage class than the field's gives the field's blank value (a UUID field keeps
// its own).
void loadColumn(StoredRow& row, QUuid& out);
void loadColumn(StoredRow& row, QString& out);
void loadColumn(StoredRow& row, qint64& out);
void loadColumn(StoredRow& row, bool& out);
void loadColumn(StoredRow& row, QDateTime& out);
void loadColumn(StoredRow& row, std::optional<QString>& out);

} // namespace detail

// Declares the fields of a record kind from an X-macro list of (name, Name, FieldType kind):
// members initialised to their construction values in declaration order, a getter and an
// observed setter per field, the schema, and the generic access the store uses.
#define VEMO_RECORD_FIELD_ENUM(name, Name, Kind) name,
#define VEMO_RECORD_FIELD_INFO(name, Name, Kind) ::vemo::FieldInfo{#name, ::vemo::FieldType::Kind},
#define VEMO_RECORD_FIELD_MEMBER(name, Name, Kind)                                                      \
public:                                                                                                 \
    const ::vemo::detail::FieldTraits<::vemo::FieldType::Kind>::Type& name() const { return m_##name; } \
    void set##Name(const ::vemo::detail::FieldTraits<::vemo::FieldType::Kind>::Type& value)             \
    {                                                                                                   \
        write(int(Field::name), m_##name, value);                                                       \
    }                                                                                                   \
                                                                                                        \
private:                                                                                                \
    ::vemo::detail::FieldTraits<::vemo::FieldType::Kind>::Type m_##name =                               \
        ::vemo::detail::FieldTraits<::vemo::FieldType::Kind>::initial();
#define VEMO_RECORD_FIELD_GET(name, Name, Kind) \
    case Field::name:                           \
        return ::vemo::detail::toSql(m_##name);
#define VEMO_RECORD_FIELD_BLANK(name, Name, Kind) \
    , m_##name(::vemo::detail::FieldTraits<::vemo::FieldType::Kind>::blank())
#define VEMO_RECORD_FIELD_LOAD(name, Name, Kind) ::vemo::detail::loadColumn(row, m_##name);

#define VEMO_RECORD_KIND(Kind, FIELDS)                                                                \
public:                                                                                               \
    enum class Field : int { FIELDS(VEMO_RECORD_FIELD_ENUM) Count };                                  \
    static const ::vemo::RecordSchema& staticSchema()                                                 \
    {                                                                                                 \
        static const ::vemo::RecordSchema schema{#Kind, {FIELDS(VEMO_RECORD_FIELD_INFO)}};            \
        return schema;                                                                                \
    }                                                                                                 \
    /* No new UUIDs or clock readings for values that the stored row replaces. */                     \
    explicit Kind(::vemo::detail::StoredRecord) : ::vemo::Record() FIELDS(VEMO_RECORD_FIELD_BLANK) {} \
    ~Kind() override { leaveContext(staticSchema()); }                                                \
    const ::vemo::RecordSchema& schema() const override { return staticSchema(); }                    \
    ::vemo::SqlValue fieldValue(int field) const override                                             \
    {                                                                                                 \
        switch (Field(field)) {                                                                       \
            FIELDS(VEMO_RECORD_FIELD_GET)                                                             \
        case Field::Count: break;                                                                     \
        }                                                                                             \
        return nullptr;                                                                               \
    }                                                                                                 \
                                                                                                      \
protected:                                                                                            \
    void loadStoredRow(::vemo::detail::StoredRow& row)                                                \
        override{FIELDS(VEMO_RECORD_FIELD_LOAD)} FIELDS(VEMO_RECORD_FIELD_MEMBER) public:

} // namespace vemo
