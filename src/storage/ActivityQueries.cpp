#include "storage/ActivityQueries.h"

#include "storage/QuerySupport.h"

namespace vemo {

namespace {

// Deleted activities are found too: the deletion of selected activities asks for their time
// span right after deleting them.
std::vector<ActivityPtr> fetchActivitiesWithIds(const QList<QUuid>& ids, ModelContext& context)
{
    return orEmpty(context.fetch<Activity>("id IN (SELECT value FROM json_each(?))", {uuidListValue(ids)}));
}

void softDeleteAll(const std::vector<ActivityPtr>& activities, ModelContext& context)
{
    for (const ActivityPtr& activity : activities)
        softDelete(*activity);
    context.save();
}

} // namespace

std::vector<ActivityPtr> fetchActivities(const QDateTime& from, const QDateTime& to, ModelContext& context)
{
    // The bound startAt <= to changes nothing for an activity that ends by `to` and started
    // no later than it ended; it lets SQLite search the startAt index instead of reading the
    // whole table in store order.
    return orEmpty(context.fetch<Activity>("isDeleted = 0 AND startAt >= ? AND startAt <= ? AND endAt <= ?",
                                           {instantValue(from), instantValue(to), instantValue(to)}));
}

std::vector<ActivityPtr> fetchActivities(ActivityKeyPath keyPath, const QUuid& id, ModelContext& context)
{
    const char* condition =
        keyPath == ActivityKeyPath::projectId ? "isDeleted = 0 AND projectId = ?" : "isDeleted = 0 AND filterId = ?";
    return orEmpty(context.fetch<Activity>(condition, {uuidValue(id)}));
}

void deleteActivities(OfProject project, ModelContext& context)
{
    softDeleteAll(fetchActivities(ActivityKeyPath::projectId, project.id, context), context);
}

void deleteActivities(OfFilter filter, ModelContext& context)
{
    softDeleteAll(fetchActivities(ActivityKeyPath::filterId, filter.id, context), context);
}

void deleteActivities(const QList<QUuid>& ids, ModelContext& context)
{
    softDeleteAll(fetchActivitiesWithIds(ids, context), context);
}

void assignActivities(const QList<QUuid>& ids, const Filter& filter, ModelContext& context)
{
    for (const ActivityPtr& activity : fetchActivitiesWithIds(ids, context)) {
        activity->setProjectId(filter.projectId());
        activity->setFilterId(filter.id());
        activity->setUpdatedAt(currentMoment());
    }
    context.save();
}

std::optional<std::pair<QDateTime, QDateTime>> activityTimeSpan(const QList<QUuid>& ids, ModelContext& context)
{
    const std::vector<ActivityPtr> activities = fetchActivitiesWithIds(ids, context);
    if (activities.empty())
        return std::nullopt;
    QDateTime earliest = activities.front()->startAt();
    QDateTime latest = activities.front()->endAt();
    for (const ActivityPtr& activity : activities) {
        if (activity->startAt() < earliest)
            earliest = activity->startAt();
        if (activity->endAt() > latest)
            latest = activity->endAt();
    }
    return std::pair{earliest, latest};
}

} // namespace vemo
