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
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vemo {

namespace {

// Result columns of the list's query.
enum Column {
    pkColumn,
    idColumn,
    projectIdColumn,
    filterIdColumn,
    durationColumn,
    appNameColumn,
    appBundleIdColumn,
    startAtColumn,
    endAtColumn,
    titleColumn,
    urlColumn
};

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

// The bytes of a column, for looking up without copying them.
QByteArray lookupKey(std::string_view bytes) { return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())); }

// Applications, titles and addresses repeat from row to row: each text is decoded once per
// build and shared by the rows that hold it.
class TextPool {
public:
    struct Entry {
        QString text;
        // The class of the texts canonically equivalent to this one; -1 until asked for.
        qsizetype canonicalClass = -1;
    };

    Entry* find(std::string_view bytes)
    {
        if (bytes.empty())
            return &m_empty;
        const auto found = m_index.constFind(lookupKey(bytes));
        if (found != m_index.constEnd())
            return *found;
        Entry* entry = &m_entries.emplace_back(Entry{QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))});
        m_index.insert(QByteArray(bytes.data(), qsizetype(bytes.size())), entry);
        return entry;
    }

    // Texts are merged in their canonical form: each distinct text is brought into it once.
    qsizetype canonicalClass(Entry* entry)
    {
        if (entry->canonicalClass < 0) {
            const QString form = canonicalForm(entry->text);
            auto found = m_classes.constFind(form);
            if (found == m_classes.constEnd())
                found = m_classes.insert(form, m_classes.size());
            entry->canonicalClass = *found;
        }
        return entry->canonicalClass;
    }

private:
    Entry m_empty;
    // Rows point at their entries, which therefore never move.
    std::deque<Entry> m_entries;
    QHash<QByteArray, Entry*> m_index;
    QHash<QString, qsizetype> m_classes;
};

// The name of each stored id text, found in the tree's names once per distinct text.
class NameLookup {
public:
    // With `allowed`, only ids whose stored text is one of theirs have a name.
    explicit NameLookup(const QHash<QUuid, QString>& names, const QList<QUuid>* allowed = nullptr) : m_names(names)
    {
        if (!allowed)
            return;
        m_isRestricted = true;
        for (const QUuid& id : *allowed)
            m_allowed.insert(detail::uuidText(id).toLatin1());
    }

    // Null when the id has no name.
    const QString* find(std::string_view idText)
    {
        const QByteArray key = lookupKey(idText);
        const auto found = m_found.constFind(key);
        if (found != m_found.constEnd())
            return *found;
        const QString* name = nullptr;
        if (!m_isRestricted || m_allowed.contains(key)) {
            const auto named = m_names.constFind(QUuid::fromString(QLatin1StringView(key)));
            if (named != m_names.constEnd())
                name = &*named;
        }
        m_found.insert(QByteArray(idText.data(), qsizetype(idText.size())), name);
        return name;
    }

private:
    const QHash<QUuid, QString>& m_names;
    bool m_isRestricted = false;
    QSet<QByteArray> m_allowed;
    QHash<QByteArray, const QString*> m_found;
};

// A listed record as read, its texts in the pool: ActivityItems, twice its size, are made
// only at the end, in display order, so that each is written once and never moved.
struct StoredRow {
    qint64 pk;
    qint64 duration;
    qint64 startAt;
    qint64 endAt;
    QUuid id;
    const QString* projectName;
    const QString* tagName;
    TextPool::Entry* appName;
    TextPool::Entry* appBundleId;
    TextPool::Entry* title;
    TextPool::Entry* url;
};

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// While it lives, SQLite asks every thousand steps of its program whether to go on, and a
// requested stop interrupts the statement under way.
class StopOnRequest {
public:
    StopOnRequest(sqlite3* database, std::stop_token stop) : m_database(database), m_stop(std::move(stop))
    {
        sqlite3_progress_handler(
            m_database, 1000, [](void* stop) { return int(static_cast<std::stop_token*>(stop)->stop_requested()); },
            &m_stop);
    }
    ~StopOnRequest() { sqlite3_progress_handler(m_database, 0, nullptr, nullptr); }
    StopOnRequest(const StopOnRequest&) = delete;
    StopOnRequest& operator=(const StopOnRequest&) = delete;

private:
    sqlite3* m_database;
    std::stop_token m_stop;
};

