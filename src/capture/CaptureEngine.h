#pragma once

#include "capture/CaptureData.h"
#include "capture/DesktopInterfaces.h"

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

    // One tick: sample and merge, record the ended captures, drop them.
    void captureTick(ModelContext& context);
    // At an orderly quit: ends every open capture, records those that qualify exactly as a
    // tick would, and saves.
    void endAllCaptures(ModelContext& context);

    // Sampling: a new capture of the application in front, or nothing.
    std::shared_ptr<CaptureData> captureFrontmostApp(const QStringList& browserBundleIds,
                                                     const QStringList& frontWindowAppBundleIds,
                                                     const QStringList& activeTabBrowserBundleIds,
                                                     const QStringList& currentTabBrowserBundleIds);
    std::shared_ptr<CaptureData> captureFocusedWindow();
    std::optional<QString> runAppleScript(const QString& source);

    void updateOpenCaptures(const QStringList& browserBundleIds, const QStringList& frontWindowAppBundleIds,
                            const QStringList& activeTabBrowserBundleIds, const QStringList& currentTabBrowserBundleIds);
    void recordEndedCaptures(const std::vector<std::shared_ptr<CaptureData>>& captures, ModelContext& context);

    std::vector<std::shared_ptr<CaptureData>>& openCaptures() { return m_openCaptures; }

private:
    WindowProbe& m_probe;
    AppCatalog& m_catalog;
    ScriptRunner& m_runner;
    ApplicationSettings& m_settings;
    std::vector<std::shared_ptr<CaptureData>> m_openCaptures;
    // The records of the previous tick's fetch, kept alive so that the context's identity map
    // hands the same objects back instead of building every filter anew each second. The fetch
    // itself still runs at every tick.
    std::vector<std::shared_ptr<Project>> m_fetchedProjects;
    std::vector<std::shared_ptr<Filter>> m_fetchedFilters;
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
