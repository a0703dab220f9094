#pragma once

#include "widgets/MenuItems.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace vemo {

// The main window's state in one object. Widgets read it, write back through the setters and
// follow the change signals; the controller (ContentViewController) runs the start-up and the
// reactions. Every setter emits only when the value really changes, so no reaction runs for
// an initial value; forceUpdate is a toggle, and every toggle is a change.
class ContentViewState final : public QObject {
    Q_OBJECT

public:
    explicit ContentViewState(QObject* parent = nullptr);

    // The selected date range, both ends inclusive; both start at the moment of construction.
    const QDateTime& minSelectedDate() const { return m_minSelectedDate; }
    void setMinSelectedDate(const QDateTime& value);
    const QDateTime& maxSelectedDate() const { return m_maxSelectedDate; }
    void setMaxSelectedDate(const QDateTime& value);

    // The date bar's format ("yyyy-MM-dd" from the first start-up on; empty before).
    const QString& dateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString& value);
    // `moment` as a calendar text in the user's time zone, in dateFormat.
    QString formatDate(const QDateTime& moment) const;

    // The section shown in the content and detail columns.
    MenuType menuSelection() const { return m_menuSelection; }
    void setMenuSelection(MenuType value);
    // The selected row of the section list: a MenuItem id, null for none.
    const QUuid& singleSelection() const { return m_singleSelection; }
    void setSingleSelection(const QUuid& value);

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& value);

    // The width handed to the two charts of the Stats section.
    int productivityViewWidth() const { return m_productivityViewWidth; }
    void setProductivityViewWidth(int value);

    // Layout switches: the first two are stored in the user defaults by the controller.
    bool isDetailUnified() const { return m_isDetailUnified; }
    void setIsDetailUnified(bool value);
    bool isCompactColumns() const { return m_isCompactColumns; }
    void setIsCompactColumns(bool value);
    bool isShowTimeEntries() const { return m_isShowTimeEntries; }
    void setIsShowTimeEntries(bool value);
    bool isShowPieChart() const { return m_isShowPieChart; }
    void setIsShowPieChart(bool value);

    // 15 x 15 icons by application bundle identifier.
    const QHash<QString, QImage>& appIcons() const { return m_appIcons; }
    void setAppIcons(const QHash<QString, QImage>& value);

    // The rows selected in the four statistics tables.
    const QList<QUuid>& projectSelections() const { return m_projectSelections; }
    void setProjectSelections(const QList<QUuid>& value);
    const QList<QUuid>& filterSelections() const { return m_filterSelections; }
    void setFilterSelections(const QList<QUuid>& value);
    const QStringList& applicationSelections() const { return m_applicationSelections; }
    void setApplicationSelections(const QStringList& value);
    const QStringList& websiteSelections() const { return m_websiteSelections; }
    void setWebsiteSelections(const QStringList& value);

    // The selected rows of the project tree (root, project or filter ids). The sidebar tree
    // writes it; the controller answers every change by switching the tree's filters.
    const QSet<QUuid>& selectedItems() const { return m_selectedItems; }
    void setSelectedItems(const QSet<QUuid>& value);

    // Toggled to make the views reload; its value carries no meaning.
    bool forceUpdate() const { return m_forceUpdate; }
    void toggleForceUpdate();

    // Whether the capture timer runs (the record/pause button's symbol). Set by the controller.
    bool isCapturing() const { return m_isCapturing; }
    void setIsCapturing(bool value);

signals:
    void minSelectedDateChanged();
    void maxSelectedDateChanged();
    void dateFormatChanged();
    void menuSelectionChanged();
    void singleSelectionChanged();
    void searchTextChanged();
    void productivityViewWidthChanged();
    void isDetailUnifiedChanged();
    void isCompactColumnsChanged();
    void isShowTimeEntriesChanged();
    void isShowPieChartChanged();
    void appIconsChanged();
    void projectSelectionsChanged();
    void filterSelectionsChanged();
    void applicationSelectionsChanged();
    void websiteSelectionsChanged();
    void selectedItemsChanged();
    void forceUpdateChanged();
    void isCapturingChanged();

private:
    // The one shape of every setter: writes `value` and emits `changed` when it differs.
    template <typename T>
    void assign(T& member, const T& value, void (ContentViewState::*changed)());

    QDateTime m_minSelectedDate;
    QDateTime m_maxSelectedDate;
    QString m_dateFormat;
    MenuType m_menuSelection = MenuType::projects;
    QUuid m_singleSelection;
    QString m_searchText;
    int m_productivityViewWidth = 0;
    bool m_isDetailUnified = false;
    bool m_isCompactColumns = false;
    bool m_isShowTimeEntries = false;
    bool m_isShowPieChart = false;
    QHash<QString, QImage> m_appIcons;
    QList<QUuid> m_projectSelections;
    QList<QUuid> m_filterSelections;
    QStringList m_applicationSelections;
    QStringList m_websiteSelections;
    QSet<QUuid> m_selectedItems;
    bool m_forceUpdate = false;
    bool m_isCapturing = false;
};

} // namespace vemo
