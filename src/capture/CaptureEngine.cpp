#include "capture/CaptureEngine.h"

#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "storage/ModelContext.h"

#include <algorithm>

namespace vemo {

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return double(to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000.0;
}

void removeEnded(std::vector<std::shared_ptr<CaptureData>>& captures)
{
    std::erase_if(captures, [](const std::shared_ptr<CaptureData>& capture) { return capture->isEnd; });
}

} // namespace

CaptureEngine::CaptureEngine(WindowProbe& probe, AppCatalog& catalog, ScriptRunner& runner,
                             ApplicationSettings& settings)
    : m_probe(probe), m_catalog(catalog), m_runner(runner), m_settings(settings)
{
}

void CaptureEngine::captureTick(ModelContext& context)
{
    updateOpenCaptures(browserBundleIds(), frontWindowAppBundleIds(), activeTabBrowserBundleIds(),
                       currentTabBrowserBundleIds());
    recordEndedCaptures(m_openCaptures, context);
    removeEnded(m_openCaptures);
}

void CaptureEngine::endAllCaptures(ModelContext& context)
{
    for (const auto& capture : m_openCaptures)
        capture->isEnd = true;
    recordEndedCaptures(m_openCaptures, context);
    removeEnded(m_openCaptures);
    context.save();
}

void CaptureEngine::updateOpenCaptures(const QStringList& browserBundleIds, const QStringList& frontWindowAppBundleIds,
                                       const QStringList& activeTabBrowserBundleIds,
                                       const QStringList& currentTabBrowserBundleIds)
{
    std::shared_ptr<CaptureData> sample = captureFrontmostApp(browserBundleIds, frontWindowAppBundleIds,
                                                              activeTabBrowserBundleIds, currentTabBrowserBundleIds);
    if (!sample)
        return;
    if (m_openCaptures.empty()) {
        m_openCaptures.push_back(std::move(sample));
        return;
    }

    const double maximumGap = m_settings.maximumGapLength();
    int matched = 0;
    for (const auto& capture : m_openCaptures) {
        const double gap = secondsBetween(capture->updatedAt, sample->createdAt);
        if (*capture == *sample) {
            const double interval = m_settings.timerInterval();
            // Time away counts as one interval, however long. A gap below zero (the clock was
            // set back) adds nothing, so a duration never shrinks.
            const double step = gap > 1.5 * interval ? interval : std::max(gap, 0.0);
            capture->duration += step;
            capture->updatedAt = currentMoment();
            ++matched;
        } else if (gap > maximumGap) {
            capture->isEnd = true;
        }
    }
    if (matched == 0)
        m_openCaptures.push_back(std::move(sample));
}

} // namespace vemo
