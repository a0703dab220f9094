#include "support/StdoutCapture.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vemo::test {

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    char path[] = "/tmp/vemo-stdout.XXXXXX";
    m_file = ::mkstemp(path);
    if (m_file < 0)
        qFatal("cannot capture standard output");
    ::unlink(path);
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(m_file, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    stop();
    if (!m_read && !m_text.isEmpty()) {
        std::fwrite(m_text.constData(), 1, size_t(m_text.size()), stdout);
        std::fflush(stdout);
    }
}

void StdoutCapture::stop()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    m_saved = -1;
    ::lseek(m_file, 0, SEEK_SET);
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(m_file, buffer, sizeof buffer)) > 0)
        m_text.append(buffer, count);
    ::close(m_file);
    m_file = -1;
}

QString StdoutCapture::text()
{
    stop();
    m_read = true;
    return QString::fromUtf8(m_text);
}

QStringList StdoutCapture::lines()
{
    QString all = text();
    if (all.endsWith(u'\n'))
        all.chop(1);
    return all.isEmpty() ? QStringList() : all.split(u'\n');
}

} // namespace vemo::test
