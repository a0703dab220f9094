#include "storage/Productivity.h"

#include "model/Clock.h"
#include "model/DayWindow.h"
#include "model/SharedHelpers.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"

#include <QHash>

namespace vemo {

int calculateProductivity(ModelContext& context)
{
    const std::optional<DayWindow> today = dayWindow(currentMoment());
    if (!today)
        return 0;
    const std::vector<TagUsagePtr> usages = fetchTagUsages(today->start, today->end, context);
    const std::vector<ProjectPtr> projects = fetchProjects(context);
    const std::vector<FilterPtr> filters = fetchFilters(context);

    // The first record of each id in store order, as a linear search would find it.
    QHash<QUuid, const Project*> projectById;
    for (const ProjectPtr& project : projects) {
        if (!projectById.contains(project->id()))
            projectById.insert(project->id(), project.get());
    }
    QHash<QUuid, const Filter*> filterById;
    for (const FilterPtr& filter : filters) {
        if (!filterById.contains(filter->id()))
            filterById.insert(filter->id(), filter.get());
    }

    qint64 total = 0;
    qint64 weightedSum = 0;
    for (const TagUsagePtr& usage : usages) {
        const Filter* filter = filterById.value(usage->filterId());
        if (!filter)
            continue;
        // The project is reached through the filter, never through the usage's own projectId.
        const Project* project = projectById.value(filter->projectId());
        if (!project || project->isArchived())
            continue;
        total += usage->duration();
        weightedSum += usage->duration() * filter->rating();
    }
    return productivityPercent(weightedSum, total);
}

} // namespace vemo
