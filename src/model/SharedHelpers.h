#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace vemo {

// " %dh %dm " from one hour, " %dm " from one minute (also negative), " <1m " below, "" for 0.
QString formatDuration(qint64 seconds);

// Whether two moments fall on the same calendar day in the user's time zone.
bool isSameDay(const QDateTime& a, const QDateTime& b);

// The duration-weighted mean rating in whole percent, truncated toward zero, in exact
// integer arithmetic: sum(duration * rating) / sum(duration); 0 when nothing counts.
int productivityPercent(qint64 weightedSum, qint64 totalDuration);

// Matching time shared by a batch of matches, such as those of one recording. Only the time
// inside the matches counts, so however many patterns backtrack without end, the batch's
// matching ends within it. Once it is spent, a running match is stopped and later ones are not
// tried; they give nothing, and the first of them prints one regular-expression error line for
// the whole batch.
class MatchBudget {
public:
    explicit MatchBudget(std::chrono::nanoseconds allowance) : m_left(allowance) {}

private:
    friend std::optional<QString> firstRegexMatch(const QString& pattern, const QString& text, MatchBudget* budget);
    bool isSpent() const { return m_left <= std::chrono::nanoseconds::zero(); }
    void reportSpent();

    std::chrono::nanoseconds m_left;
    bool m_isReported = false;
};

// The whole first match of an ICU regular expression in `text`, or nothing. An invalid
// pattern, or a match that runs out of its time limit, prints the regular-expression error
// line and gives nothing. A match that starts or ends inside a character (a letter and its
// combining accent, say) gives nothing. The match's time is charged to `budget`, if given.
std::optional<QString> firstRegexMatch(const QString& pattern, const QString& text, MatchBudget* budget = nullptr);

// Checks a pattern as the regular-expression constructor does; on failure `errorDescription`
// holds the reason.
bool isValidRegex(const QString& pattern, QString* errorDescription = nullptr);

// Prints the regular-expression error line: its fixed start, then `detail`.
void printRegexError(const QString& detail);

} // namespace vemo
