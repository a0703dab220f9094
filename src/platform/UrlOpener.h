#pragma once

#include <QString>
#include <QUrl>

namespace vemo {

// Opens pages and URLs in the user's browser. Tests install an opener of their own that
// records what would have been opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands `url` to the desktop; false when it was not opened. An invalid URL opens nothing.
    virtual bool open(const QUrl& url);

    // The process-wide opener; the desktop's unless a test installed another one.
    static UrlOpener& current();
    // Installs `opener` (not owned); nullptr restores the desktop's opener.
    static void install(UrlOpener* opener);
};

// The address handed to the desktop for `url`. The desktop opens a local file by its path and
// loses the fragment; for a local page with a fragment this is a page in the user's private
// runtime folder that forwards the browser to the whole address. Any other URL stays as it is.
QUrl desktopAddress(const QUrl& url);

// Whether a URL taken from captured data may be opened: http or https with a host.
bool isOpenableCapturedUrl(const QUrl& url);
// Opens a URL taken from captured data when isOpenableCapturedUrl allows it.
bool openCapturedUrl(const QString& text);

} // namespace vemo