// The listed records in store order, before merging.
std::vector<StoredRow> readRows(const ActivityListQuery& query, sqlite3* database, TextPool& texts,
                                const std::stop_token& stop)
{
    std::vector<StoredRow> rows;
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
    const StopOnRequest stopping(database, stop);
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

    NameLookup projectNames(query.projectNames);
    NameLookup tagNames(query.tagNames, &query.enableFilters);
    int status;
    while ((status = sqlite3_step(prepared)) == SQLITE_ROW) {
        const QString* projectName = projectNames.find(columnBytes(prepared, projectIdColumn));
        if (!projectName)
            continue;
        const QString* tagName = tagNames.find(columnBytes(prepared, filterIdColumn));
        if (!tagName)
            continue;
        const std::string_view id = columnBytes(prepared, idColumn);
        rows.push_back(StoredRow{.pk = sqlite3_column_int64(prepared, pkColumn),
                                 .duration = sqlite3_column_int64(prepared, durationColumn),
                                 .startAt = sqlite3_column_int64(prepared, startAtColumn),
                                 .endAt = sqlite3_column_int64(prepared, endAtColumn),
                                 .id = QUuid::fromString(QLatin1StringView(id.data(), qsizetype(id.size()))),
                                 .projectName = projectName,
                                 .tagName = tagName,
                                 .appName = texts.find(columnBytes(prepared, appNameColumn)),
                                 .appBundleId = texts.find(columnBytes(prepared, appBundleIdColumn)),
                                 .title = texts.find(columnBytes(prepared, titleColumn)),
                                 .url = texts.find(columnBytes(prepared, urlColumn))});
    }
    if (status != SQLITE_DONE) {
        // An interruption is the stop that was asked for, not a failure.
        if (!stop.stop_requested())
            printLine(QString::fromUtf8(sqlite3_errmsg(database)));
        return {};
    }
    // The startAt index gives the rows by start; the store order is the order of insertion.
    const auto byPk = [](const StoredRow& a, const StoredRow& b) { return a.pk < b.pk; };
    if (!std::is_sorted(rows.begin(), rows.end(), byPk))
        std::sort(rows.begin(), rows.end(), byPk);
    return rows;
}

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
        const auto slot = m_slots.try_emplace(next->toMSecsSinceEpoch(), Cached{moment, hour}).first;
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

ActivityItem makeItem(const StoredRow& first, QRandomGenerator& random, qint64 duration, qint64 endAt,
                      QList<QUuid> sourceIDs)
{
    return ActivityItem{.id = newRowId(random),
                        .sourceIDs = std::move(sourceIDs),
                        .duration = duration,
                        .projectName = *first.projectName,
                        .tagName = *first.tagName,
                        .appName = first.appName->text,
                        .appBundleId = first.appBundleId->text,
                        .startAt = QDateTime::fromMSecsSinceEpoch(first.startAt, Qt::UTC),
                        .endAt = QDateTime::fromMSecsSinceEpoch(endAt, Qt::UTC),
                        .title = first.title->text,
                        .url = first.url->text};
}

struct SortKey {
    qint64 duration;
    qint64 startAt;
    size_t index;
};

// The items in display order: duration descending, then start ascending; rows equal in both
// keep their order. `make` makes the item of a key's index with the row id generator given.
template <typename Make>
QList<ActivityItem> displayItems(std::vector<SortKey> keys, const std::stop_token& stop, Make make)
{
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.duration != b.duration)
            return a.duration > b.duration;
        if (a.startAt != b.startAt)
            return a.startAt < b.startAt;
        return a.index < b.index;
    });
    // Row ids from a generator seeded once per build.
    std::array<quint32, 4> seed;
    QRandomGenerator::global()->fillRange(seed.data(), seed.size());
    QRandomGenerator random(seed.data(), qsizetype(seed.size()));
    QList<ActivityItem> items;
    items.reserve(qsizetype(keys.size()));
    for (const SortKey& key : keys) {
        if (stop.stop_requested())
            return {};
        items.append(make(key.index, random));
    }
    return items;
}

