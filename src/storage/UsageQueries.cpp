#include "storage/UsageQueries.h"

#include "model/CanonicalText.h"
#include "storage/ProjectQueries.h"
#include "storage/QuerySupport.h"

#include <QHashFunctions>

#include <tuple>
#include <unordered_map>

namespace vemo {

namespace {

// What decides the record that an activity adds to in a rebuild: its day and its key fields
// (the text one in canonical form). Every moment lies in exactly one day window, so "the
// record's createdAt lies in the activity's window" is "both have the same window".
struct DayKey {
    qint64 day;
    QUuid projectId; // TagUsage only
    QUuid filterId;
    QString text; // appBundleId or domainName
    bool operator==(const DayKey&) const = default;
};

struct DayKeyHash {
    size_t operator()(const DayKey& key) const { return qHashMulti(0, key.day, key.projectId, key.filterId, key.text); }
};

qint64 startOf(const DayWindow& day) { return day.start.toMSecsSinceEpoch(); }

template <typename T>
std::optional<std::vector<std::shared_ptr<T>>> fetchInRange(const QDateTime& from, const QDateTime& to,
                                                            ModelContext& context)
{
    return context.fetch<T>("isDeleted = 0 AND createdAt >= ? AND createdAt <= ?",
                            {instantValue(from), instantValue(to)});
}

template <typename T>
struct UsageKind;

template <>
struct UsageKind<TagUsage> {
    static bool matches(const TagUsage& usage, const Activity& activity, const DayWindow& day)
    {
        return tagUsageMatchesActivity(usage, activity, day);
    }
    static TagUsagePtr make(const Activity& activity)
    {
        return std::make_shared<TagUsage>(activity.duration(), activity.projectId(), activity.filterId(),
                                          activity.startAt());
    }
    static DayKey key(const TagUsage& usage, const DayWindow& day)
    {
        return {startOf(day), usage.projectId(), usage.filterId(), {}};
    }
    static DayKey key(const Activity& activity, const DayWindow& day)
    {
        return {startOf(day), activity.projectId(), activity.filterId(), {}};
    }
    static bool isLeftOutOfRebuild(const Activity&) { return false; }
};

template <>
struct UsageKind<AppUsage> {
    static bool matches(const AppUsage& usage, const Activity& activity, const DayWindow& day)
    {
        return appUsageMatchesActivity(usage, activity, day);
    }
    static AppUsagePtr make(const Activity& activity)
    {
        return std::make_shared<AppUsage>(activity.duration(), activity.filterId(), activity.appName(),
                                          activity.appBundleId(), activity.startAt());
    }
    static DayKey key(const AppUsage& usage, const DayWindow& day)
    {
        return {startOf(day), {}, usage.filterId(), canonicalForm(usage.appBundleId())};
    }
    static DayKey key(const Activity& activity, const DayWindow& day)
    {
        return {startOf(day), {}, activity.filterId(), canonicalForm(activity.appBundleId())};
    }
    static bool isLeftOutOfRebuild(const Activity&) { return false; }
};

template <>
struct UsageKind<WebUsage> {
    static bool matches(const WebUsage& usage, const Activity& activity, const DayWindow& day)
    {
        return webUsageMatchesActivity(usage, activity, day);
    }
    static WebUsagePtr make(const Activity& activity)
    {
        return std::make_shared<WebUsage>(activity.duration(), activity.filterId(), activity.domainName(),
                                          activity.startAt());
    }
    static DayKey key(const WebUsage& usage, const DayWindow& day)
    {
        return {startOf(day), {}, usage.filterId(), canonicalForm(usage.domainName())};
    }
    static DayKey key(const Activity& activity, const DayWindow& day)
    {
        return {startOf(day), {}, activity.filterId(), canonicalForm(activity.domainName())};
    }
    // Only the domain counts here: an activity with a domain but no URL is added, although
    // recording passed it over.
    static bool isLeftOutOfRebuild(const Activity& activity) { return activity.domainName().isEmpty(); }
};

// Adds the activity's duration to the first live record of its key on `day`, or inserts a
// new record (not saved: the next save writes it along). True when it added to a record.
// The (filterId, createdAt) index finds the filter's records of the day; the match test
// settles the rest of the key, since its texts compare under canonical equivalence.
template <typename T>
bool addToDayRecord(const Activity& activity, const DayWindow& day, ModelContext& context)
{
    const auto candidates =
        orEmpty(context.fetch<T>("isDeleted = 0 AND filterId = ? AND createdAt >= ? AND createdAt <= ?",
                                 {uuidValue(activity.filterId()), instantValue(day.start), instantValue(day.end)}));
    for (const auto& usage : candidates) {
        if (UsageKind<T>::matches(*usage, activity, day)) {
            usage->setDuration(usage->duration() + activity.duration());
            return true;
        }
    }
    context.insert(UsageKind<T>::make(activity));
    return false;
}

bool isWebRecorded(const Activity& activity) { return !activity.url().isEmpty() && !activity.domainName().isEmpty(); }

// An activity counts whole on the day it started, even when it runs past midnight.
template <typename T>
void recordUsage(const Activity& activity, ModelContext& context)
{
    const std::optional<DayWindow> day = dayWindow(activity.startAt());
    if (day && addToDayRecord<T>(activity, *day, context))
        context.save();
}

// The day window of each activity in turn: activities of one day come in runs, and a moment
// lies in exactly one window, so the last window serves as long as it holds the start.
class DayWindowCache {
public:
    const DayWindow* windowOf(const QDateTime& moment)
    {
        if (!m_last || !m_last->contains(moment))
            m_last = dayWindow(moment);
        return m_last ? &*m_last : nullptr;
    }

private:
    std::optional<DayWindow> m_last;
};

// Adds one activity to a working list: to its first matching record, or as a new record.
template <typename T>
void addActivity(const Activity& activity, std::vector<std::shared_ptr<T>>& usages, ModelContext& context)
{
    const std::optional<DayWindow> day = dayWindow(activity.startAt());
    if (!day)
        return;
    for (const auto& usage : usages) {
        if (UsageKind<T>::matches(*usage, activity, *day)) {
            usage->setDuration(usage->duration() + activity.duration());
            return;
        }
    }
    auto usage = UsageKind<T>::make(activity);
    context.insert(usage);
    usages.push_back(std::move(usage));
}

// One kind's working list in a rebuild: the range's records in store order, then the records
// made for the keys they lack, each with the sum of its activities. The first record of a key
// and day takes every activity of it; its twins end at 0.
template <typename T>
class RebuiltTotals {
public:
    bool fetch(const QDateTime& from, const QDateTime& to, ModelContext& context)
    {
        auto fetched = fetchInRange<T>(from, to, context);
        if (!fetched)
            return false;
        m_records = std::move(*fetched);
        m_stored = m_records.size();
        m_sums.assign(m_stored, 0);
        DayWindowCache days;
        for (size_t i = 0; i < m_stored; ++i) {
            if (const DayWindow* day = days.windowOf(m_records[i]->createdAt()))
                m_first.try_emplace(UsageKind<T>::key(*m_records[i], *day), i);
        }
        return true;
    }

