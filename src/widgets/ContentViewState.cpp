#include "widgets/ContentViewState.h"

#include "model/Clock.h"

#include <QTimeZone>

namespace vemo {

ContentViewState::ContentViewState(QObject* parent)
    : QObject(parent), m_minSelectedDate(currentMoment()), m_maxSelectedDate(m_minSelectedDate)
{
}

QString ContentViewState::formatDate(const QDateTime& moment) const
{
    const QTimeZone zone(Clock::current().timeZoneId().toUtf8());
    return (zone.isValid() ? moment.toTimeZone(zone) : moment).toString(m_dateFormat);
}

void ContentViewState::toggleForceUpdate()
{
    m_forceUpdate = !m_forceUpdate;
    emit forceUpdateChanged();
}

void ContentViewState::setMinSelectedDate(const QDateTime& value)
{
    if (m_minSelectedDate == value)
        return;
    m_minSelectedDate = value;
    emit minSelectedDateChanged();
}

void ContentViewState::setMaxSelectedDate(const QDateTime& value)
{
    if (m_maxSelectedDate == value)
        return;
    m_maxSelectedDate = value;
    emit maxSelectedDateChanged();
}

void ContentViewState::setDateFormat(const QString& value)
{
    if (m_dateFormat == value)
        return;
    m_dateFormat = value;
    emit dateFormatChanged();
}

void ContentViewState::setMenuSelection(MenuType value)
{
    if (m_menuSelection == value)
        return;
    m_menuSelection = value;
    emit menuSelectionChanged();
}

void ContentViewState::setSingleSelection(const QUuid& value)
{
    if (m_singleSelection == value)
        return;
    m_singleSelection = value;
    emit singleSelectionChanged();
}

void ContentViewState::setSearchText(const QString& value)
{
    if (m_searchText == value)
        return;
    m_searchText = value;
    emit searchTextChanged();
}

void ContentViewState::setProductivityViewWidth(int value)
{
    if (m_productivityViewWidth == value)
        return;
    m_productivityViewWidth = value;
    emit productivityViewWidthChanged();
}

void ContentViewState::setIsDetailUnified(bool value)
{
    if (m_isDetailUnified == value)
        return;
    m_isDetailUnified = value;
    emit isDetailUnifiedChanged();
}

void ContentViewState::setIsCompactColumns(bool value)
{
    if (m_isCompactColumns == value)
        return;
    m_isCompactColumns = value;
    emit isCompactColumnsChanged();
}

void ContentViewState::setIsShowTimeEntries(bool value)
{
    if (m_isShowTimeEntries == value)
        return;
    m_isShowTimeEntries = value;
    emit isShowTimeEntriesChanged();
}

void ContentViewState::setIsShowPieChart(bool value)
{
    if (m_isShowPieChart == value)
        return;
    m_isShowPieChart = value;
    emit isShowPieChartChanged();
}

void ContentViewState::setAppIcons(const QHash<QString, QImage>& value)
{
    if (m_appIcons == value)
        return;
    m_appIcons = value;
    emit appIconsChanged();
}

void ContentViewState::setProjectSelections(const QList<QUuid>& value)
{
    if (m_projectSelections == value)
        return;
    m_projectSelections = value;
    emit projectSelectionsChanged();
}

void ContentViewState::setFilterSelections(const QList<QUuid>& value)
{
    if (m_filterSelections == value)
        return;
    m_filterSelections = value;
    emit filterSelectionsChanged();
}

void ContentViewState::setApplicationSelections(const QStringList& value)
{
    if (m_applicationSelections == value)
        return;
    m_applicationSelections = value;
    emit applicationSelectionsChanged();
}

void ContentViewState::setWebsiteSelections(const QStringList& value)
{
    if (m_websiteSelections == value)
        return;
    m_websiteSelections = value;
    emit websiteSelectionsChanged();
}

void ContentViewState::setSelectedItems(const QSet<QUuid>& value)
{
    if (m_selectedItems == value)
        return;
    m_selectedItems = value;
    emit selectedItemsChanged();
}

void ContentViewState::setIsCapturing(bool value)
{
    if (m_isCapturing == value)
        return;
    m_isCapturing = value;
    emit isCapturingChanged();
}

} // namespace vemo
