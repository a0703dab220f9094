#include "model/SharedHelpers.h"

#include "model/DayWindow.h"
#include "model/Output.h"

#include <QHash>

#include <unicode/ubrk.h>
#include <unicode/uregex.h>

#include <list>
#include <memory>
#include <utility>

namespace vemo {

QString formatDuration(qint64 seconds)
{
    if (seconds >= 3600)
        return QStringLiteral(" %1h %2m ").arg(seconds / 3600).arg((seconds % 3600) / 60);
    if (seconds == 0)
        return {};
    // Truncates toward zero; no hours below zero, however large the value.
    if (seconds >= 60 || seconds <= -60)
        return QStringLiteral(" %1m ").arg(seconds / 60);
    return QStringLiteral(" <1m ");
}

bool isSameDay(const QDateTime& a, const QDateTime& b)
{
    if (!a.isValid() || !b.isValid())
        return false;
    const QDate first = calendarDate(a);
    return first.isValid() && first == calendarDate(b);
}

int productivityPercent(qint64 weightedSum, qint64 totalDuration)
{
    if (totalDuration == 0)
        return 0;
    // Integer division truncates toward zero; a whole mean stays whole (90 throughout is 90).
    return int(weightedSum / totalDuration);
}

namespace {

// Some 5 to 10 ms of backtracking on a current machine (the unit is 10 000 backtrack states):
// far more than a plain pattern needs even on a 16 KB title, short enough that a runaway
// pattern leaves most of its batch's budget to the other filters.
constexpr int32_t matchTimeLimit = 40;
// Bytes of backtrack stack one match may use.
constexpr int32_t matchStackLimit = 4 * 1024 * 1024;
// Compiled patterns kept; more than any user has filters for one application.
constexpr qsizetype cacheCapacity = 256;

struct RegexCloser {
    void operator()(URegularExpression* regex) const { uregex_close(regex); }
};
using Regex = std::unique_ptr<URegularExpression, RegexCloser>;

const UChar* units(const QString& text) { return reinterpret_cast<const UChar*>(text.constData()); }

QString reasonOf(UErrorCode status)
{
    switch (status) {
    case U_ILLEGAL_ARGUMENT_ERROR: return QStringLiteral("Empty pattern or text too long");
    case U_MEMORY_ALLOCATION_ERROR: return QStringLiteral("Out of memory");
    case U_REGEX_RULE_SYNTAX: return QStringLiteral("Syntax error");
    case U_REGEX_BAD_ESCAPE_SEQUENCE: return QStringLiteral("Unrecognised escape sequence");
    case U_REGEX_PROPERTY_SYNTAX: return QStringLiteral("Invalid Unicode property");
    case U_REGEX_UNIMPLEMENTED: return QStringLiteral("Unsupported feature");
    case U_REGEX_MISMATCHED_PAREN: return QStringLiteral("Unbalanced parentheses");
    case U_REGEX_NUMBER_TOO_BIG: return QStringLiteral("Number too large");
    case U_REGEX_BAD_INTERVAL: return QStringLiteral("Invalid repetition interval");
    case U_REGEX_MAX_LT_MIN: return QStringLiteral("Repetition maximum below its minimum");
    case U_REGEX_INVALID_BACK_REF: return QStringLiteral("Back reference to a group that does not exist");
    case U_REGEX_INVALID_FLAG: return QStringLiteral("Invalid flag");
    case U_REGEX_LOOK_BEHIND_LIMIT: return QStringLiteral("Look-behind without a bounded length");
    case U_REGEX_SET_CONTAINS_STRING: return QStringLiteral("Character class holds a string");
    case U_REGEX_MISSING_CLOSE_BRACKET: return QStringLiteral("Missing closing bracket");
    case U_REGEX_INVALID_RANGE: return QStringLiteral("Invalid character range");
    case U_REGEX_PATTERN_TOO_BIG: return QStringLiteral("Pattern too large");
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME: return QStringLiteral("Invalid capture group name");
    case U_REGEX_STACK_OVERFLOW: return QStringLiteral("The match ran out of memory");
    case U_REGEX_TIME_OUT: return QStringLiteral("The match took too long");
    case U_REGEX_STOPPED_BY_CALLER: return QStringLiteral("Out of matching time; later patterns are not tried");
    default: return QStringLiteral("Invalid regular expression");
    }
}

// One line: the reason, where the compiler stopped (when it says), and ICU's error name.
QString describe(UErrorCode status, const UParseError* parseError)
{
    QString text = reasonOf(status);
    if (parseError && parseError->offset >= 0) {
        if (parseError->line > 1)
            text += QStringLiteral(" at line %1, offset %2").arg(parseError->line).arg(parseError->offset);
        else
            text += QStringLiteral(" at offset %1").arg(parseError->offset);
    }
    return text + QStringLiteral(" (") + QString::fromLatin1(u_errorName(status)) + u')';
}

Regex compile(const QString& pattern, QString* errorDescription)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    Regex regex(uregex_open(units(pattern), int32_t(pattern.size()), 0, &parseError, &status));
    if (U_FAILURE(status)) {
        if (errorDescription)
            *errorDescription = describe(status, &parseError);
        return nullptr;
    }
    uregex_setTimeLimit(regex.get(), matchTimeLimit, &status);
    uregex_setStackLimit(regex.get(), matchStackLimit, &status);
    if (U_FAILURE(status)) {
        if (errorDescription)
            *errorDescription = describe(status, nullptr);
        return nullptr;
    }
    return regex;
}

// The capture engine matches every filter of an application at every ended capture, so the
// compiled patterns are kept, least recently used first out. Only valid patterns are kept:
// an invalid one fails (and is reported) at every use. One cache per thread, so no matcher is
// ever shared between threads.
class RegexCache {
public:
    URegularExpression* lookup(const QString& pattern, QString* errorDescription)
    {
        if (const auto found = m_index.constFind(pattern); found != m_index.cend()) {
            m_entries.splice(m_entries.begin(), m_entries, found.value());
            return m_entries.front().second.get();
        }
        Regex regex = compile(pattern, errorDescription);
        if (!regex)
            return nullptr;
        m_entries.emplace_front(pattern, std::move(regex));
        m_index.insert(pattern, m_entries.begin());
        if (m_index.size() > cacheCapacity) {
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
        return m_entries.front().second.get();
    }

private:
    using Entries = std::list<std::pair<QString, Regex>>;
    Entries m_entries;
    QHash<QString, Entries::iterator> m_index;
};

using SteadyClock = std::chrono::steady_clock;

// ICU asks it every 10 000 steps or so whether a match may go on.
UBool U_CALLCONV isBeforeDeadline(const void* deadline, int32_t)
{
    return SteadyClock::now() < *static_cast<const SteadyClock::time_point*>(deadline);
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Whether nothing can join the code units on either side of `offset` into one character: an
// end of the text, or two units below U+0300 other than CR LF. Every unit that extends,
// prepends to or pairs with a neighbour lies above.
bool isPlainBoundary(const QString& text, int32_t offset)
{
    if (offset == 0 || offset == text.size())
        return true;
    const char16_t before = text[offset - 1].unicode();
    const char16_t after = text[offset].unicode();
    return before < 0x300 && after < 0x300 && !(before == u'\r' && after == u'\n');
}

// Whether the range starts or ends inside a character as the user sees it (a grapheme
// cluster), such as between a letter and its combining accent.
bool splitsCharacter(const QString& text, int32_t start, int32_t end)
{
    if (isPlainBoundary(text, start) && isPlainBoundary(text, end))
        return false;
    thread_local const std::unique_ptr<UBreakIterator, BreakIteratorCloser> characters = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    }();
    // Without ICU's character rules the bounds cannot be checked; the match stands.
    if (!characters)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(characters.get(), units(text), int32_t(text.size()), &status);
    const bool splits =
        U_SUCCESS(status) && !(ubrk_isBoundary(characters.get(), start) && ubrk_isBoundary(characters.get(), end));
    UErrorCode ignored = U_ZERO_ERROR;
    ubrk_setText(characters.get(), units(QString()), 0, &ignored);
    return splits;
}

} // namespace

void printRegexError(const QString& detail) { printLine(QStringLiteral("正規表現エラー: ") + detail); }

void MatchBudget::reportSpent()
{
    if (!std::exchange(m_isReported, true))
        printRegexError(describe(U_REGEX_STOPPED_BY_CALLER, nullptr));
}

bool isValidRegex(const QString& pattern, QString* errorDescription)
{
    return compile(pattern, errorDescription) != nullptr;
}

std::optional<QString> firstRegexMatch(const QString& pattern, const QString& text, MatchBudget* budget)
{
    thread_local RegexCache cache;
    QString error;
    URegularExpression* regex = cache.lookup(pattern, &error);
    if (!regex) {
        printRegexError(error);
        return std::nullopt;
    }
    if (budget && budget->isSpent()) {
        budget->reportSpent();
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    SteadyClock::time_point deadline;
    if (budget) {
        deadline = SteadyClock::now() + budget->m_left;
        uregex_setMatchCallback(regex, isBeforeDeadline, &deadline, &status);
    }
    uregex_setText(regex, units(text), int32_t(text.size()), &status);
    const bool found = uregex_find(regex, 0, &status);
    const int32_t start = found ? uregex_start(regex, 0, &status) : 0;
    const int32_t end = found ? uregex_end(regex, 0, &status) : 0;
    // The cached matcher must not keep pointing at the caller's text or deadline.
    UErrorCode ignored = U_ZERO_ERROR;
    uregex_setText(regex, units(QString()), 0, &ignored);
    if (budget) {
        uregex_setMatchCallback(regex, nullptr, nullptr, &ignored);
        budget->m_left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - SteadyClock::now());
    }
    if (budget && status == U_REGEX_STOPPED_BY_CALLER) {
        budget->reportSpent();
        return std::nullopt;
    }
    if (U_FAILURE(status)) {
        printRegexError(describe(status, nullptr));
        return std::nullopt;
    }
    if (!found || splitsCharacter(text, start, end))
        return std::nullopt;
    return text.mid(start, end - start);
}

} // namespace vemo
