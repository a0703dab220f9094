#include "statistics/UsageAggregation.h"

#include "model/CanonicalText.h"
#include "model/DayWindow.h"
#include "statistics/SqlColumns.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

namespace vemo {

namespace {

// Each query sums the counted usage of the range per key (column 0) in the order the keys
// first occur in the store; with exactly one min() aggregate the bare columns come from the
// key's first record, which names an application row.
const char* groupingSql(UsagePageKind kind)
{
    switch (kind) {
    case UsagePageKind::projects:
        return "SELECT projectId, sum(duration), min(pk) FROM TagUsage WHERE isDeleted = 0 AND createdAt >= ? "
               "AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) GROUP BY projectId ORDER BY 3";
    case UsagePageKind::tags:
        return "SELECT filterId, sum(duration), min(pk) FROM TagUsage WHERE isDeleted = 0 AND createdAt >= ? "
               "AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) GROUP BY filterId ORDER BY 3";
    case UsagePageKind::applications:
        return "SELECT appBundleId, sum(duration), min(pk), appName, filterId FROM AppUsage WHERE isDeleted = 0 "
               "AND createdAt >= ? AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) "
               "GROUP BY appBundleId ORDER BY 3";
    case UsagePageKind::websites:
        return "SELECT domainName, sum(duration), min(pk) FROM WebUsage WHERE isDeleted = 0 AND createdAt >= ? "
               "AND createdAt <= ? AND filterId IN (SELECT value FROM json_each(?)) AND domainName <> '' "
               "GROUP BY domainName ORDER BY 3";
    }
    return "";
}

bool isKeyedByText(UsagePageKind kind)
{
    return kind == UsagePageKind::applications || kind == UsagePageKind::websites;
}

QString miscText() { return QCoreApplication::translate("UsagePage", "Misc."); }

UsageRow miscRow(UsagePageKind kind, qint64 duration)
{
    UsageRow row;
    row.duration = duration;
    row.name = miscText();
    if (isKeyedByText(kind))
        row.key = kind == UsagePageKind::websites ? miscText() : QString();
    else
        row.key = newRowId();
    if (kind == UsagePageKind::applications)
        row.filterId = newRowId();
    return row;
}

double percentOf(qint64 duration, qint64 total) { return double(duration) / double(total) * 100.0; }

} // namespace

QUuid newRowId() { return newRowId(*QRandomGenerator::global()); }

QUuid newRowId(QRandomGenerator& random)
{
    const quint64 high = random.generate64();
    const quint64 low = random.generate64();
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0fff) | 0x4000),
                 uchar(0x80 | ((low >> 56) & 0x3f)), uchar(low >> 48), uchar(low >> 40), uchar(low >> 32),
                 uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
}

std::optional<UsagePageData> loadUsagePage(UsagePageKind kind, const ProjectTreeViewModel& tree,
                                           const QDateTime& minDate, const QDateTime& maxDate, ModelContext& context)
{
    if (tree.projects().isEmpty())
        return std::nullopt;
    UsagePageData data;
    const ZoneCalendar calendar;
    const auto first = calendar.dayWindow(minDate);
    const auto last = calendar.dayWindow(maxDate);
    if (!first || !last)
        return data;
    // The tree keeps the names of its projects and of its counted filters, the only ones read.
    const QHash<QUuid, QString>& names = kind == UsagePageKind::projects ? tree.projectNames() : tree.tagNames();
    // Text keys that differ only in their Unicode form are one key, as when they are recorded.
    QHash<QString, size_t> rowOfCanonicalKey;
    qint64 total = 0;
    context.select(groupingSql(kind),
                   {instantValue(first->start), instantValue(last->end), uuidListValue(tree.enableFilters())},
                   [&](SQLite::Statement& columns) {
                       const qint64 duration = columns.getColumn(1).getInt64();
                       total += duration;
                       if (isKeyedByText(kind)) {
                           const QString key = columnText(columns, 0);
                           const QString canonicalKey = canonicalForm(key);
                           if (const auto found = rowOfCanonicalKey.constFind(canonicalKey);
                               found != rowOfCanonicalKey.constEnd()) {
                               data.table[*found].duration += duration;
                               return;
                           }
                           rowOfCanonicalKey.insert(canonicalKey, data.table.size());
                           UsageRow row;
                           row.duration = duration;
                           row.key = key;
                           if (kind == UsagePageKind::applications) {
                               row.name = columnText(columns, 3);
                               row.filterId = columnUuid(columns, 4);
                           } else {
                               row.name = key;
                           }
                           data.table.push_back(std::move(row));
                       } else {
                           const QUuid key = columnUuid(columns, 0);
                           data.table.push_back(UsageRow{newRowId(), duration, names.value(key), key, {}});
                       }
                   });
    std::erase_if(data.table, [](const UsageRow& row) { return row.duration == 0; });
    data.durationTotal = total == 0 ? 1 : total;
    qint64 remainder = 0;
    for (const UsageRow& row : data.table) {
        if (percentOf(row.duration, data.durationTotal) > 3.0)
            data.chart.push_back(row);
        else
            remainder += row.duration;
    }
    if (percentOf(remainder, data.durationTotal) > 0.05)
        data.chart.push_back(miscRow(kind, remainder));
    const auto longerFirst = [](const UsageRow& a, const UsageRow& b) { return a.duration > b.duration; };
    std::stable_sort(data.table.begin(), data.table.end(), longerFirst);
    std::stable_sort(data.chart.begin(), data.chart.end(), longerFirst);
    return data;
}

QString ratioText(qint64 duration, qint64 durationTotal)
{
    const auto percent = qint64(percentOf(duration, durationTotal));
    if (percent == 0)
        return QCoreApplication::translate("UsagePage", "<1%");
    return QString::number(percent) + QLatin1Char('%');
}

QList<UsageKey> selectedKeys(const std::vector<UsageRow>& table, const QSet<QUuid>& selection)
{
    QList<UsageKey> keys;
    for (const UsageRow& row : table) {
        if (selection.contains(row.id))
            keys.append(row.key);
    }
    return keys;
}

QSet<QUuid> rowsOfKeys(const std::vector<UsageRow>& table, const QList<UsageKey>& keys)
{
    QSet<QUuid> ids;
    for (const UsageRow& row : table) {
        if (keys.contains(row.key))
            ids.insert(row.id);
    }
    return ids;
}

QList<QUuid> uuidKeys(const QList<UsageKey>& keys)
{
    QList<QUuid> ids;
    for (const UsageKey& key : keys) {
        if (const auto* id = std::get_if<QUuid>(&key))
            ids.append(*id);
    }
    return ids;
}

QStringList textKeys(const QList<UsageKey>& keys)
{
    QStringList texts;
    for (const UsageKey& key : keys) {
        if (const auto* text = std::get_if<QString>(&key))
            texts.append(*text);
    }
    return texts;
}

QList<UsageKey> usageKeys(const QList<QUuid>& ids) { return QList<UsageKey>(ids.begin(), ids.end()); }

QList<UsageKey> usageKeys(const QStringList& texts) { return QList<UsageKey>(texts.begin(), texts.end()); }

} // namespace vemo
