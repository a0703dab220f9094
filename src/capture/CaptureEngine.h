#pragma once

#include "capture/CaptureData.h"
#include "capture/CaptureJournal.h"
#include "capture/DesktopInterfaces.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vemo {

class ApplicationSettings;
class Filter;
class MatchBudget;
class ModelContext;
class Project;

// The capture engine: once per tick it samples the window in front, merges the sample into
// the open captures, ends the idle ones and records each ended capture as activities.
// Main thread only.
class CaptureEngine {
public:
    CaptureEngine(WindowProbe& probe, AppCatalog& catalog, ScriptRunner& runner, ApplicationSettings& settings);

    // One tick: sample and merge, record the ended captures, drop them. An ended capture waits
    // in the list, never extended again, while another connection holds the store's lock.
    void captureTick(ModelContext& context);
    // At an orderly quit: ends every open capture, records those that qualify exactly as a
    // tick would, and saves. It waits for the store's lock as long as the context's busy
    // timeout; what it cannot record then is left in the journal for the next start.
    void endAllCaptures(ModelContext& context);

    // Keeps the captures that are not in the store yet in the journal at `path`, written again
    // every few seconds while they change. Without a journal they live in memory only.
    void setJournalPath(const QString& path);
    // At start, before the first tick: the captures an earlier run left in the journal are
    // recorded as if they had ended at their last update, unless the store has them already.
    void recordJournalCaptures(ModelContext& context);

    // Sampling: a new capture of the application in front, or nothing.
    std::shared_ptr<CaptureData> captureFrontmostApp(const QStringList& browserBundleIds,
                                                     const QStringList& frontWindowAppBundleIds,
                                                     const QStringList& activeTabBrowserBundleIds,
                                                     const QStringList& currentTabBrowserBundleIds);
    std::shared_ptr<CaptureData> captureFocusedWindow();
    std::optional<QString> runAppleScript(const QString& source);

    void updateOpenCaptures(const QStringList& browserBundleIds, const QStringList& frontWindowAppBundleIds,
                            const QStringList& activeTabBrowserBundleIds,
                            const QStringList& currentTabBrowserBundleIds);
    void recordEndedCaptures(const std::vector<std::shared_ptr<CaptureData>>& captures, ModelContext& context);

    std::vector<std::shared_ptr<CaptureData>>& openCaptures() { return m_openCaptures; }

private:
    void recordAndRemoveEnded(ModelContext& context);
    void keepJournal(ModelContext& context, bool isNow);

    WindowProbe& m_probe;
    AppCatalog& m_catalog;
    ScriptRunner& m_runner;
    ApplicationSettings& m_settings;
    std::vector<std::shared_ptr<CaptureData>> m_openCaptures;
    // The projects and filters that classify the captures, as last fetched. They are kept
    // until the context reports an insert or a field write of either kind (deletion included):
    // fetching them anew was most of a tick's work.
    struct Classifiers {
        QPointer<ModelContext> context;
        quint64 projectChanges = 0;
        quint64 filterChanges = 0;
        std::vector<std::shared_ptr<Project>> projects;
        std::vector<std::shared_ptr<Filter>> filters;
    };
    const Classifiers& classifiers(ModelContext& context);
    Classifiers m_classifiers;

    std::optional<CaptureJournal> m_journal;
    // Recorded captures, as they were before recording, until the context has saved their
    // records: a crash before that save must find them in the journal.
    std::vector<std::shared_ptr<CaptureData>> m_unsavedCaptures;
    bool m_isJournalBehind = false;
    QDateTime m_journalWrittenAt;
};

// The bundle-identifier lists that route sampling to the scripts.
const QStringList& browserBundleIds();
const QStringList& frontWindowAppBundleIds();
const QStringList& activeTabBrowserBundleIds();
const QStringList& currentTabBrowserBundleIds();

// Whether the filter matches the capture; on a match the capture's title and URL are
// rewritten by the filter's pre-processing. Its regular-expression matches draw on `budget`,
// if given; those that the spent budget leaves untried give nothing.
bool matchesFilter(CaptureData& capture, const Filter& filter, MatchBudget* budget = nullptr);

} // namespace vemo
