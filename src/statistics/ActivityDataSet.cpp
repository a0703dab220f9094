#include "statistics/ActivityDataSet.h"

#include "statistics/UsageAggregation.h"

#include "model/CanonicalText.h"
#include "model/DayWindow.h"
#include "model/Output.h"
#include "model/ProjectTreeViewModel.h"
#include "model/Record.h"
#include "storage/ModelContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vemo {

namespace {

// Result columns of the list's query.
enum Column { pkColumn, idColumn, projectIdColumn, filterIdColumn, durationColumn, appNameColumn,
              appBundleIdColumn, startAtColumn, endAtColumn, titleColumn, urlColumn };

QString textListJson(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Durations are whole seconds, so "at least the threshold" is "at least its next whole number".
qint64 wholeSecondsThreshold(double seconds)
{
    const double threshold = std::ceil(std::max(seconds, 1.0));
    return threshold >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                   : qint64(threshold);
}

const char* sectionColumn(MenuType section)
{
    switch (section) {
    case MenuType::projects: return "projectId";
    case MenuType::tags: return "filterId";
    case MenuType::applications: return "appBundleId";
    case MenuType::websites: return "domainName";
    case MenuType::stats: break;
    }
    return nullptr;
}

QString sectionSelectionJson(const ActivityListQuery& query)
{
    switch (query.section) {
    case MenuType::projects: return std::get<QString>(uuidListValue(query.projectSelections));
    case MenuType::tags: return std::get<QString>(uuidListValue(query.filterSelections));
    case MenuType::applications: return textListJson(query.applicationSelections);
    case MenuType::websites: return textListJson(query.websiteSelections);
    case MenuType::stats: break;
    }
    return {};
}

bool isSelectionEmpty(const ActivityListQuery& query)
{
    switch (query.section) {
    case MenuType::projects: return query.projectSelections.isEmpty();
    case MenuType::tags: return query.filterSelections.isEmpty();
    case MenuType::applications: return query.applicationSelections.isEmpty();
    case MenuType::websites: return query.websiteSelections.isEmpty();
    case MenuType::stats: break;
    }
    return true;
}

std::string_view columnBytes(sqlite3_stmt* row, int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return {bytes ? bytes : "", size_t(sqlite3_column_bytes(row, column))};
}

QDateTime columnInstant(sqlite3_stmt* row, int column)
{
    return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(row, column), Qt::UTC);
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Applications, titles and addresses repeat from row to row: each text is decoded once per
// build and shared by the rows that hold it.
class TextPool {
public:
    const QString& text(std::string_view bytes)
    {
        const auto found = m_texts.find(bytes);
        if (found != m_texts.end())
            return found->second;
        return m_texts.emplace(bytes, QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))).first->second;
    }

private:
    std::unordered_map<std::string, QString, TextHash, std::equal_to<>> m_texts;
};

// The name of each stored id text, found in the tree's names once per distinct text.
class NameLookup {
public:
    // With `allowed`, only ids whose stored text is one of theirs have a name.
    explicit NameLookup(const QHash<QUuid, QString>& names, const QList<QUuid>* allowed = nullptr)
        : m_names(names)
    {
        if (!allowed)
            return;
        m_isRestricted = true;
        for (const QUuid& id : *allowed)
            m_allowed.insert(detail::uuidText(id).toStdString());
    }

