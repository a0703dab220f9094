#pragma once

#include <QIcon>
#include <QString>

#include <optional>

namespace vemo {

// The largest size in pixels the shell draws an application icon at; image files are read
// at most this large.
constexpr int kApplicationIconSize = 64;

// The icon of the installed application with this desktop-file ID: its entry's Icon=, an
// absolute path loaded as a file or else a theme name. Nothing for an unknown identifier, an
// entry without an icon, or an icon that cannot be found or loaded. Image files are skipped
// when they are too large for an icon. Each icon is read once per run. Main thread only.
std::optional<QIcon> applicationIcon(const QString& bundleId);

} // namespace vemo
