#include "support/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>

namespace vemo::test {

namespace {

QString describe(const QObject* object, const QObject* top)
{
    QStringList path;
    for (const QObject* step = object; step; step = step == top ? nullptr : step->parent()) {
        const QString name = step->objectName();
        path.prepend(QLatin1String(step->metaObject()->className())
                     + (name.isEmpty() ? QString() : u'(' + name + u')'));
    }
    return path.join(QStringLiteral(" > "));
}

bool isInteractive(const QWidget* widget)
{
    // Scroll bars belong to the view they scroll and are announced by their role.
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QCalendarWidget*>(widget)
           || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTabBar*>(widget)
           || qobject_cast<const QGraphicsView*>(widget);
}

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    if (!interface)
        return widget->accessibleName().trimmed();
    // On Linux a combo box is named by its current choice; what it chooses is said by the
    // label it is the buddy of.
    if (qobject_cast<QComboBox*>(widget)) {
        QStringList labels;
        for (const auto& [label, relation] : interface->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        return labels.join(u' ').trimmed();
    }
    return interface->text(QAccessible::Name).trimmed();
}

bool hasCellText(const QAbstractItemModel& model, const QModelIndex& index)
{
    for (int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)}) {
        if (!model.data(index, role).toString().trimmed().isEmpty())
            return true;
    }
    return false;
}

void collectCells(const QAbstractItemModel& model, const QModelIndex& parent, const QString& where,
                  QStringList& unnamed)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            // A blank cell of a table row is read as blank; one that shows a picture, or a
            // row that is one cell, needs words.
            const bool isShowing = model.columnCount(parent) == 1 || model.data(index, Qt::DecorationRole).isValid();
            if (isShowing && !hasCellText(model, index))
                unnamed.append(where + QStringLiteral(" cell %1,%2").arg(row).arg(column));
            if (column == 0)
                collectCells(model, index, where, unnamed);
        }
    }
}

// A column's header is read with each of its cells; a model without titles numbers them.
void collectHeaders(const QAbstractItemModel& model, const QModelIndex& root, const QString& where,
                    QStringList& unnamed)
{
    for (int column = 0; column < model.columnCount(root); ++column) {
        const QString title = model.headerData(column, Qt::Horizontal).toString().trimmed();
        if (title.isEmpty() || title == QString::number(column + 1))
            unnamed.append(where + QStringLiteral(" column header %1").arg(column));
    }
}

void collectActions(const QMenu& menu, const QString& where, QStringList& unnamed)
{
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (action->text().trimmed().isEmpty())
            unnamed.append(where + QStringLiteral(" action ") + action->objectName());
        if (action->menu())
            collectActions(*action->menu(), where, unnamed);
    }
}

void collect(QWidget* widget, QWidget* window, QStringList& unnamed)
{
    const QString where = describe(widget, window);
    if (isInteractive(widget) && accessibleName(widget).isEmpty())
        unnamed.append(where);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
        collectCells(*view->model(), view->rootIndex(), where, unnamed);
        // The calendar's own view numbers its hidden header and shows the day names as cells.
        const bool isCalendar = qobject_cast<QCalendarWidget*>(view->parentWidget());
        if ((qobject_cast<QTableView*>(view) || qobject_cast<QTreeView*>(view)) && !isCalendar)
            collectHeaders(*view->model(), view->rootIndex(), where, unnamed);
    }
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (tabs->tabText(tab).trimmed().isEmpty() && tabs->accessibleTabName(tab).trimmed().isEmpty())
                unnamed.append(where + QStringLiteral(" tab %1").arg(tab));
        }
    }
    if (auto* menu = qobject_cast<QMenu*>(widget))
        collectActions(*menu, where, unnamed);
    // A view is read by its cells, a spin box or combo box with its own field: their inner widgets
    // (headers, scroll bars, editors) are not controls of their own.
    if (qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
        || qobject_cast<QComboBox*>(widget))
        return;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        collect(child, window, unnamed);
}

} // namespace

QStringList unnamedControls(QWidget* window)
{
    QStringList unnamed;
    if (!window)
        return unnamed;
    // A screen reader says which window opened by the name of the window or dialog.
    if (window->isWindow() && !qobject_cast<QMenu*>(window)) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(window);
        const bool isWindow =
            interface && (interface->role() == QAccessible::Window || interface->role() == QAccessible::Dialog);
        if (!isWindow || accessibleName(window).isEmpty())
            unnamed.append(describe(window, window) + QStringLiteral(" window"));
    }
    collect(window, window, unnamed);
    return unnamed;
}

} // namespace vemo::test