QList<ActivityItem> eachRow(const std::vector<StoredRow>& rows, const std::stop_token& stop)
{
    std::vector<SortKey> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.push_back({rows[i].duration, rows[i].startAt, i});
    return displayItems(std::move(keys), stop, [&](size_t index, QRandomGenerator& random) {
        const StoredRow& row = rows[index];
        return makeItem(row, random, row.duration, row.endAt, {row.id});
    });
}

// One row per title and URL, compared as canonically equivalent texts, in the order of their
// first rows: the first row of each group with the group's total duration, every source id in
// store order and the end of the group's last row.
QList<ActivityItem> unifiedRows(const std::vector<StoredRow>& rows, TextPool& texts, const std::stop_token& stop)
{
    struct Group {
        size_t first;
        qint64 duration;
        qint64 endAt;
        QList<QUuid> sourceIDs;
    };
    std::vector<Group> groups;
    QHash<std::pair<qsizetype, qsizetype>, size_t> groupOf;
    for (size_t i = 0; i < rows.size(); ++i) {
        const StoredRow& row = rows[i];
        const std::pair key{texts.canonicalClass(row.title), texts.canonicalClass(row.url)};
        const auto found = groupOf.constFind(key);
        if (found == groupOf.constEnd()) {
            groupOf.insert(key, groups.size());
            groups.push_back({i, row.duration, row.endAt, {row.id}});
            continue;
        }
        Group& group = groups[*found];
        group.duration += row.duration;
        group.sourceIDs.append(row.id);
        group.endAt = row.endAt;
    }
    std::vector<SortKey> keys;
    keys.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        keys.push_back({groups[i].duration, rows[groups[i].first].startAt, i});
    return displayItems(std::move(keys), stop, [&](size_t index, QRandomGenerator& random) {
        Group& group = groups[index];
        return makeItem(rows[group.first], random, group.duration, group.endAt, std::move(group.sourceIDs));
    });
}

} // namespace

void ActivityListQuery::takeTree(const ProjectTreeViewModel& treeModel)
{
    enableFilters = treeModel.enableFilters();
    projectNames = treeModel.projectNames();
    tagNames = treeModel.tagNames();
}

ActivityDataSet buildActivityDataSet(const ActivityListQuery& query, sqlite3* database, const std::stop_token& stop)
{
    TextPool texts;
    const std::vector<StoredRow> rows = readRows(query, database, texts, stop);
    ActivityDataSet dataSet;
    if (query.isShowTimeEntries) {
        std::vector<TimedRow> timed;
        timed.reserve(rows.size());
        for (const StoredRow& row : rows)
            timed.push_back({row.startAt, row.endAt, row.duration});
        dataSet.hourlyDurations = hourlyDurations(timed, query.timeZoneId);
    }
    dataSet.rows = query.isDetailUnified ? unifiedRows(rows, texts, stop) : eachRow(rows, stop);
    return dataSet;
}

QStringList searchPieces(const QString& searchText) { return searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QList<qint64> hourlyDurations(const std::vector<TimedRow>& rows, const QString& timeZoneId)
{
    QList<qint64> totals(24, 0);
    HourSlots hourSlots(timeZoneId);
    for (const TimedRow& row : rows) {
        HourSlots::Slot slot = hourSlots.at(row.startAt);
        if (slot.hour < 0)
            continue;
        const qint64 elapsed = (row.endAt - row.startAt) / 1000;
        if (elapsed <= 0) {
            totals[slot.hour] += row.duration;
            continue;
        }
        // Each wall-clock hour from start to end gets the duration scaled by its share of the
        // elapsed seconds, truncated; the hour after 23 begins the next day.
        qint64 cursor = row.startAt;
        while (cursor < row.endAt && slot.hour >= 0 && slot.next > cursor) {
            const qint64 sliceEnd = std::min(slot.next, row.endAt);
            totals[slot.hour] += row.duration * ((sliceEnd - cursor) / 1000) / elapsed;
            cursor = sliceEnd;
            if (cursor < row.endAt)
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
