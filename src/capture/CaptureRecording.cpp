#include "capture/CaptureEngine.h"

#include "capture/DomainName.h"
#include "model/ApplicationSettings.h"
#include "model/CanonicalText.h"
#include "model/Output.h"
#include "model/Records.h"
#include "model/SharedHelpers.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"

#include <chrono>
#include <cmath>

namespace vemo {

namespace {

// The matching time of one recording, however many captures and filters it holds, so that the
// window keeps answering when patterns backtrack without end. A plain pattern takes about a
// microsecond on a title, so the filters of normal use never come near it.
constexpr std::chrono::milliseconds matchingTimePerRecording{100};

// A pre-processing pattern replaces the text by its whole first match; when it yields
// nothing, the text stays and the pattern is reported.
void preprocess(const QString& pattern, std::optional<QString>& text, MatchBudget* budget)
{
    if (std::optional<QString> match = firstRegexMatch(pattern, text.value_or(QString()), budget))
        text = std::move(match);
    else
        printRegexError(pattern);
}

bool passes(const QString& expression, bool isRegexOn, const std::optional<QString>& text, MatchBudget* budget)
{
    if (expression.isEmpty())
        return true;
    const QString& subject = text ? *text : QString();
    if (isRegexOn)
        return firstRegexMatch(expression, subject, budget).has_value();
    return containsCanonically(subject, expression);
}

template <typename T>
std::shared_ptr<T> firstNameChangeOnly(const std::vector<std::shared_ptr<T>>& records)
{
    for (const auto& record : records) {
        if (record->isNameChangeOnly())
            return record;
    }
    return nullptr;
}

void insertAndRecord(const std::shared_ptr<Activity>& activity, ModelContext& context)
{
    context.insert(activity);
    recordUsages(*activity, context);
}

std::shared_ptr<Activity> makeActivity(const CaptureData& capture, const QUuid& projectId, const QUuid& filterId,
                                       const QString& appName, const QString& appBundleId, const QString& domain)
{
    return std::make_shared<Activity>(projectId, filterId, appName, appBundleId, capture.title.value_or(QString()),
                                      capture.url.value_or(QString()), domain, qint64(std::trunc(capture.duration)),
                                      capture.createdAt, capture.updatedAt);
}

} // namespace

bool matchesFilter(CaptureData& capture, const Filter& filter, MatchBudget* budget)
{
    if (!canonicallyEqual(filter.appBundleId(), capture.bundleId))
        return false;
    std::optional<QString> title = capture.title;
    std::optional<QString> url = capture.url;
    if (filter.isPreprocessTitleOn())
        preprocess(filter.regexOfPreprocessTitle(), title, budget);
    if (filter.isPreprocessUrlOn())
        preprocess(filter.regexOfPreprocessUrl(), url, budget);
    // Both tests always run, so an invalid pattern in either is reported at every use.
    const bool titlePasses = passes(filter.matchExpressionOfTitle(), filter.isTitleRegexOn(), title, budget);
    const bool urlPasses = passes(filter.matchExpressionOfUrl(), filter.isUrlRegexOn(), url, budget);
    const bool result = filter.logicalOperator() == 0 ? titlePasses && urlPasses : titlePasses || urlPasses;
    if (result) {
        capture.title = std::move(title);
        capture.url = std::move(url);
    }
    return result;
}

const CaptureEngine::Classifiers& CaptureEngine::classifiers(ModelContext& context)
{
    const quint64 projectChanges = context.changeCount<Project>();
    const quint64 filterChanges = context.changeCount<Filter>();
    Classifiers& kept = m_classifiers;
    // An empty list, which is also what a failed fetch gives, is fetched again at the next tick.
    if (kept.context == &context && kept.projectChanges == projectChanges && kept.filterChanges == filterChanges
        && !kept.projects.empty() && !kept.filters.empty())
        return kept;
    kept = Classifiers{&context, projectChanges, filterChanges, fetchProjects(context), fetchFilters(context)};
    return kept;
}

void CaptureEngine::recordEndedCaptures(const std::vector<std::shared_ptr<CaptureData>>& captures,
                                        ModelContext& context)
{
    const Classifiers& fetched = classifiers(context);
    const std::vector<ProjectPtr>& projects = fetched.projects;
    const std::vector<FilterPtr>& filters = fetched.filters;
    const ProjectPtr unassignedProject = firstNameChangeOnly(projects);
    const FilterPtr unassignedFilter = firstNameChangeOnly(filters);
    const bool hasUnassigned = unassignedProject && unassignedFilter;
    if (!hasUnassigned)
        printLine(QStringLiteral("Fatal error: no unassigned project/filter"));

    const double minimumDuration = m_settings.minimumDurationToRecord();
    MatchBudget budget(matchingTimePerRecording);
    for (const auto& capture : captures) {
        if (!capture->isEnd || !(capture->duration >= minimumDuration))
            continue;
        // Taken from the URL as sampled, before any filter rewrites it.
        const QString domain = domainOfUrl(capture->url.value_or(QString()));
        int matches = 0;
        for (const auto& filter : filters) {
            if (!matchesFilter(*capture, *filter, &budget))
                continue;
            insertAndRecord(makeActivity(*capture, filter->projectId(), filter->id(), filter->appName(),
                                         filter->appBundleId(), domain),
                            context);
            ++matches;
        }
        if (matches == 0 && hasUnassigned)
            insertAndRecord(makeActivity(*capture, unassignedFilter->projectId(), unassignedFilter->id(), capture->name,
                                         capture->bundleId, domain),
                            context);
    }
}

} // namespace vemo
