#pragma once

#include <QString>
#include <QUrl>

namespace vemo {

// The base address of the product pages: the build's VEMO_WEBSITE_BASE_URL, or, when that is
// empty, the folder of the pages shipped with the program (installed next to the program,
// else the source tree's).
QString websiteBaseURL();

// The address of one page ("home", "getting-started", "release-notes", "contact-us",
// "privacy-policy"): the base, "/" and the page's word; a shipped page is its word's .html
// file. Invalid when the base does not form a URL.
QUrl productPageUrl(const QString& pathWord);

// Opens the page in the user's browser; an address that is not a valid URL opens nothing.
void openProductPage(const QString& pathWord);

} // namespace vemo
