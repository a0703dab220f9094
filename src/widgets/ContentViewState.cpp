#include "widgets/ContentViewState.h"

#include "model/Clock.h"

#include <QTimeZone>

namespace vemo {

ContentViewState::ContentViewState(QObject* parent)
    : QObject(parent),
      m_minSelectedDate(currentMoment()),
      m_maxSelectedDate(m_minSelectedDate)
{
}

QString ContentViewState::formatDate(const QDateTime& moment) const
{
    const QTimeZone zone(Clock::current().timeZoneId().toUtf8());
    return (zone.isValid() ? moment.toTimeZone(zone) : moment).toString(m_dateFormat);
}

template <typename T>
void ContentViewState::assign(T& member, const T& value, void (ContentViewState::*changed)())
{
    if (member == value)
        return;
    member = value;
    emit(this->*changed)();
}

void ContentViewState::toggleForceUpdate()
{
    m_forceUpdate = !m_forceUpdate;
    emit forceUpdateChanged();
}

void ContentViewState::setMinSelectedDate(const QDateTime& value)
{
    assign(m_minSelectedDate, value, &ContentViewState::minSelectedDateChanged);
}

void ContentViewState::setMaxSelectedDate(const QDateTime& value)
{
    assign(m_maxSelectedDate, value, &ContentViewState::maxSelectedDateChanged);
}

void ContentViewState::setDateFormat(const QString& value)
{
    assign(m_dateFormat, value, &ContentViewState::dateFormatChanged);
}

void ContentViewState::setMenuSelection(MenuType value)
{
    assign(m_menuSelection, value, &ContentViewState::menuSelectionChanged);
}

void ContentViewState::setSingleSelection(const QUuid& value)
{
    assign(m_singleSelection, value, &ContentViewState::singleSelectionChanged);
}

void ContentViewState::setSearchText(const QString& value)
{
    assign(m_searchText, value, &ContentViewState::searchTextChanged);
}

void ContentViewState::setProductivityViewWidth(int value)
{
    assign(m_productivityViewWidth, value, &ContentViewState::productivityViewWidthChanged);
}

void ContentViewState::setIsDetailUnified(bool value)
{
    assign(m_isDetailUnified, value, &ContentViewState::isDetailUnifiedChanged);
}

void ContentViewState::setIsCompactColumns(bool value)
{
    assign(m_isCompactColumns, value, &ContentViewState::isCompactColumnsChanged);
}

void ContentViewState::setIsShowTimeEntries(bool value)
{
    assign(m_isShowTimeEntries, value, &ContentViewState::isShowTimeEntriesChanged);
}

void ContentViewState::setIsShowPieChart(bool value)
{
    assign(m_isShowPieChart, value, &ContentViewState::isShowPieChartChanged);
}

void ContentViewState::setAppIcons(const QHash<QString, QImage>& value)
{
    assign(m_appIcons, value, &ContentViewState::appIconsChanged);
}

void ContentViewState::setProjectSelections(const QList<QUuid>& value)
{
    assign(m_projectSelections, value, &ContentViewState::projectSelectionsChanged);
}

void ContentViewState::setFilterSelections(const QList<QUuid>& value)
{
    assign(m_filterSelections, value, &ContentViewState::filterSelectionsChanged);
}

void ContentViewState::setApplicationSelections(const QStringList& value)
{
    assign(m_applicationSelections, value, &ContentViewState::applicationSelectionsChanged);
}

void ContentViewState::setWebsiteSelections(const QStringList& value)
{
    assign(m_websiteSelections, value, &ContentViewState::websiteSelectionsChanged);
}

void ContentViewState::setSelectedItems(const QSet<QUuid>& value)
{
    assign(m_selectedItems, value, &ContentViewState::selectedItemsChanged);
}

void ContentViewState::setIsCapturing(bool value)
{
    assign(m_isCapturing, value, &ContentViewState::isCapturingChanged);
}

} // namespace vemo