    // Null when the id has no name.
    const QString* find(std::string_view idText)
    {
        const auto found = m_found.find(idText);
        if (found != m_found.end())
            return found->second;
        const QString* name = nullptr;
        if (!m_isRestricted || m_allowed.contains(idText)) {
            const auto named =
                m_names.constFind(QUuid::fromString(QLatin1StringView(idText.data(), qsizetype(idText.size()))));
            if (named != m_names.constEnd())
                name = &*named;
        }
        m_found.emplace(idText, name);
        return name;
    }

private:
    const QHash<QUuid, QString>& m_names;
    bool m_isRestricted = false;
    std::unordered_set<std::string, TextHash, std::equal_to<>> m_allowed;
    std::unordered_map<std::string, const QString*, TextHash, std::equal_to<>> m_found;
};

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// The listed rows in store order, before merging.
QList<ActivityItem> fetchRows(const ActivityListQuery& query, sqlite3* database)
{
    QList<ActivityItem> rows;
    const char* column = sectionColumn(query.section);
    if (!column || isSelectionEmpty(query) || query.enableFilters.isEmpty())
        return rows;
    // The unary plus keeps SQLite on the startAt index: the range is what narrows the rows,
    // where the filterId or projectId index would walk a whole year of the selection. The
    // enabled filters are checked with the names below, and the store order is restored
    // here, both at a fraction of what SQLite spends on them.
    std::string sql = "SELECT pk, id, projectId, filterId, duration, appName, appBundleId, startAt, endAt, title, url "
                      "FROM Activity WHERE isDeleted = 0 AND startAt >= ?1 AND startAt <= ?2 AND endAt <= ?2 "
                      "AND duration >= ?3 AND +";
    sql += column;
    sql += " IN (SELECT value FROM json_each(?4))";
    // A word holds no blank, so it occurs in "title url" exactly when it occurs in one of them.
    const QStringList pieces = searchPieces(query.searchText);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const std::string parameter = "?" + std::to_string(5 + i);
        sql += " AND (instr(title, " + parameter + ") > 0 OR instr(url, " + parameter + ") > 0)";
    }
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), int(sql.size()), &prepared, nullptr) != SQLITE_OK) {
        printLine(QString::fromUtf8(sqlite3_errmsg(database)));
        return rows;
    }
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);
    sqlite3_bind_int64(prepared, 1, query.from.toMSecsSinceEpoch());
    sqlite3_bind_int64(prepared, 2, query.to.toMSecsSinceEpoch());
    sqlite3_bind_int64(prepared, 3, wholeSecondsThreshold(query.minimumDuration));
    const QByteArray selection = sectionSelectionJson(query).toUtf8();
    sqlite3_bind_text(prepared, 4, selection.constData(), int(selection.size()), SQLITE_STATIC);
    std::vector<QByteArray> words;
    words.reserve(size_t(pieces.size()));
    for (const QString& piece : pieces) {
        words.push_back(piece.toUtf8());
        sqlite3_bind_text(prepared, int(4 + words.size()), words.back().constData(), int(words.back().size()),
                          SQLITE_STATIC);
    }

    std::array<quint32, 4> seed;
    QRandomGenerator::global()->fillRange(seed.data(), seed.size());
    QRandomGenerator random(seed.data(), qsizetype(seed.size()));
    NameLookup projectNames(query.projectNames);
    NameLookup tagNames(query.tagNames, &query.enableFilters);
    TextPool texts;
    std::vector<qint64> pks;
    int status;
    while ((status = sqlite3_step(prepared)) == SQLITE_ROW) {
        const QString* projectName = projectNames.find(columnBytes(prepared, projectIdColumn));
        if (!projectName)
            continue;
        const QString* tagName = tagNames.find(columnBytes(prepared, filterIdColumn));
        if (!tagName)
            continue;
        const std::string_view id = columnBytes(prepared, idColumn);
        pks.push_back(sqlite3_column_int64(prepared, pkColumn));
        rows.append(ActivityItem{.id = newRowId(random),
                                 .sourceIDs = {QUuid::fromString(QLatin1StringView(id.data(), qsizetype(id.size())))},
                                 .duration = sqlite3_column_int64(prepared, durationColumn),
                                 .projectName = *projectName,
                                 .tagName = *tagName,
                                 .appName = texts.text(columnBytes(prepared, appNameColumn)),
                                 .appBundleId = texts.text(columnBytes(prepared, appBundleIdColumn)),
                                 .startAt = columnInstant(prepared, startAtColumn),
                                 .endAt = columnInstant(prepared, endAtColumn),
                                 .title = texts.text(columnBytes(prepared, titleColumn)),
                                 .url = texts.text(columnBytes(prepared, urlColumn))});
    }
    if (status != SQLITE_DONE) {
        // An interruption is a stop that was asked for, not a failure.
        if (status != SQLITE_INTERRUPT)
            printLine(QString::fromUtf8(sqlite3_errmsg(database)));
        return {};
    }
    // The startAt index gives the rows by start; the store order is the order of insertion.
    if (!std::is_sorted(pks.begin(), pks.end())) {
        std::vector<qsizetype> order(pks.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = qsizetype(i);
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return pks[size_t(a)] < pks[size_t(b)]; });
        QList<ActivityItem> stored;
        stored.reserve(rows.size());
        for (qsizetype index : order)
            stored.append(std::move(rows[index]));
        rows = std::move(stored);
    }
    return rows;
}

} // namespace

void ActivityListQuery::takeTree(const ProjectTreeViewModel& treeModel)
{
    enableFilters = treeModel.enableFilters();
    projectNames = treeModel.projectNames();
    tagNames = treeModel.tagNames();
}

ActivityDataSet buildActivityDataSet(const ActivityListQuery& query, sqlite3* database)
{
    ActivityDataSet dataSet;
    dataSet.rows = fetchRows(query, database);
    if (query.isShowTimeEntries)
        dataSet.hourlyDurations = hourlyDurations(dataSet.rows, query.timeZoneId);
    if (query.isDetailUnified)
        dataSet.rows = unifyRecords(std::move(dataSet.rows));
    sortActivityItems(dataSet.rows);
    return dataSet;
}

