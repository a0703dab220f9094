#include "widgets/MenuItems.h"

namespace vemo {

const QList<MenuItem>& menuItems()
{
    static const QList<MenuItem> items{
        {QUuid::createUuid(), MenuType::projects, QStringLiteral("Projects"), QStringLiteral("ProjectsMenu"),
         QStringLiteral("folder")},
        {QUuid::createUuid(), MenuType::tags, QStringLiteral("Tags"), QStringLiteral("TagsMenu"),
         QStringLiteral("tag")},
        {QUuid::createUuid(), MenuType::applications, QStringLiteral("Applications"),
         QStringLiteral("ApplicationsMenu"), QStringLiteral("app.dashed")},
        {QUuid::createUuid(), MenuType::websites, QStringLiteral("Websites"), QStringLiteral("WebsitesMenu"),
         QStringLiteral("globe")},
        {QUuid::createUuid(), MenuType::stats, QStringLiteral("Stats"), QStringLiteral("StatsMenu"),
         QStringLiteral("chart.bar")},
    };
    return items;
}

} // namespace vemo
