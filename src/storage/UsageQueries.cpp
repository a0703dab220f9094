#include "storage/UsageQueries.h"

#include "model/CanonicalText.h"
#include "storage/ProjectQueries.h"
#include "storage/QuerySupport.h"

namespace vemo {

namespace {

template <typename T>
std::optional<std::vector<std::shared_ptr<T>>> fetchInRange(const QDateTime& from, const QDateTime& to,
                                                            ModelContext& context)
{
    return context.fetch<T>("isDeleted = 0 AND createdAt >= ? AND createdAt <= ?",
                            {instantValue(from), instantValue(to)});
}

template <typename T> struct UsageKind;

template <> struct UsageKind<TagUsage> {
    static bool matches(const TagUsage& usage, const Activity& activity, const DayWindow& day)
    {
        return tagUsageMatchesActivity(usage, activity, day);
    }
    static TagUsagePtr make(const Activity& activity)
    {
        return std::make_shared<TagUsage>(activity.duration(), activity.projectId(), activity.filterId(),
                                          activity.startAt());
    }
};

template <> struct UsageKind<AppUsage> {
    static bool matches(const AppUsage& usage, const Activity& activity, const DayWindow& day)
    {
        return appUsageMatchesActivity(usage, activity, day);
    }
    static AppUsagePtr make(const Activity& activity)
    {
        return std::make_shared<AppUsage>(activity.duration(), activity.filterId(), activity.appName(),
                                          activity.appBundleId(), activity.startAt());
    }
};

template <> struct UsageKind<WebUsage> {
    static bool matches(const WebUsage& usage, const Activity& activity, const DayWindow& day)
    {
        return webUsageMatchesActivity(usage, activity, day);
    }
    static WebUsagePtr make(const Activity& activity)
    {
        return std::make_shared<WebUsage>(activity.duration(), activity.filterId(), activity.domainName(),
                                          activity.startAt());
    }
};

// An activity counts whole on the day it started, even when it runs past midnight.
template <typename T>
void recordUsage(const Activity& activity, ModelContext& context)
{
    const std::optional<DayWindow> day = dayWindow(activity.startAt());
    if (!day)
        return;
    for (const auto& usage : orEmpty(fetchInRange<T>(day->start, day->end, context))) {
        if (UsageKind<T>::matches(*usage, activity, *day)) {
            usage->setDuration(usage->duration() + activity.duration());
            context.save();
            return;
        }
    }
    // Not saved here: the next recorder or operation that saves writes it along.
    context.insert(UsageKind<T>::make(activity));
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

template <typename T>
void addActivity(const Activity& activity, std::vector<std::shared_ptr<T>>& usages, ModelContext& context,
                 DayWindowCache& days)
{
    const DayWindow* day = days.windowOf(activity.startAt());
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

// Recording files an activity under the day of its start, so the rebuild takes every live
// activity that starts in the range, however late it ends. When either fetch fails the
// range is left as it was: zeroing it, or adding beside records we could not read, would
// make the totals disagree with the activities.
template <typename T, typename Skip>
void rebuildUsages(const QDateTime& from, const QDateTime& to, ModelContext& context, Skip skip)
{
    const auto activities = context.fetch<Activity>("isDeleted = 0 AND startAt >= ? AND startAt <= ?",
                                                    {instantValue(from), instantValue(to)});
    if (!activities)
        return;
    auto usages = fetchInRange<T>(from, to, context);
    if (!usages)
        return;
    for (const auto& usage : *usages)
        usage->setDuration(0);
    DayWindowCache days;
    for (const ActivityPtr& activity : *activities) {
        if (!skip(*activity))
            addActivity<T>(*activity, *usages, context, days);
    }
    context.save();
}

constexpr auto kSkipNone = [](const Activity&) { return false; };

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
    return orEmpty(context.fetch<T>("isDeleted = 0 AND filterId IN (SELECT value FROM json_each(?))",
                                    {uuidListValue(filterIds)}));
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
    if (activity.url().isEmpty() || activity.domainName().isEmpty())
        return;
    recordUsage<WebUsage>(activity, context);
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
    rebuildUsages<TagUsage>(from, to, context, kSkipNone);
}

void rebuildAppUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    rebuildUsages<AppUsage>(from, to, context, kSkipNone);
}

void rebuildWebUsages(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    // Only the domain counts here: an activity with a domain but no URL is added, although
    // recording passed it over.
    rebuildUsages<WebUsage>(from, to, context, [](const Activity& activity) { return activity.domainName().isEmpty(); });
}

void addActivityToTagUsages(const Activity& activity, std::vector<TagUsagePtr>& usages, ModelContext& context)
{
    DayWindowCache days;
    addActivity<TagUsage>(activity, usages, context, days);
}

void addActivityToAppUsages(const Activity& activity, std::vector<AppUsagePtr>& usages, ModelContext& context)
{
    DayWindowCache days;
    addActivity<AppUsage>(activity, usages, context, days);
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

void deleteAppUsages(OfProject project, ModelContext& context) { softDeleteAll(fetchAppUsages(project, context), context); }

void deleteAppUsages(OfFilter filter, ModelContext& context) { softDeleteAll(fetchAppUsages(filter, context), context); }

void deleteWebUsages(OfProject project, ModelContext& context) { softDeleteAll(fetchWebUsages(project, context), context); }

void deleteWebUsages(OfFilter filter, ModelContext& context) { softDeleteAll(fetchWebUsages(filter, context), context); }

} // namespace vemo
