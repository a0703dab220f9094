#include "shell/ProductPages.h"

#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vemo {

namespace {

// The folder of the shipped pages: installed beside the program, or in the source tree
// when the program runs from its build folder.
QString shippedPagesFolder()
{
    const QStringList candidates{
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vemo/pages"),
        QStringLiteral(VEMO_PAGES_DIR),
        QStringLiteral(VEMO_SOURCE_PAGES_DIR),
    };
    for (const QString& folder : candidates) {
        if (QFileInfo::exists(folder + QStringLiteral("/home.html")))
            return QDir(folder).canonicalPath();
    }
    return QDir(QStringLiteral(VEMO_SOURCE_PAGES_DIR)).absolutePath();
}

bool isShippedPages() { return QStringLiteral(VEMO_WEBSITE_BASE_URL).isEmpty(); }

} // namespace

QString websiteBaseURL()
{
    if (!isShippedPages())
        return QStringLiteral(VEMO_WEBSITE_BASE_URL);
    return QUrl::fromLocalFile(shippedPagesFolder()).toString();
}

QUrl productPageUrl(const QString& pathWord)
{
    const QString address = websiteBaseURL() + QLatin1Char('/') + pathWord;
    // Local files need their extension for the browser to show them as pages.
    return QUrl(isShippedPages() ? address + QStringLiteral(".html") : address, QUrl::StrictMode);
}

void openProductPage(const QString& pathWord)
{
    const QUrl url = productPageUrl(pathWord);
    if (url.isValid())
        UrlOpener::current().open(url);
}

} // namespace vemo
