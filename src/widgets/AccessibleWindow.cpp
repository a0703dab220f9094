#include "widgets/AccessibleWindow.h"

#include <QAccessibleWidget>
#include <QSet>
#include <QWidget>

namespace vemo {

namespace {

QSet<QString>& windowClasses()
{
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* accessibleWindow(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || !windowClasses().contains(className))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void readAsWindow(const QMetaObject& windowClass)
{
    if (windowClasses().isEmpty())
        QAccessible::installFactory(accessibleWindow);
    windowClasses().insert(QLatin1String(windowClass.className()));
}

} // namespace vemo
