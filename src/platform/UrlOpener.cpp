#include "platform/UrlOpener.h"

#include "model/Output.h"

#include <QDesktopServices>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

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
    return QDesktopServices::openUrl(desktopAddress(url));
}

UrlOpener& UrlOpener::current()
{
    static UrlOpener desktop;
    UrlOpener* opener = installedOpener();
    return opener ? *opener : desktop;
}

void UrlOpener::install(UrlOpener* opener) { installedOpener() = opener; }

QUrl desktopAddress(const QUrl& url)
{
    if (!url.isLocalFile() || !url.hasFragment())
        return url;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QSaveFile page(QDir(folder).filePath(QStringLiteral("vemo-open-page.html")));
    if (folder.isEmpty() || !page.open(QIODevice::WriteOnly)) {
        printLine(QStringLiteral("Could not keep the section of the page: ") + url.toString());
        return url;
    }
    const QString address = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    page.write(QStringLiteral("<!DOCTYPE html>\n<meta charset=\"utf-8\">\n"
                              "<meta http-equiv=\"refresh\" content=\"0; url=%1\">\n"
                              "<title>Vemo</title>\n<a href=\"%1\">%1</a>\n")
                   .arg(address)
                   .toUtf8());
    if (!page.commit()) {
        printLine(QStringLiteral("Could not keep the section of the page: ") + page.errorString());
        return url;
    }
    return QUrl::fromLocalFile(page.fileName());
}

bool isOpenableCapturedUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool openCapturedUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!isOpenableCapturedUrl(url))
        return false;
    return UrlOpener::current().open(url);
}

} // namespace vemo
