#include "storage/DefaultRecords.h"

#include "model/Records.h"
#include "storage/ModelContext.h"
#include "storage/ProjectQueries.h"

#include <algorithm>

namespace vemo {

void ensureUnassignedProjectAndFilter(ModelContext& context)
{
    const auto projects = fetchProjects(context);
    auto project = std::find_if(projects.begin(), projects.end(), [](const ProjectPtr& candidate) {
        return candidate->isNameChangeOnly() && !candidate->isDeleted();
    });
    ProjectPtr builtIn;
    if (project != projects.end()) {
        builtIn = *project;
    } else {
        builtIn = Project::makeNameChangeOnly(QStringLiteral("Others"), true);
        context.insert(builtIn);
    }

    const auto filters = fetchFilters(context);
    const bool hasFilter = std::any_of(filters.begin(), filters.end(), [&](const FilterPtr& candidate) {
        return candidate->projectId() == builtIn->id() && candidate->isNameChangeOnly() && !candidate->isDeleted();
    });
    if (!hasFilter)
        context.insert(std::make_shared<Filter>(builtIn->id(), QStringLiteral("Unassigned"),
                                                QStringLiteral("various apps"), QString(), true));
}

} // namespace vemo
