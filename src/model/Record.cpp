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

// Digit by digit: every identifier that is bound, saved or listed for a query goes through
// here, and QUuid's own text with the upper-casing after it costs most of a microsecond.
void appendUuidText(QString& text, const QUuid& uuid)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    char buffer[36];
    char* out = buffer;
    const auto put = [&out](quint32 value, int count) {
        for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
            *out++ = digits[(value >> shift) & 0xf];
    };
    put(uuid.data1, 8);
    *out++ = '-';
    put(uuid.data2, 4);
    *out++ = '-';
    put(uuid.data3, 4);
    *out++ = '-';
    put(quint32(uuid.data4[0]) << 8 | uuid.data4[1], 4);
    *out++ = '-';
    for (int i = 2; i < 8; ++i)
        put(uuid.data4[i], 2);
    text.append(QLatin1StringView(buffer, sizeof buffer));
}

QString uuidText(const QUuid& uuid)
{
    QString text;
    text.reserve(36);
    appendUuidText(text, uuid);
    return text;
}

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
