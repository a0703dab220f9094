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
    : m_name(name),
      m_wasSet(qEnvironmentVariableIsSet(name)),
      m_old(qgetenv(name))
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

} // namespace vemo::test

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int status = vemo::test::runDesktopEntriesTests(argc, argv);
    status |= vemo::test::runX11ProbeTests(argc, argv);
    return status;
}
