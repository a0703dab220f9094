#pragma once

#include <QIcon>
#include <QString>

#include <optional>

namespace vemo {

// The icon of the installed application with this desktop-file ID: its entry's Icon=, an
// absolute path loaded as a file or else a theme name. Nothing for an unknown identifier, an
// entry without an icon, or an icon that cannot be found or loaded. Read afresh at every call:
// callers keep the icons they need.
std::optional<QIcon> applicationIcon(const QString& bundleId);

} // namespace vemo
