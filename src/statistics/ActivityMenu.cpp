#include "statistics/ActivityMenu.h"

#include "model/ProjectTreeViewModel.h"
#include "statistics/ActivityList.h"
#include "tree/EditorWindows.h"
#include "widgets/ContentViewState.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace vemo {

namespace {

QString deleteLabel() { return QCoreApplication::translate("ActivityMenu", "Delete"); }

// Names are shown as they are: an ampersand is no mnemonic.
QString verbatim(const QString& name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Draws the Delete entry's text in the system red.
class DeleteEntryStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item && item->text == deleteLabel()) {
            QStyleOptionMenuItem red(*item);
            for (QPalette::ColorRole role :
                 {QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::HighlightedText})
                red.palette.setColor(role, QColor(0xff, 0x3b, 0x30));
            QProxyStyle::drawControl(element, &red, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A section heading: bold and not selectable.
void addHeading(QMenu* menu, const QString& text)
{
    QAction* heading = menu->addAction(text);
    heading->setEnabled(false);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
}

void addAssignMenu(QMenu* menu, ActivityList& list)
{
    QMenu* assign = menu->addMenu(QCoreApplication::translate("ActivityMenu", "Assign to"));
    assign->menuAction()->setObjectName(QStringLiteral("ActivityAssignButton"));
    for (const ProjectTreeItem& project : list.treeModel().projects()) {
        addHeading(assign, verbatim(project.name));
        for (const FilterTreeItem& filter : project.filters) {
            QAction* button = assign->addAction(verbatim(filter.name));
            button->setObjectName(QStringLiteral("AssignTo") + filter.name);
            const QUuid filterId = filter.id;
            QObject::connect(button, &QAction::triggered, &list,
                             [&list, filterId] { list.assignSelection(list.activitySelections(), filterId); });
        }
    }
}

// A new filter of `projectId` prefilled from the selected row; closing it through the editor
// saves the tree and reloads the views. The window may outlive the list (the detail column is
// rebuilt when the section changes), so its close action holds only the main window's parts.
void openNewFilterWindow(ActivityList& list, const QUuid& projectId, const EditorServices& services)
{
    const ActivityItem* row = list.singleSelectedRow();
    if (!row)
        return;
    openPrefilledFilterEditorWindow(QCoreApplication::translate("ActivityMenu", "New Filter"), list.treeModel(),
                                    projectId, FilterPrefill{row->appName, row->appBundleId, row->title, row->url},
                                    list.modelContext(), list.state(), services,
                                    [&tree = list.treeModel(), &settings = list.settings(), &state = list.state()] {
                                        tree.saveProjectTree(settings);
                                        state.toggleForceUpdate();
                                    });
}

void addCreateFilterMenu(QMenu* menu, ActivityList& list, const EditorServices& services)
{
    const QString label = QCoreApplication::translate("ActivityMenu", "Create filter to");
    if (list.tableRowSelections().size() > 1) {
        QAction* disabled = menu->addAction(label);
        disabled->setObjectName(QStringLiteral("ActivityCreateFilterButton"));
        disabled->setEnabled(false);
        return;
    }
    QMenu* create = menu->addMenu(label);
    create->menuAction()->setObjectName(QStringLiteral("ActivityCreateFilterButton"));
    addHeading(create, QCoreApplication::translate("ActivityMenu", "Projects"));
    for (const ProjectTreeItem& project : list.treeModel().projects()) {
        QAction* button = create->addAction(verbatim(project.name));
        const QUuid projectId = project.id;
        QObject::connect(button, &QAction::triggered, &list,
                         [&list, projectId, services] { openNewFilterWindow(list, projectId, services); });
    }
}

QAction* addSwitch(QMenu* menu, const QString& label, bool isOn, void (ContentViewState::*set)(bool),
                   ContentViewState& state)
{
    QAction* action = menu->addAction(label);
    action->setCheckable(true);
    action->setChecked(isOn);
    QObject::connect(action, &QAction::triggered, &state, [&state, set, isOn] { (state.*set)(!isOn); });
    return action;
}

} // namespace

QMenu* makeActivityContextMenu(ActivityList& list, QWidget* parent, const EditorServices& services)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ActivityContextMenu"));
    menu->setAccessibleName(QCoreApplication::translate("ActivityMenu", "Activity actions"));
    auto* style = new DeleteEntryStyle;
    style->setParent(menu);
    menu->setStyle(style);
    ContentViewState& state = list.state();
    const qsizetype selected = list.tableRowSelections().size();

    if (selected > 0) {
        addAssignMenu(menu, list);
        addCreateFilterMenu(menu, list, services);
        QAction* open = menu->addAction(QCoreApplication::translate("ActivityMenu", "Open in browser"));
        open->setObjectName(QStringLiteral("ActivityOpenButton"));
        open->setEnabled(!list.isDisableOpenUrl());
        QObject::connect(open, &QAction::triggered, &list, &ActivityList::openSelectedUrls);
        QAction* copy = menu->addAction(QCoreApplication::translate("ActivityMenu", "Copy"));
        copy->setObjectName(QStringLiteral("ActivityCopyButton"));
        copy->setEnabled(selected == 1);
        QObject::connect(copy, &QAction::triggered, &list, &ActivityList::copySelection);
    }
    addSwitch(menu, QCoreApplication::translate("ActivityMenu", "Unify records"), state.isDetailUnified(),
              &ContentViewState::setIsDetailUnified, state)
        ->setObjectName(QStringLiteral("ActivityUnifyToggle"));
    addSwitch(menu, QCoreApplication::translate("ActivityMenu", "Collapse columns"), state.isCompactColumns(),
              &ContentViewState::setIsCompactColumns, state)
        ->setObjectName(QStringLiteral("ActivityCompactToggle"));
    if (selected > 0) {
        QAction* remove = menu->addAction(deleteLabel());
        remove->setObjectName(QStringLiteral("ActivityDeleteButton"));
        QObject::connect(remove, &QAction::triggered, &list, &ActivityList::deleteSelection);
    }
    return menu;
}

} // namespace vemo
