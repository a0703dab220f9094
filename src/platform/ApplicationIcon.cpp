#include "platform/ApplicationIcon.h"

#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace vemo {

std::optional<QIcon> applicationIcon(const QString& bundleId)
{
    const std::optional<AppEntry> entry = findDesktopEntry(bundleId);
    if (!entry || entry->icon.isEmpty())
        return std::nullopt;
    if (QDir::isAbsolutePath(entry->icon)) {
        // QIcon loads lazily and would accept any path; read the image once to know it is one.
        if (!QFileInfo(entry->icon).isFile() || QImageReader(entry->icon).read().isNull())
            return std::nullopt;
        return QIcon(entry->icon);
    }
    QIcon icon = QIcon::fromTheme(entry->icon);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

} // namespace vemo
