#include "PlatformTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vemo::test {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
}

QByteArray appEntry(const QByteArray& name, const QByteArray& extraLines)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + extraLines;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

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

StdoutCapture::~StdoutCapture() { stop(); }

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
    ssize_t n = 0;
    while ((n = ::read(m_file, buffer, sizeof buffer)) > 0)
        m_text.append(buffer, n);
    ::close(m_file);
    m_file = -1;
}

QStringList StdoutCapture::lines()
{
    stop();
    return QString::fromUtf8(m_text).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace vemo::test

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int status = vemo::test::runDesktopEntriesTests(argc, argv);
    status |= vemo::test::runX11ProbeTests(argc, argv);
    return status;
}
