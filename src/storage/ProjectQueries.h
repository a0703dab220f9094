#pragma once

#include "model/Records.h"
#include "storage/ModelContext.h"
#include "storage/QueryArguments.h"

#include <vector>

namespace vemo {

// Data access for projects and filters. Fetches come in store order; a failed fetch prints
// its error and gives an empty list or nullptr; a failed save prints its error.

ProjectPtr fetchProject(const QUuid& id, ModelContext& context);               // deleted ones included
std::vector<ProjectPtr> fetchProjects(ModelContext& context);                  // not deleted
std::vector<FilterPtr> fetchFilters(ModelContext& context);                    // not deleted
std::vector<FilterPtr> fetchTaggedFilters(ModelContext& context);              // tagName not empty, deleted included
FilterPtr fetchFilter(const QUuid& filterId, ModelContext& context);           // deleted ones included
std::vector<FilterPtr> fetchFilters(OfProject project, ModelContext& context); // deleted included

void deleteProject(const QUuid& id, ModelContext& context);
void deleteFilters(OfProject project, ModelContext& context);
void deleteFilter(const QUuid& filterId, ModelContext& context);
void duplicateFilter(const QUuid& filterId, ModelContext& context);

} // namespace vemo
