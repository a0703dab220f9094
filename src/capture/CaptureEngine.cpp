#include "capture/CaptureEngine.h"

#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "model/Records.h"
#include "storage/ModelContext.h"

#include <algorithm>

namespace vemo {

namespace {

// How often, at most, the journal is written while the captures change: a crash loses at most
// this and one tick. Every write reaches the disk, so it is not written more often.
constexpr qint64 kJournalPeriodMilliseconds = 9000;

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return double(to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000.0;
}

void removeEnded(std::vector<std::shared_ptr<CaptureData>>& captures)
{
    std::erase_if(captures, [](const std::shared_ptr<CaptureData>& capture) { return capture->isEnd; });
}

// Whether the store has the capture's records already, saved after the journal was last
// written: no two captures of one application start at the same moment.
bool isRecorded(const CaptureData& capture, ModelContext& context)
{
    const auto found =
        context.fetch<Activity>("startAt = ? AND appBundleId = ?", {instantValue(capture.createdAt), capture.bundleId});
    return found && !found->empty();
}

} // namespace

CaptureEngine::CaptureEngine(WindowProbe& probe, AppCatalog& catalog, ScriptRunner& runner,
                             ApplicationSettings& settings)
    : m_probe(probe),
      m_catalog(catalog),
      m_runner(runner),
      m_settings(settings)
{
}

void CaptureEngine::captureTick(ModelContext& context)
{
    updateOpenCaptures(browserBundleIds(), frontWindowAppBundleIds(), activeTabBrowserBundleIds(),
                       currentTabBrowserBundleIds());
    recordAndRemoveEnded(context);
    keepJournal(context, false);
}

void CaptureEngine::endAllCaptures(ModelContext& context)
{
    for (const auto& capture : m_openCaptures)
        capture->isEnd = true;
    if (context.beginWriting()) {
        recordAndRemoveEnded(context);
        context.save();
    }
    keepJournal(context, true);
}

void CaptureEngine::setJournalPath(const QString& path) { m_journal.emplace(path); }

void CaptureEngine::recordJournalCaptures(ModelContext& context)
{
    if (!m_journal)
        return;
    for (auto& capture : m_journal->read()) {
        if (isRecorded(*capture, context))
            continue;
        capture->isEnd = true;
        m_openCaptures.push_back(std::move(capture));
    }
    if (!m_openCaptures.empty()) {
        recordAndRemoveEnded(context);
        context.save();
    }
    m_isJournalBehind = true;
    keepJournal(context, true);
}

// Ended captures are recorded only while the context holds the store's write lock, so that
// every insert runs at once and the recorders' fetches see the records before them. While
// another connection holds the lock they wait in the list, and in the journal.
void CaptureEngine::recordAndRemoveEnded(ModelContext& context)
{
    const bool hasEnded = std::any_of(m_openCaptures.begin(), m_openCaptures.end(),
                                      [](const std::shared_ptr<CaptureData>& capture) { return capture->isEnd; });
    if (hasEnded && !context.beginWriting())
        return;
    if (hasEnded && m_journal) {
        for (const auto& capture : m_openCaptures) {
            if (capture->isEnd)
                m_unsavedCaptures.push_back(std::make_shared<CaptureData>(*capture));
        }
        m_isJournalBehind = true;
    }
    recordEndedCaptures(m_openCaptures, context);
    removeEnded(m_openCaptures);
}

void CaptureEngine::keepJournal(ModelContext& context, bool isNow)
{
    if (!m_journal)
        return;
    if (!m_unsavedCaptures.empty() && !context.hasChanges()) {
        m_unsavedCaptures.clear();
        m_isJournalBehind = true;
    }
    if (!m_isJournalBehind)
        return;
    const QDateTime now = currentMoment();
    const qint64 sinceWritten =
        m_journalWrittenAt.isValid() ? m_journalWrittenAt.msecsTo(now) : kJournalPeriodMilliseconds;
    // A clock set back writes at once rather than not at all for as long.
    if (!isNow && sinceWritten >= 0 && sinceWritten < kJournalPeriodMilliseconds)
        return;
    std::vector<std::shared_ptr<CaptureData>> captures = m_openCaptures;
    captures.insert(captures.end(), m_unsavedCaptures.begin(), m_unsavedCaptures.end());
    m_journalWrittenAt = now;
    m_isJournalBehind = !m_journal->write(captures);
}

void CaptureEngine::updateOpenCaptures(const QStringList& browserBundleIds, const QStringList& frontWindowAppBundleIds,
                                       const QStringList& activeTabBrowserBundleIds,
                                       const QStringList& currentTabBrowserBundleIds)
{
    std::shared_ptr<CaptureData> sample = captureFrontmostApp(browserBundleIds, frontWindowAppBundleIds,
                                                              activeTabBrowserBundleIds, currentTabBrowserBundleIds);
    if (!sample)
        return;
    m_isJournalBehind = true;
    if (m_openCaptures.empty()) {
        m_openCaptures.push_back(std::move(sample));
        return;
    }

    const double maximumGap = m_settings.maximumGapLength();
    int matched = 0;
    for (const auto& capture : m_openCaptures) {
        if (capture->isEnd)
            continue;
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
