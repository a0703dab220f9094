#pragma once

#include "capture/DesktopInterfaces.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vemo {

// The installed applications: the desktop entries of the XDG data directories. Entries are
// parsed, never executed. The scan is cached; `applicationFor` runs on every capture tick and
// only consults the index maps (and, for the last two rules, two small files under /proc).
// Main thread only.
class DesktopEntries final : public AppCatalog {
public:
    // `procRoot` is where process information is read (tests point it at a fixture tree).
    explicit DesktopEntries(QString procRoot = QStringLiteral("/proc"));

    // Reads the folders and the locale from the environment again and rebuilds the index.
    void rescan();

    // Discovery order: the `applications` folders of $XDG_DATA_DIRS in order, then the one of
    // $XDG_DATA_HOME; an identifier found in two folders is listed twice.
    QStringList installedAppBundleIds() override;
    // In order: _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, WM_CLASS against
    // StartupWMClass, WM_CLASS against the desktop-file ID (ignoring letter case), the
    // process's Flatpak application id, the process's executable against Exec's program.
    std::optional<AppEntry> applicationFor(const FrontWindow& window) override;
    std::optional<AppEntry> entry(const QString& bundleId) override;

private:
    struct Indexed {
        AppEntry entry;
        QString startupWMClass;
        QString execName;
    };

    void ensureScanned();
    std::optional<AppEntry> lookup(const QHash<QString, int>& map, const QString& key) const;
    std::optional<AppEntry> byWmClass(const QHash<QString, int>& map, const FrontWindow& window, bool lowerCase) const;
    QString flatpakAppId(qint64 pid) const;
    QString executableName(qint64 pid) const;

    QString m_procRoot;
    bool m_isScanned = false;
    QStringList m_discoveredIds;
    // In lookup precedence: $XDG_DATA_HOME first, then $XDG_DATA_DIRS in order.
    std::vector<Indexed> m_entries;
    QHash<QString, int> m_byId;
    QHash<QString, int> m_byLowerId;
    QHash<QString, int> m_byStartupWMClass;
    QHash<QString, int> m_byExecName; // -1: several applications share the program name
};

// One `applications` folder to scan, and whether a failure to list it is printed.
struct ApplicationFolder {
    QString path;
    bool isSystem = true; // from $XDG_DATA_DIRS; the one of $XDG_DATA_HOME is not
};

// The `applications` folders in discovery order, from the environment.
std::vector<ApplicationFolder> applicationFolders();

// The entry with this desktop-file ID in the default folders, looked up directly (no scan),
// or nothing when no valid entry has it.
std::optional<AppEntry> findDesktopEntry(const QString& bundleId);

// The installed applications' identifiers in discovery order, duplicates kept.
QStringList listInstalledAppBundleIds();

// The file of the entry with this desktop-file ID in the default folders, or empty.
QString desktopEntryPath(const QString& bundleId);

// The application entry in the file at `path`, wherever it lies: its desktop-file ID is its
// path below an `applications` folder with "/" as "-", else its file name, without
// ".desktop". Nothing when the file is no valid entry of Type=Application.
std::optional<AppEntry> readDesktopEntryFile(const QString& path);

} // namespace vemo
