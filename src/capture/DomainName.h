#pragma once

#include <QString>

namespace vemo {

// The host of a URL as it is written: percent-escapes decoded, letter case unchanged, no
// user information, port or brackets of an IP literal. The empty text when the URL has no
// authority, its host is empty, or the URL cannot be parsed.
QString domainOfUrl(const QString& url);

} // namespace vemo
