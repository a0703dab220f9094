#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace vemo {

namespace {
UrlOpener*& installedOpener()
{
    static UrlOpener* opener = nullptr;
    return opener;
}
} // namespace

bool UrlOpener::open(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

UrlOpener& UrlOpener::current()
{
    static UrlOpener desktop;
    UrlOpener* opener = installedOpener();
    return opener ? *opener : desktop;
}

void UrlOpener::install(UrlOpener* opener)
{
    installedOpener() = opener;
}

bool isOpenableCapturedUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool openCapturedUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!isOpenableCapturedUrl(url))
        return false;
    return UrlOpener::current().open(url);
}

} // namespace vemo
