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

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    char path[] = "/tmp/vemo-ui-stdout-XXXXXX";
    m_fileFd = mkstemp(path);
    if (m_fileFd < 0)
        return;
    unlink(path);
    m_savedFd = dup(STDOUT_FILENO);
    dup2(m_fileFd, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    if (m_savedFd >= 0) {
        dup2(m_savedFd, STDOUT_FILENO);
        close(m_savedFd);
    }
    if (m_fileFd >= 0)
        close(m_fileFd);
}

QString StdoutCapture::text()
{
    std::fflush(stdout);
    if (m_fileFd < 0)
        return {};
    QByteArray bytes;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t count = pread(m_fileFd, buffer, sizeof buffer, offset);
        if (count <= 0)
            break;
        bytes.append(buffer, int(count));
        offset += count;
    }
    return QString::fromUtf8(bytes);
}

QDateTime wallClock(const QString& timeZoneId, int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(timeZoneId.toUtf8())).toUTC();
}

} // namespace vemo::test
