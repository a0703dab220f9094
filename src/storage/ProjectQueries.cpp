#include "storage/ProjectQueries.h"

#include "storage/QuerySupport.h"

namespace vemo {

namespace {

// The one filter fetch behind fetchFilters, fetchTaggedFilters and deleteFilters.
std::vector<FilterPtr> fetchFiltersWhere(const char* condition, ModelContext& context,
                                         const std::vector<SqlValue>& bindings = {})
{
    return orEmpty(context.fetch<Filter>(condition, bindings));
}

enum class FilterKeyPath { id, projectId };

// A UUID field of Filter compared with a value.
std::vector<FilterPtr> fetchFiltersByKeyPath(FilterKeyPath keyPath, const QUuid& value, ModelContext& context)
{
    const char* condition = keyPath == FilterKeyPath::id ? "id = ?" : "projectId = ?";
    return fetchFiltersWhere(condition, context, {uuidValue(value)});
}

} // namespace

ProjectPtr fetchProject(const QUuid& id, ModelContext& context)
{
    const auto projects = orEmpty(context.fetch<Project>("id = ?", {uuidValue(id)}));
    return projects.empty() ? nullptr : projects.front();
}

std::vector<ProjectPtr> fetchProjects(ModelContext& context)
{
    return orEmpty(context.fetch<Project>("isDeleted = 0"));
}

std::vector<FilterPtr> fetchFilters(ModelContext& context) { return fetchFiltersWhere("isDeleted = 0", context); }

std::vector<FilterPtr> fetchTaggedFilters(ModelContext& context) { return fetchFiltersWhere("tagName <> ''", context); }

FilterPtr fetchFilter(const QUuid& filterId, ModelContext& context)
{
    const auto filters = fetchFiltersByKeyPath(FilterKeyPath::id, filterId, context);
    return filters.empty() ? nullptr : filters.front();
}

std::vector<FilterPtr> fetchFilters(OfProject project, ModelContext& context)
{
    return fetchFiltersByKeyPath(FilterKeyPath::projectId, project.id, context);
}

void deleteProject(const QUuid& id, ModelContext& context)
{
    const ProjectPtr project = fetchProject(id, context);
    if (!project)
        return;
    softDelete(*project);
    context.save();
}

void deleteFilters(OfProject project, ModelContext& context)
{
    for (const FilterPtr& filter : fetchFiltersWhere("isDeleted = 0", context)) {
        if (filter->projectId() == project.id)
            softDelete(*filter);
    }
    context.save();
}

void deleteFilter(const QUuid& filterId, ModelContext& context)
{
    if (const FilterPtr filter = fetchFilter(filterId, context))
        softDelete(*filter);
    context.save();
}

void duplicateFilter(const QUuid& filterId, ModelContext& context)
{
    const FilterPtr source = fetchFilter(filterId, context);
    if (!source)
        return;
    auto copy = std::make_shared<Filter>(
        source->projectId(), QStringLiteral("Copy of ") + source->tagName(), source->appName(), source->appBundleId(),
        source->matchExpressionOfTitle(), source->isTitleRegexOn(), source->matchExpressionOfUrl(),
        source->isUrlRegexOn(), source->logicalOperator(), source->rating(), source->isPreprocessTitleOn(),
        source->regexOfPreprocessTitle(), source->isPreprocessUrlOn(), source->regexOfPreprocessUrl());
    context.insert(copy);
}

} // namespace vemo
