#include "statistics/ActivityList.h"

#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "model/DayWindow.h"
#include "model/ProjectTreeViewModel.h"
#include "model/Records.h"
#include "platform/UrlOpener.h"
#include "storage/ActivityQueries.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "widgets/ContentViewState.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vemo {

ActivityList::ActivityList(ContentViewState& state, ProjectTreeViewModel& treeModel, ModelContext& context,
                           ApplicationSettings& settings, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_treeModel(treeModel),
      m_context(context),
      m_settings(settings),
      m_loader(context.path(),
               [this](quint64 generation, ActivityDataSet dataSet) { showDataSet(generation, std::move(dataSet)); })
{
    for (auto changed : {&ContentViewState::forceUpdateChanged, &ContentViewState::projectSelectionsChanged,
                         &ContentViewState::filterSelectionsChanged, &ContentViewState::applicationSelectionsChanged,
                         &ContentViewState::websiteSelectionsChanged, &ContentViewState::isDetailUnifiedChanged,
                         &ContentViewState::searchTextChanged})
        connect(&m_state, changed, this, &ActivityList::updateDataSet);
    connect(&m_treeModel, &ProjectTreeViewModel::isShowArchivedProjectChanged, this, &ActivityList::updateDataSet);
    // Hiding the chart keeps the totals; showing it needs them computed.
    connect(&m_state, &ContentViewState::isShowTimeEntriesChanged, this, [this] {
        if (m_state.isShowTimeEntries())
            updateDataSet();
    });
}

void ActivityList::handleAppear() { updateDataSet(); }

void ActivityList::updateDataSet()
{
    setTableRowSelections({});
    // The tree is not loaded yet: the previous rows stay.
    if (m_treeModel.projects().isEmpty())
        return;
    ActivityListQuery query;
    query.from = m_state.minSelectedDate();
    query.to = m_state.maxSelectedDate();
    query.section = m_state.menuSelection();
    query.projectSelections = m_state.projectSelections();
    query.filterSelections = m_state.filterSelections();
    query.applicationSelections = m_state.applicationSelections();
    query.websiteSelections = m_state.websiteSelections();
    query.searchText = m_state.searchText();
    query.minimumDuration = m_settings.minimumDurationToDisplay();
    query.isDetailUnified = m_state.isDetailUnified();
    query.isShowTimeEntries = m_state.isShowTimeEntries();
    query.takeTree(m_treeModel);
    query.timeZoneId = Clock::current().timeZoneId();
    // The loader reads only committed data; what this context holds pending must be listed too.
    if (m_context.hasChanges())
        m_context.save();
    m_loader.request(++m_generation, std::move(query));
}

void ActivityList::showDataSet(quint64 generation, ActivityDataSet dataSet)
{
    if (generation != m_generation)
        return;
    m_shownGeneration = generation;
    // Rows selected while the reload ran belong to the rows being replaced.
    setTableRowSelections({});
    m_dataSet = std::move(dataSet.rows);
    m_hourlyDurationDataSet = std::move(dataSet.hourlyDurations);
    emit dataSetChanged();
}

void ActivityList::setTableRowSelections(const QSet<QUuid>& selection)
{
    if (selection == m_tableRowSelections)
        return;
    m_tableRowSelections = selection;
    m_activitySelections = collectSourceIds(m_tableRowSelections, m_dataSet);
    m_isDisableOpenUrl = !selectionHasUrls(m_tableRowSelections, m_dataSet);
    emit selectionChanged();
}

const ActivityItem* ActivityList::singleSelectedRow() const
{
    if (m_tableRowSelections.size() != 1)
        return nullptr;
    const QUuid id = *m_tableRowSelections.cbegin();
    for (const ActivityItem& row : m_dataSet) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

void ActivityList::rebuildDaysOf(const QList<QUuid>& activityIds)
{
    // No span: none of the ids names a stored activity, or the fetch failed; nothing changed.
    const auto span = activityTimeSpan(activityIds, m_context);
    if (!span)
        return;
    const auto first = dayWindow(span->first);
    const auto last = dayWindow(span->second);
    if (first && last)
        rebuildUsages(first->start, last->end, m_context);
}

void ActivityList::assignSelection(const QList<QUuid>& activityIds, const QUuid& filterId)
{
    const FilterPtr filter = fetchFilter(filterId, m_context);
    if (filter && !filter->isDeleted()) {
        assignActivities(activityIds, *filter, m_context);
        rebuildDaysOf(activityIds);
    }
    m_state.toggleForceUpdate();
}

void ActivityList::deleteSelection()
{
    const QList<QUuid> activityIds = m_activitySelections;
    deleteActivities(activityIds, m_context);
    rebuildDaysOf(activityIds);
    m_state.toggleForceUpdate();
}

void ActivityList::openSelectedUrls()
{
    // Captured addresses come from web pages: openCapturedUrl skips all but http and https.
    for (const ActivityItem& row : m_dataSet) {
        if (m_tableRowSelections.contains(row.id))
            openCapturedUrl(row.url);
    }
}

void ActivityList::copySelection()
{
    if (const ActivityItem* row = singleSelectedRow())
        QGuiApplication::clipboard()->setText(row->title + QLatin1Char('\n') + row->url);
}

} // namespace vemo
