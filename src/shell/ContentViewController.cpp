#include "shell/ContentViewController.h"

#include "model/ApplicationSettings.h"
#include "model/DayWindow.h"
#include "model/ProjectTreeViewModel.h"
#include "model/SharedState.h"
#include "shell/ProductPages.h"
#include "shell/ProjectTreeLoading.h"
#include "storage/DefaultRecords.h"
#include "storage/ModelContext.h"
#include "storage/Productivity.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "widgets/ContentViewState.h"
#include "widgets/MenuItems.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vemo {

namespace {
constexpr int kProductivityIntervalMilliseconds = 300 * 1000;
}

ContentViewController::ContentViewController(ContentViewState& state, ProjectTreeViewModel& treeModel,
                                             ModelContext& modelContext, Productivity& productivity,
                                             ApplicationSettings& settings, Services services, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_treeModel(treeModel),
      m_modelContext(modelContext),
      m_productivity(productivity),
      m_settings(settings),
      m_services(std::move(services)),
      m_filters(fetchFilters(modelContext))
{
    connect(&m_state, &ContentViewState::forceUpdateChanged, this, &ContentViewController::updateTreeDurations);
    const auto rangeChanged = [this] {
        updateTreeDurations();
        clearSelections();
    };
    connect(&m_state, &ContentViewState::minSelectedDateChanged, this, rangeChanged);
    connect(&m_state, &ContentViewState::maxSelectedDateChanged, this, rangeChanged);
    connect(&m_state, &ContentViewState::isDetailUnifiedChanged, this, &ContentViewController::saveDetailUnified);
    connect(&m_state, &ContentViewState::isCompactColumnsChanged, this, &ContentViewController::saveCompactColumns);
    connect(&m_state, &ContentViewState::menuSelectionChanged, this, &ContentViewController::clearSelections);
    connect(&m_state, &ContentViewState::singleSelectionChanged, this, &ContentViewController::selectMenu);
    connect(&m_state, &ContentViewState::selectedItemsChanged, this, [this] {
        m_treeModel.selectItems(m_state.selectedItems().values());
        m_state.toggleForceUpdate();
    });
    connect(&m_treeModel, &ProjectTreeViewModel::isShowArchivedProjectChanged, this,
            &ContentViewController::rebuildProjectTree);
    connect(&m_modelContext, &ModelContext::recordsChanged, this, [this](const QString& table) {
        if (table == QLatin1String(Filter::staticSchema().table))
            scheduleFiltersCheck();
    });
}

ContentViewController::~ContentViewController() = default;

void ContentViewController::handleAppear()
{
    if (const auto today = dayWindow(currentMoment())) {
        m_state.setMinSelectedDate(today->start);
        m_state.setMaxSelectedDate(today->end);
    }
    m_state.setDateFormat(QStringLiteral("yyyy-MM-dd"));
    ensureUnassignedProjectAndFilter();
    loadProjectTree();
    updateTreeDurations();
    installedAppBundleIds() =
        m_services.listInstalledAppBundleIds ? m_services.listInstalledAppBundleIds() : QStringList();
    loadAppIcons(installedAppBundleIds());
    m_state.setIsDetailUnified(m_settings.isDetailUnified());
    m_state.setIsCompactColumns(m_settings.isCompactColumns());
    startCaptureTimer();
    if (!m_productivityTimer) {
        m_productivityTimer = std::make_unique<QTimer>();
        m_productivityTimer->setInterval(kProductivityIntervalMilliseconds);
        connect(m_productivityTimer.get(), &QTimer::timeout, this, &ContentViewController::updateProductivity);
        m_productivityTimer->start();
        // The tray shows today's value from the start, not the placeholder until the first tick.
        updateProductivity();
    }
    for (const MenuItem& item : menuItems()) {
        if (item.type == MenuType::projects) {
            m_state.setSingleSelection(item.id);
            break;
        }
    }
    if (m_state.selectedItems().isEmpty())
        m_state.setSelectedItems({m_treeModel.root().id});
}

void ContentViewController::startCaptureTimer()
{
    if (m_captureTimer)
        return;
    m_captureTimer = std::make_unique<QTimer>();
    // The settings give at least one second; a huge value runs at the longest period a timer has.
    const double milliseconds = std::round(m_settings.timerInterval() * 1000);
    m_captureTimer->setInterval(int(std::min(milliseconds, double(std::numeric_limits<int>::max()))));
    connect(m_captureTimer.get(), &QTimer::timeout, this, &ContentViewController::captureTimerFired);
    m_captureTimer->start();
    m_state.setIsCapturing(true);
}

void ContentViewController::stopCaptureTimer()
{
    if (!m_captureTimer)
        return;
    m_captureTimer.reset();
    m_state.setIsCapturing(false);
}

void ContentViewController::toggleCapture()
{
    if (m_captureTimer)
        stopCaptureTimer();
    else
        startCaptureTimer();
}

void ContentViewController::captureTimerFired()
{
    if (m_services.captureTick)
        m_services.captureTick(m_modelContext);
}

void ContentViewController::updateProductivity() { m_productivity.setValue(calculateProductivity(m_modelContext)); }

void ContentViewController::clearSelections()
{
    m_state.setProjectSelections({});
    m_state.setFilterSelections({});
    m_state.setApplicationSelections({});
    m_state.setWebsiteSelections({});
}

void ContentViewController::saveDetailUnified() { m_settings.setIsDetailUnified(m_state.isDetailUnified()); }

void ContentViewController::saveCompactColumns() { m_settings.setIsCompactColumns(m_state.isCompactColumns()); }

void ContentViewController::selectMenu()
{
    for (const MenuItem& item : menuItems()) {
        if (item.id == m_state.singleSelection()) {
            m_state.setMenuSelection(item.type);
            return;
        }
    }
}

void ContentViewController::openGettingStarted() { openProductPage(QStringLiteral("getting-started")); }

void ContentViewController::ensureUnassignedProjectAndFilter()
{
    vemo::ensureUnassignedProjectAndFilter(m_modelContext);
}

void ContentViewController::loadProjectTree()
{
    const auto saved = m_settings.savedProjectTree();
    const auto decoded = saved ? decodeProjectTree(*saved) : std::nullopt;
    if (!decoded || decoded->isEmpty()) {
        rebuildProjectTree();
        return;
    }
    // The saved tree may predate records made or deleted since: the store is the truth.
    m_treeModel.setProjects(
        reconcileProjectTree(*decoded, fetchProjects(m_modelContext), fetchFilters(m_modelContext)));
    applySelection();
}

void ContentViewController::rebuildProjectTree()
{
    m_treeModel.setProjects(
        reconcileProjectTree(m_treeModel.projects(), fetchProjects(m_modelContext), fetchFilters(m_modelContext)));
    applySelection();
    m_treeModel.setDurationTotal(0);
    m_state.toggleForceUpdate();
    updateTreeDurations();
}

void ContentViewController::updateTreeDurations()
{
    if (m_treeModel.projects().isEmpty())
        return;
    const auto usages = fetchTagUsages(m_state.minSelectedDate(), m_state.maxSelectedDate(), m_modelContext);
    qint64 total = 0;
    m_treeModel.modifyDurations([&](QList<ProjectTreeItem>& projects) {
        total = totalTreeDurations(projects, usages, m_treeModel.isShowArchivedProject());
    });
    m_treeModel.setDurationTotal(total);
}

void ContentViewController::loadAppIcons(const QStringList& bundleIds)
{
    m_state.setAppIcons(makeAppIcons(bundleIds, m_services.applicationIcon));
}

// A new or rebuilt tree carries switches of its own; the rows the sidebar shows as selected
// decide which filters count. Before the first selection the tree keeps its switches.
void ContentViewController::applySelection()
{
    if (!m_state.selectedItems().isEmpty())
        m_treeModel.selectItems(m_state.selectedItems().values());
}

// Record writes come in bursts (an insert writes every field); the live filters are compared
// once the burst is over, as a live query would deliver them.
void ContentViewController::scheduleFiltersCheck()
{
    if (m_isFiltersCheckScheduled)
        return;
    m_isFiltersCheckScheduled = true;
    QTimer::singleShot(0, this, &ContentViewController::checkFilters);
}

void ContentViewController::checkFilters()
{
    m_isFiltersCheckScheduled = false;
    auto filters = fetchFilters(m_modelContext);
    if (filters == m_filters)
        return;
    m_filters = std::move(filters);
    rebuildProjectTree();
}

} // namespace vemo
