#include "UiTestSupport.h"

#include <QIcon>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vemo::test {

ShellFixture::ShellFixture(const QDateTime& now, const QString& timeZoneId) : StoreFixture(now, timeZoneId)
{
    ContentViewController::Services services;
    services.captureTick = [](ModelContext&) {};
    services.listInstalledAppBundleIds = [] { return QStringList(); };
    services.applicationIcon = [](const QString&) { return QIcon(); };
    controller = std::make_unique<ContentViewController>(state, treeModel, *context, productivity, *settings,
                                                         std::move(services));
}

QDateTime wallClock(const QString& timeZoneId, int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(timeZoneId.toUtf8())).toUTC();
}

} // namespace vemo::test
