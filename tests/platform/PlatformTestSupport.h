#pragma once

#include "support/StdoutCapture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vemo::test {

// Writes `bytes` to `path`, creating the folders on the way.
void writeFile(const QString& path, const QByteArray& bytes);

// A minimal application entry with extra lines for the [Desktop Entry] group.
QByteArray appEntry(const QByteArray& name, const QByteArray& extraLines = {});

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

int runDesktopEntriesTests(int argc, char** argv);
int runX11ProbeTests(int argc, char** argv);

} // namespace vemo::test
