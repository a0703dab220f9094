#pragma once

#include "model/Records.h"
#include "storage/ModelContext.h"
#include "storage/QueryArguments.h"

#include <QList>

#include <optional>
#include <utility>
#include <vector>

namespace vemo {

enum class ActivityKeyPath { projectId, filterId };

// The live activities that start at or after `from` and end at or before `to` (one that
// started after `to` is left out even if its recorded end lies before it).
std::vector<ActivityPtr> fetchActivities(const QDateTime& from, const QDateTime& to, ModelContext& context);
// The live activities whose chosen field equals `id`.
std::vector<ActivityPtr> fetchActivities(ActivityKeyPath keyPath, const QUuid& id, ModelContext& context);

void deleteActivities(OfProject project, ModelContext& context);
void deleteActivities(OfFilter filter, ModelContext& context);
// Soft-deletes the activities with these identifiers, deleted ones included.
void deleteActivities(const QList<QUuid>& ids, ModelContext& context);
// Files the activities with these identifiers under `filter` and its project.
void assignActivities(const QList<QUuid>& ids, const Filter& filter, ModelContext& context);
// The earliest start and latest end of the activities with these identifiers (deleted ones
// included); nothing when no such activity is found.
std::optional<std::pair<QDateTime, QDateTime>> activityTimeSpan(const QList<QUuid>& ids, ModelContext& context);

} // namespace vemo
