#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vemo {

// " %dh %dm " from one hour, " %dm " from one minute (also negative), " <1m " below, "" for 0.
QString formatDuration(qint64 seconds);

// Whether two moments fall on the same calendar day in the user's time zone.
bool isSameDay(const QDateTime& a, const QDateTime& b);

// The whole first match of an ICU regular expression in `text`, or nothing. An invalid
// pattern, or a match that runs out of its time limit, prints the regular-expression error
// line and gives nothing. A match that starts or ends inside a character (a letter and its
// combining accent, say) gives nothing.
std::optional<QString> firstRegexMatch(const QString& pattern, const QString& text);

// Checks a pattern as the regular-expression constructor does; on failure `errorDescription`
// holds the reason.
bool isValidRegex(const QString& pattern, QString* errorDescription = nullptr);

} // namespace vemo
