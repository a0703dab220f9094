#pragma once

#include "model/DayWindow.h"
#include "model/Records.h"
#include "storage/ModelContext.h"
#include "storage/QueryArguments.h"

#include <vector>

namespace vemo {

// Range fetches: the live records whose createdAt lies in [from, to], store order.
std::vector<TagUsagePtr> fetchTagUsages(const QDateTime& from, const QDateTime& to, ModelContext& context);
std::vector<AppUsagePtr> fetchAppUsages(const QDateTime& from, const QDateTime& to, ModelContext& context);
std::vector<WebUsagePtr> fetchWebUsages(const QDateTime& from, const QDateTime& to, ModelContext& context);

// Recording one activity just inserted: adds its duration to the record of its key and start
// day (and saves), or inserts a new record (and does not save).
void recordTagUsage(const Activity& activity, ModelContext& context);
void recordAppUsage(const Activity& activity, ModelContext& context);
void recordWebUsage(const Activity& activity, ModelContext& context);
// The three recorders in their order, with one save at the end when any of them added to a
// record: the store never holds an activity counted in one kind and not yet in another.
void recordUsages(const Activity& activity, ModelContext& context);

bool tagUsageMatchesActivity(const TagUsage& usage, const Activity& activity, const DayWindow& day);
bool appUsageMatchesActivity(const AppUsage& usage, const Activity& activity, const DayWindow& day);
bool webUsageMatchesActivity(const WebUsage& usage, const Activity& activity, const DayWindow& day);

// Rebuilds the records of the range from the live activities that start in it.
void rebuildTagUsages(const QDateTime& from, const QDateTime& to, ModelContext& context);
void rebuildAppUsages(const QDateTime& from, const QDateTime& to, ModelContext& context);
void rebuildWebUsages(const QDateTime& from, const QDateTime& to, ModelContext& context);
// The three rebuilds over one fetch of the activities, saved together.
void rebuildUsages(const QDateTime& from, const QDateTime& to, ModelContext& context);
void addActivityToTagUsages(const Activity& activity, std::vector<TagUsagePtr>& usages, ModelContext& context);
void addActivityToAppUsages(const Activity& activity, std::vector<AppUsagePtr>& usages, ModelContext& context);

enum class TagUsageKeyPath { projectId, filterId };
std::vector<TagUsagePtr> fetchTagUsages(TagUsageKeyPath keyPath, const QUuid& id, ModelContext& context);
std::vector<AppUsagePtr> fetchAppUsages(OfProject project, ModelContext& context);
std::vector<AppUsagePtr> fetchAppUsages(OfFilter filter, ModelContext& context);
std::vector<WebUsagePtr> fetchWebUsages(OfProject project, ModelContext& context);
std::vector<WebUsagePtr> fetchWebUsages(OfFilter filter, ModelContext& context);

void deleteTagUsages(OfProject project, ModelContext& context);
void deleteTagUsages(OfFilter filter, ModelContext& context);
void deleteAppUsages(OfProject project, ModelContext& context);
void deleteAppUsages(OfFilter filter, ModelContext& context);
void deleteWebUsages(OfProject project, ModelContext& context);
void deleteWebUsages(OfFilter filter, ModelContext& context);

} // namespace vemo
