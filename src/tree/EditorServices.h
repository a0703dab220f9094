#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vemo {

class UsageEventSender;

// What the editors need of the desktop, replaceable in tests.
struct EditorServices {
    // Where "Open Project Editor" and "Open Filter Editor" go; none: they are not sent.
    UsageEventSender* usageEvents = nullptr;
    // Asks the user for an application: the path of the chosen desktop entry, or nothing when
    // the choice was cancelled. Empty: the installed-applications chooser.
    std::function<std::optional<QString>(QWidget* parent)> chooseApplication;
    // The icon of an installed application by desktop-file ID. Empty: the desktop's.
    std::function<std::optional<QIcon>(const QString& bundleId)> applicationIcon;
};

} // namespace vemo
