#include "model/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

bool makePrivateFolders(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !makePrivateFolders(parent))
        return false;
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    // mkdir applies the umask, which may also take bits the owner needs.
    return ::chmod(native.constData(), 0700) == 0;
}

bool makePrivateFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    const bool isPrivate = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return isPrivate;
}

} // namespace vemo
