#pragma once

#include "model/Records.h"

#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace vemo {

class ApplicationSettings;
class ContentViewState;
class ModelContext;
class Productivity;
class ProjectTreeViewModel;
class UsageEventSender;

// The main window's start-up sequence, its two timers and its reactions to changes of its
// state, without any widget. The window hosts one controller and one ContentViewState; the
// views write through the state, and the controller answers:
//
//   forceUpdate                        updateTreeDurations
//   minSelectedDate, maxSelectedDate   updateTreeDurations, then clearSelections
//   isDetailUnified, isCompactColumns  stored in the user defaults
//   menuSelection                      clearSelections
//   singleSelection                    selectMenu
//   selectedItems                      the tree model's selectItems with the selected rows,
//                                      then forceUpdate is toggled (the sidebar tree only
//                                      writes selectedItems)
//   the tree's isShowArchivedProject   rebuildProjectTree
//   the live filters (one inserted, deleted or moved in store order)   rebuildProjectTree
class ContentViewController final : public QObject {
    Q_OBJECT

public:
    // The desktop behind the window, replaceable in tests.
    struct Services {
        // One capture tick with the window's model context.
        std::function<void(ModelContext&)> captureTick;
        // A fresh scan of the installed applications' bundle identifiers.
        std::function<QStringList()> listInstalledAppBundleIds;
        // The icon of an installed application; a null icon when it has none.
        std::function<QIcon(const QString& bundleId)> applicationIcon;
        // Where the editors' usage events go; none: they are not sent.
        UsageEventSender* usageEvents = nullptr;
    };

    ContentViewController(ContentViewState& state, ProjectTreeViewModel& treeModel, ModelContext& modelContext,
                          Productivity& productivity, ApplicationSettings& settings, Services services,
                          QObject* parent = nullptr);
    ~ContentViewController() override;

    ContentViewState& state() { return m_state; }
    ProjectTreeViewModel& treeModel() { return m_treeModel; }
    ModelContext& modelContext() { return m_modelContext; }
    ApplicationSettings& settings() { return m_settings; }
    UsageEventSender* usageEvents() const { return m_services.usageEvents; }

    // The appearance sequence; the window runs it every time it is shown. It resets the
    // range to today, reloads the tree and starts neither a second capture timer nor a
    // second productivity timer. The first appearance also computes the productivity.
    void handleAppear();

    void startCaptureTimer();
    void stopCaptureTimer();
    void toggleCapture();
    void captureTimerFired();
    void updateProductivity();

    void clearSelections();
    void saveDetailUnified();
    void saveCompactColumns();
    void selectMenu();
    void openGettingStarted();

    // The built-in records and the tree (see DefaultRecords.h and ProjectTreeLoading.h).
    void ensureUnassignedProjectAndFilter();
    void loadProjectTree();
    void rebuildProjectTree();
    void updateTreeDurations();
    void loadAppIcons(const QStringList& bundleIds);

    // The running capture timer, nullptr while capture is paused.
    const QTimer* captureTimer() const { return m_captureTimer.get(); }
    // The productivity timer, nullptr before the first appearance.
    const QTimer* productivityTimer() const { return m_productivityTimer.get(); }

private:
    void scheduleFiltersCheck();
    void checkFilters();
    void applySelection();

    ContentViewState& m_state;
    ProjectTreeViewModel& m_treeModel;
    ModelContext& m_modelContext;
    Productivity& m_productivity;
    ApplicationSettings& m_settings;
    Services m_services;
    std::unique_ptr<QTimer> m_captureTimer;
    std::unique_ptr<QTimer> m_productivityTimer;
    // The live filters as last seen, in store order: a change of this list rebuilds the tree.
    std::vector<FilterPtr> m_filters;
    bool m_isFiltersCheckScheduled = false;
};

} // namespace vemo
