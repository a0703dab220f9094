#include "model/StoredRow.h"

#include "model/Record.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace vemo::detail {

namespace {

constexpr int kLongestKeptText = 48;
constexpr int kTextSlotBits = 10;
constexpr size_t kTextSlots = size_t(1) << kTextSlotBits;

// A text's first and last eight bytes (overlapping when it is shorter than 16; the first only,
// zero-padded, when it is shorter than 8): with its length they tell it apart from most
// others at the cost of two loads.
struct TextEnds {
    TextEnds(const char* bytes, int size)
    {
        if (size >= 8) {
            std::memcpy(&head, bytes, 8);
            std::memcpy(&tail, bytes + size - 8, 8);
        } else {
            std::memcpy(&head, bytes, size_t(size));
        }
    }
    size_t slot(int size) const
    {
        const std::uint64_t mixed =
            head * 0x9E3779B97F4A7C15ull ^ tail * 0xC2B2AE3D27D4EB4Full ^ std::uint64_t(size) * 0x165667B19E3779F9ull;
        return size_t((mixed ^ (mixed >> 29)) * 0x94D049BB133111EBull >> (64 - kTextSlotBits));
    }

    std::uint64_t head = 0;
    std::uint64_t tail = 0;
};

// The value of each hexadecimal digit, either case; -1 for every other byte.
constexpr std::array<signed char, 256> kHexDigits = [] {
    std::array<signed char, 256> digits{};
    digits.fill(-1);
    for (int i = 0; i < 10; ++i)
        digits[size_t('0' + i)] = char(i);
    for (int i = 0; i < 6; ++i) {
        digits[size_t('a' + i)] = char(10 + i);
        digits[size_t('A' + i)] = char(10 + i);
    }
    return digits;
}();

// The byte written as two hexadecimal digits at `text`; a negative `invalid` afterwards when
// they were not.
inline uchar hexByte(const char* text, int& invalid)
{
    const int high = kHexDigits[uchar(text[0])];
    const int low = kHexDigits[uchar(text[1])];
    invalid |= high | low;
    return uchar(high << 4 | low);
}

// The stored form, 8-4-4-4-12 hexadecimal digits, decoded from the column's bytes; any other
// text the way QUuid reads it.
QUuid uuidFromBytes(const char* text, int size)
{
    if (size == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-') {
        int invalid = 0;
        const uint data1 = uint(hexByte(text, invalid)) << 24 | uint(hexByte(text + 2, invalid)) << 16
                           | uint(hexByte(text + 4, invalid)) << 8 | hexByte(text + 6, invalid);
        const ushort data2 = ushort(hexByte(text + 9, invalid) << 8 | hexByte(text + 11, invalid));
        const ushort data3 = ushort(hexByte(text + 14, invalid) << 8 | hexByte(text + 16, invalid));
        const QUuid uuid(data1, data2, data3, hexByte(text + 19, invalid), hexByte(text + 21, invalid),
                         hexByte(text + 24, invalid), hexByte(text + 26, invalid), hexByte(text + 28, invalid),
                         hexByte(text + 30, invalid), hexByte(text + 32, invalid), hexByte(text + 34, invalid));
        if (invalid >= 0)
            return uuid;
    }
    return QUuid::fromString(QString::fromUtf8(text, size));
}

// The row's next column, read through its value object: one checked call per column instead
// of one per question. The connection is used from one thread, which is all the value object's
// use outside the result and bind calls asks for.
struct Column {
    explicit Column(StoredRow& row)
        : value(sqlite3_column_value(row.statement, row.column++)),
          type(sqlite3_value_type(value))
    {
    }

    // Every storage class but NULL and INTEGER is read as text: REAL and BLOB values as the
    // bytes SQLite gives for them.
    bool isText() const { return type != SQLITE_NULL && type != SQLITE_INTEGER; }
    const char* bytes() const { return static_cast<const char*>(sqlite3_value_blob(value)); }
    int size() const { return sqlite3_value_bytes(value); }
    QString text(TextCache& texts) const
    {
        const char* data = bytes();
        return texts.text(data, size());
    }
    qint64 integer() const { return type == SQLITE_INTEGER ? sqlite3_value_int64(value) : 0; }

    sqlite3_value* value;
    int type;
};

} // namespace

struct TextCache::Entry {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    int size = 0; // 0: empty, since empty texts are not kept
    bool isRecent = false;
    QString text;
    char middle[kLongestKeptText - 16];
};

TextCache::TextCache() : m_entries(std::make_unique<Entry[]>(kTextSlots)) {}

TextCache::~TextCache() = default;

QString TextCache::text(const char* bytes, int size)
{
    if (size <= 0 || size > kLongestKeptText)
        return QString::fromUtf8(bytes, size);
    const TextEnds ends(bytes, size);
    Entry& entry = m_entries[ends.slot(size)];
    // The ends cover every byte of a text of up to 16; the bytes between them are compared
    // only for a longer one.
    const size_t middle = size > 16 ? size_t(size - 16) : 0;
    if (entry.size == size && entry.head == ends.head && entry.tail == ends.tail
        && std::memcmp(entry.middle, bytes + 8, middle) == 0) {
        entry.isRecent = true;
        return entry.text;
    }
    QString text = QString::fromUtf8(bytes, size);
    // A text that comes back between two others of its slot keeps the slot: a column of
    // texts that never repeat (titles, addresses) does not push out the names.
    if (entry.isRecent) {
        entry.isRecent = false;
        return text;
    }
    entry.head = ends.head;
    entry.tail = ends.tail;
    entry.size = size;
    entry.text = text;
    std::memcpy(entry.middle, bytes + 8, middle);
    return text;
}

void loadColumn(StoredRow& row, QUuid& out)
{
    const Column value(row);
    if (value.isText()) {
        const char* bytes = value.bytes();
        out = uuidFromBytes(bytes, value.size());
    }
}
void loadColumn(StoredRow& row, QString& out)
{
    const Column value(row);
    if (value.isText())
        out = value.text(row.texts);
    else
        out.clear();
}
void loadColumn(StoredRow& row, qint64& out) { out = Column(row).integer(); }
void loadColumn(StoredRow& row, bool& out) { out = Column(row).integer() != 0; }
void loadColumn(StoredRow& row, QDateTime& out)
{
    const qint64 milliseconds = Column(row).integer();
    // A blank record's instants are UTC already: setting the moment is all that is left.
    if (out.timeSpec() == Qt::UTC)
        out.setMSecsSinceEpoch(milliseconds);
    else
        out = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}
void loadColumn(StoredRow& row, std::optional<QString>& out)
{
    const Column value(row);
    if (value.isText())
        out = value.text(row.texts);
    else
        out.reset();
}

} // namespace vemo::detail
