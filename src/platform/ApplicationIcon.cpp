#include "platform/ApplicationIcon.h"

#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPixmap>

namespace vemo {

namespace {

// Icon files take a few KiB; one far larger is no icon and too slow to decode.
constexpr qint64 kMaxIconFileBytes = 4 * 1024 * 1024;
// Raster images decode every pixel even when read scaled down: one beyond this many would
// hold up the main thread.
constexpr qint64 kMaxIconPixels = 1024 * 1024;

std::optional<QIcon> readIconFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxIconFileBytes)
        return std::nullopt;
    QImageReader reader(path);
    const QSize size = reader.size();
    const bool isVector = reader.format() == "svg" || reader.format() == "svgz";
    if (size.isEmpty() || (!isVector && qint64(size.width()) * size.height() > kMaxIconPixels))
        return std::nullopt;
    if (size.width() > kApplicationIconSize || size.height() > kApplicationIconSize)
        reader.setScaledSize(size.scaled(kApplicationIconSize, kApplicationIconSize, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return QIcon(QPixmap::fromImage(image));
}

std::optional<QIcon> themeIcon(const QString& name)
{
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

} // namespace

std::optional<QIcon> applicationIcon(const QString& bundleId)
{
    const std::optional<AppEntry> entry = findDesktopEntry(bundleId);
    if (!entry || entry->icon.isEmpty())
        return std::nullopt;
    // By the entry's Icon= value: every reopening of the main window asks again.
    static QHash<QString, std::optional<QIcon>> icons;
    if (const auto found = icons.constFind(entry->icon); found != icons.constEnd())
        return *found;
    std::optional<QIcon> icon = QDir::isAbsolutePath(entry->icon) ? readIconFile(entry->icon) : themeIcon(entry->icon);
    icons.insert(entry->icon, icon);
    return icon;
}

} // namespace vemo
