#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vemo {

// What the window system tells of the window in front. Every text comes from another
// program and is only data.
struct FrontWindow {
    quint32 windowId = 0;
    qint64 pid = 0;               // 0 when the client process is unknown
    std::optional<QString> title; // absent when the window has no title property
    QString gtkApplicationId;     // _GTK_APPLICATION_ID
    QString kdeDesktopFile;       // _KDE_NET_WM_DESKTOP_FILE
    QString wmClassInstance;      // WM_CLASS, first part
    QString wmClassClass;         // WM_CLASS, second part
};

// The frontmost window of the desktop.
class WindowProbe {
public:
    virtual ~WindowProbe() = default;
    // Whether windows can be sampled at all (an X11 display with EWMH's _NET_ACTIVE_WINDOW).
    virtual bool isTrusted() = 0;
    // The active window, or nothing (no active window, window gone, bad properties).
    virtual std::optional<FrontWindow> frontWindow() = 0;
};

// One installed application: a desktop entry.
struct AppEntry {
    QString bundleId; // the desktop-file ID, e.g. "org.gnome.Calculator"
    QString name;     // Name[locale] or Name
    QString icon;     // Icon=: an absolute path or a theme name
};

// The installed applications (desktop entries of the XDG data directories).
class AppCatalog {
public:
    virtual ~AppCatalog() = default;
    // The installed applications' identifiers in discovery order, duplicates kept.
    virtual QStringList installedAppBundleIds() = 0;
    // The application a window belongs to, or nothing when it matches no entry.
    virtual std::optional<AppEntry> applicationFor(const FrontWindow& window) = 0;
    // The entry with this identifier, or nothing.
    virtual std::optional<AppEntry> entry(const QString& bundleId) = 0;
};

// Runs a script text addressed to an application and answers with text, or fails.
struct ScriptResult {
    enum class Status {
        Ok,            // `text` holds the answer
        NotUnderstood, // the script could not be made from the source
        Failed,        // running it failed; `errorDescription` says how
        NoText,        // it ran but answered no text
    };
    Status status = Status::NotUnderstood;
    QString text;
    QString errorDescription;
};

class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    virtual ScriptResult run(const QString& source) = 0;
};

// The identifier of this program's own desktop entry.
inline constexpr const char* kOwnBundleId = "vemo";

} // namespace vemo