    void add(const Activity& activity, const DayWindow& day)
    {
        if (UsageKind<T>::isLeftOutOfRebuild(activity))
            return;
        const auto [slot, isNew] = m_first.try_emplace(UsageKind<T>::key(activity, day), m_records.size());
        if (isNew) {
            m_records.push_back(UsageKind<T>::make(activity));
            m_sums.push_back(activity.duration());
        } else {
            m_sums[slot->second] += activity.duration();
        }
    }

    // One write per record; a new record is inserted with its sum.
    void write(ModelContext& context)
    {
        for (size_t i = 0; i < m_records.size(); ++i) {
            m_records[i]->setDuration(m_sums[i]);
            if (i >= m_stored)
                context.insert(m_records[i]);
        }
    }

private:
    std::vector<std::shared_ptr<T>> m_records;
    std::vector<qint64> m_sums;
    size_t m_stored = 0;
    std::unordered_map<DayKey, size_t, DayKeyHash> m_first;
};

// Recording files an activity under the day of its start, so the rebuild takes every live
// activity that starts in the range, however late it ends. When any fetch fails the range is
// left as it was: zeroing it, or adding beside records we could not read, would make the
// totals disagree with the activities.
template <typename... Kinds>
void rebuildKinds(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    const auto activities = context.fetch<Activity>("isDeleted = 0 AND startAt >= ? AND startAt <= ?",
                                                    {instantValue(from), instantValue(to)});
    if (!activities)
        return;
    std::tuple<RebuiltTotals<Kinds>...> kinds;
    const bool fetched = std::apply([&](auto&... totals) { return (totals.fetch(from, to, context) && ...); }, kinds);
    if (!fetched)
        return;
    DayWindowCache days;
    for (const ActivityPtr& activity : *activities) {
        if (const DayWindow* day = days.windowOf(activity->startAt()))
            std::apply([&](auto&... totals) { (totals.add(*activity, *day), ...); }, kinds);
    }
    std::apply([&](auto&... totals) { (totals.write(context), ...); }, kinds);
    context.save();
}

template <typename T>
void softDeleteAll(const std::vector<std::shared_ptr<T>>& usages, ModelContext& context)
{
    for (const auto& usage : usages)
        softDelete(*usage);
    context.save();
}

// The project's filters, deleted ones included: a project's deletion removes its filters
// before their usage records.
QList<QUuid> filterIdsOfProject(const QUuid& projectId, ModelContext& context)
{
    QList<QUuid> ids;
    for (const FilterPtr& filter : fetchFilters(OfProject{projectId}, context))
        ids.append(filter->id());
    return ids;
}

template <typename T>
std::vector<std::shared_ptr<T>> fetchOfFilters(const QList<QUuid>& filterIds, ModelContext& context)
{
    return orEmpty(
        context.fetch<T>("isDeleted = 0 AND filterId IN (SELECT value FROM json_each(?))", {uuidListValue(filterIds)}));
}

template <typename T>
std::vector<std::shared_ptr<T>> fetchOfFilter(const QUuid& filterId, ModelContext& context)
{
    return orEmpty(context.fetch<T>("isDeleted = 0 AND filterId = ?", {uuidValue(filterId)}));
}

} // namespace

std::vector<TagUsagePtr> fetchTagUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    return orEmpty(fetchInRange<TagUsage>(from, to, context));
}

