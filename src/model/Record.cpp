#include "model/Record.h"

#include <algorithm>

namespace vemo {

Record::~Record() = default;

int Record::addObserver(Observer observer)
{
    const int token = m_nextObserverToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void Record::removeObserver(int token)
{
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void Record::notify(int field, ObservationPhase phase)
{
    if (m_observers.empty())
        return;
    // Copy: an observer may add or remove observers.
    const auto observers = m_observers;
    for (const auto& [token, observer] : observers)
        observer(field, phase);
}

void Record::leaveContext(const RecordSchema& schema)
{
    if (m_context)
        m_context->forget(schema, *this);
}

void Record::persistField(int field)
{
    if (m_context)
        m_context->fieldWritten(*this, field);
}

namespace detail {

QDateTime FieldTraits<FieldType::Instant>::blank()
{
    static const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return epoch;
}

QString uuidText(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

SqlValue toSql(const QUuid& value) { return uuidText(value); }
SqlValue toSql(const QString& value) { return value; }
SqlValue toSql(qint64 value) { return value; }
SqlValue toSql(bool value) { return qint64(value ? 1 : 0); }
SqlValue toSql(const QDateTime& value) { return value.toMSecsSinceEpoch(); }
SqlValue toSql(const std::optional<QString>& value)
{
    if (!value)
        return nullptr;
    return *value;
}

} // namespace detail
} // namespace vemo