QStringList searchPieces(const QString& searchText) { return searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QList<ActivityItem> unifyRecords(QList<ActivityItem> rows)
{
    // Texts are compared in their canonical form; each distinct text is brought into it once.
    QHash<QString, qsizetype> textClass;
    QHash<QString, qsizetype> canonicalClass;
    const auto classOf = [&](const QString& text) {
        const auto found = textClass.constFind(text);
        if (found != textClass.constEnd())
            return *found;
        const qsizetype textClassId =
            *canonicalClass.insert(canonicalForm(text), canonicalClass.size());
        textClass.insert(text, textClassId);
        return textClassId;
    };
    QList<ActivityItem> merged;
    QHash<std::pair<qsizetype, qsizetype>, qsizetype> groupRow;
    for (ActivityItem& row : rows) {
        const std::pair<qsizetype, qsizetype> key{classOf(row.title), classOf(row.url)};
        const auto found = groupRow.constFind(key);
        if (found == groupRow.constEnd()) {
            groupRow.insert(key, merged.size());
            merged.append(std::move(row));
            continue;
        }
        ActivityItem& group = merged[*found];
        group.duration += row.duration;
        group.sourceIDs += row.sourceIDs;
        group.endAt = row.endAt;
    }
    return merged;
}

void sortActivityItems(QList<ActivityItem>& rows)
{
    struct Key {
        qint64 duration;
        qint64 startAt;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ActivityItem& row = std::as_const(rows)[i];
        keys.push_back({row.duration, row.startAt.toMSecsSinceEpoch(), i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.duration != b.duration)
            return a.duration > b.duration;
        if (a.startAt != b.startAt)
            return a.startAt < b.startAt;
        return a.index < b.index;
    });
    QList<ActivityItem> ordered;
    ordered.reserve(rows.size());
    for (const Key& key : keys)
        ordered.append(std::move(rows[key.index]));
    rows = std::move(ordered);
}

namespace {

// The wall-clock hour of a moment and the moment its next hour begins (hour 24 being the next
// day's 00:00), asked of the calendar once per hour of the day rather than at every moment:
// every moment from the earliest one seen in an hour up to that hour's end has the same answer.
class HourSlots {
public:
    explicit HourSlots(const QString& timeZoneId) : m_calendar(timeZoneId) {}

    struct Slot {
        // -1 when the calendar cannot tell.
        int hour = -1;
        // Not after the moment asked about when the next hour cannot be found.
        qint64 next = 0;
    };

    Slot at(qint64 moment)
    {
        const auto cached = m_slots.upper_bound(moment);
        if (cached != m_slots.end() && cached->second.start <= moment)
            return {cached->second.hour, cached->first};
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(moment, Qt::UTC);
        const int hour = m_calendar.hour(instant);
        if (hour < 0)
            return {};
        const auto next = m_calendar.moment(m_calendar.date(instant), hour + 1, 0, 0);
        if (!next || next->toMSecsSinceEpoch() <= moment)
            return {hour, moment};
        const auto [slot, isNew] = m_slots.try_emplace(next->toMSecsSinceEpoch(), Cached{moment, hour});
        slot->second.start = std::min(slot->second.start, moment);
        return {hour, slot->first};
    }

private:
    struct Cached {
        qint64 start;
        int hour;
    };

    const ZoneCalendar m_calendar;
    // By the moment the hour ends.
    std::map<qint64, Cached> m_slots;
};

} // namespace

QList<qint64> hourlyDurations(const QList<ActivityItem>& rows, const QString& timeZoneId)
{
    QList<qint64> totals(24, 0);
    HourSlots hourSlots(timeZoneId);
    for (const ActivityItem& row : rows) {
        const qint64 start = row.startAt.toMSecsSinceEpoch();
        const qint64 end = row.endAt.toMSecsSinceEpoch();
        HourSlots::Slot slot = hourSlots.at(start);
        if (slot.hour < 0)
            continue;
        const qint64 elapsed = (end - start) / 1000;
        if (elapsed <= 0) {
            totals[slot.hour] += row.duration;
            continue;
        }
        // Each wall-clock hour from start to end gets the row's duration scaled by its share
        // of the elapsed seconds, truncated; the hour after 23 begins the next day.
        qint64 cursor = start;
        while (cursor < end && slot.hour >= 0 && slot.next > cursor) {
            const qint64 sliceEnd = std::min(slot.next, end);
            totals[slot.hour] += row.duration * ((sliceEnd - cursor) / 1000) / elapsed;
            cursor = sliceEnd;
            if (cursor < end)
                slot = hourSlots.at(cursor);
        }
    }
    return totals;
}

QList<QUuid> collectSourceIds(const QSet<QUuid>& selection, const QList<ActivityItem>& rows)
{
    QList<QUuid> ids;
    if (selection.isEmpty())
        return ids;
    for (const ActivityItem& row : rows) {
        if (selection.contains(row.id))
            ids += row.sourceIDs;
    }
    return ids;
}

bool selectionHasUrls(const QSet<QUuid>& selection, const QList<ActivityItem>& rows)
{
    return std::none_of(rows.begin(), rows.end(),
                        [&](const ActivityItem& row) { return row.url.isEmpty() && selection.contains(row.id); });
}

} // namespace vemo