std::vector<AppUsagePtr> fetchAppUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    return orEmpty(fetchInRange<AppUsage>(from, to, context));
}

std::vector<WebUsagePtr> fetchWebUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    return orEmpty(fetchInRange<WebUsage>(from, to, context));
}

void recordTagUsage(const Activity& activity, ModelContext& context) { recordUsage<TagUsage>(activity, context); }

void recordAppUsage(const Activity& activity, ModelContext& context) { recordUsage<AppUsage>(activity, context); }

void recordWebUsage(const Activity& activity, ModelContext& context)
{
    if (isWebRecorded(activity))
        recordUsage<WebUsage>(activity, context);
}

void recordUsages(const Activity& activity, ModelContext& context)
{
    const std::optional<DayWindow> day = dayWindow(activity.startAt());
    if (!day)
        return;
    bool added = addToDayRecord<TagUsage>(activity, *day, context);
    added = addToDayRecord<AppUsage>(activity, *day, context) || added;
    if (isWebRecorded(activity))
        added = addToDayRecord<WebUsage>(activity, *day, context) || added;
    if (added)
        context.save();
}

bool tagUsageMatchesActivity(const TagUsage& usage, const Activity& activity, const DayWindow& day)
{
    return usage.projectId() == activity.projectId() && usage.filterId() == activity.filterId()
           && day.contains(usage.createdAt());
}

bool appUsageMatchesActivity(const AppUsage& usage, const Activity& activity, const DayWindow& day)
{
    return usage.filterId() == activity.filterId() && canonicallyEqual(usage.appBundleId(), activity.appBundleId())
           && day.contains(usage.createdAt());
}

bool webUsageMatchesActivity(const WebUsage& usage, const Activity& activity, const DayWindow& day)
{
    return usage.filterId() == activity.filterId() && canonicallyEqual(usage.domainName(), activity.domainName())
           && day.contains(usage.createdAt());
}

void rebuildTagUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    rebuildKinds<TagUsage>(from, to, context);
}

void rebuildAppUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    rebuildKinds<AppUsage>(from, to, context);
}

void rebuildWebUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    rebuildKinds<WebUsage>(from, to, context);
}

void rebuildUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    rebuildKinds<TagUsage, AppUsage, WebUsage>(from, to, context);
}

void addActivityToTagUsages(const Activity& activity, std::vector<TagUsagePtr>& usages, ModelContext& context)
{
    addActivity<TagUsage>(activity, usages, context);
}

void addActivityToAppUsages(const Activity& activity, std::vector<AppUsagePtr>& usages, ModelContext& context)
{
    addActivity<AppUsage>(activity, usages, context);
}

std::vector<TagUsagePtr> fetchTagUsages(TagUsageKeyPath keyPath, const QUuid& id, ModelContext& context)
{
    const char* condition =
        keyPath == TagUsageKeyPath::projectId ? "isDeleted = 0 AND projectId = ?" : "isDeleted = 0 AND filterId = ?";
    return orEmpty(context.fetch<TagUsage>(condition, {uuidValue(id)}));
}

std::vector<AppUsagePtr> fetchAppUsages(OfProject project, ModelContext& context)
{
    return fetchOfFilters<AppUsage>(filterIdsOfProject(project.id, context), context);
}

std::vector<AppUsagePtr> fetchAppUsages(OfFilter filter, ModelContext& context)
{
    return fetchOfFilter<AppUsage>(filter.id, context);
}

std::vector<WebUsagePtr> fetchWebUsages(OfProject project, ModelContext& context)
{
    return fetchOfFilters<WebUsage>(filterIdsOfProject(project.id, context), context);
}

std::vector<WebUsagePtr> fetchWebUsages(OfFilter filter, ModelContext& context)
{
    return fetchOfFilter<WebUsage>(filter.id, context);
}

void deleteTagUsages(OfProject project, ModelContext& context)
{
    softDeleteAll(fetchTagUsages(TagUsageKeyPath::projectId, project.id, context), context);
}

void deleteTagUsages(OfFilter filter, ModelContext& context)
{
    softDeleteAll(fetchTagUsages(TagUsageKeyPath::filterId, filter.id, context), context);
}

void deleteAppUsages(OfProject project, ModelContext& context)
{
    softDeleteAll(fetchAppUsages(project, context), context);
}

void deleteAppUsages(OfFilter filter, ModelContext& context)
{
    softDeleteAll(fetchAppUsages(filter, context), context);
}

void deleteWebUsages(OfProject project, ModelContext& context)
{
    softDeleteAll(fetchWebUsages(project, context), context);
}

void deleteWebUsages(OfFilter filter, ModelContext& context)
{
    softDeleteAll(fetchWebUsages(filter, context), context);
}

} // namespace vemo
