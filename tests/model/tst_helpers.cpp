#include "model/Clock.h"
#include "model/SharedHelpers.h"
#include "support/StdoutCapture.h"

#include <QtTest>

#include <limits>

using namespace vemo;
using test::StdoutCapture;

class TestHelpers : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void formatDuration_data();
    void formatDuration();

    void isSameDay_data();
    void isSameDay();

    void firstRegexMatch_data();
    void firstRegexMatch();
    void cachedPatternsMatchEveryTextAfresh();
    void invalidPatternPrintsAtEveryUse();
    void spentBudgetStopsAndSkipsMatches();
    void isValidRegex_data();
    void isValidRegex();

    void productivityPercent_data();
    void productivityPercent();

private:
    ManualClock m_clock;
};

void TestHelpers::cleanup()
{
    Clock::install(nullptr);
}

void TestHelpers::formatDuration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << QString();
    QTest::newRow("one second") << qint64(1) << " <1m ";
    QTest::newRow("59 seconds") << qint64(59) << " <1m ";
    QTest::newRow("one minute") << qint64(60) << " 1m ";
    QTest::newRow("just below an hour") << qint64(3599) << " 59m ";
    QTest::newRow("one hour") << qint64(3600) << " 1h 0m ";
    QTest::newRow("hour minute second") << qint64(3661) << " 1h 1m ";
    QTest::newRow("day hour minute second") << qint64(90061) << " 25h 1m ";
    QTest::newRow("minus one second") << qint64(-1) << " <1m ";
    QTest::newRow("minus 59 seconds") << qint64(-59) << " <1m ";
    QTest::newRow("minus one minute") << qint64(-60) << " -1m ";
    QTest::newRow("minus 61 seconds") << qint64(-61) << " -1m ";
    QTest::newRow("minus one hour") << qint64(-3600) << " -60m ";
    QTest::newRow("minus 7261 seconds") << qint64(-7261) << " -121m ";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << " 2562047788015215h 30m ";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << " -153722867280912930m ";
}

void TestHelpers::formatDuration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(vemo::formatDuration(seconds), expected);
}

void TestHelpers::isSameDay_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<bool>("expected");
    const auto utc = [](int month, int day, int hour, int minute, int second) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::UTC);
    };
    // Berlin is UTC+1 in winter, UTC+2 from 29 March 2026 02:00 local time.
    const QString berlin = QStringLiteral("Europe/Berlin");
    QTest::newRow("first and last second of a local day") << berlin << utc(12, 17, 23, 0, 0) << utc(12, 18, 22, 59, 59) << true;
    QTest::newRow("last second and the next day's first") << berlin << utc(12, 18, 22, 59, 59) << utc(12, 18, 23, 0, 0) << false;
    QTest::newRow("same UTC date, two local dates") << berlin << utc(12, 18, 22, 30, 0) << utc(12, 18, 23, 30, 0) << false;
    QTest::newRow("two UTC dates, one local date") << berlin << utc(12, 17, 23, 30, 0) << utc(12, 18, 10, 0, 0) << true;
    QTest::newRow("a day shortened by the clock change") << berlin << utc(3, 28, 23, 0, 0) << utc(3, 29, 21, 59, 59) << true;
    QTest::newRow("end of the shortened day") << berlin << utc(3, 29, 21, 59, 59) << utc(3, 29, 22, 0, 0) << false;
    QTest::newRow("west of UTC") << QStringLiteral("America/Los_Angeles") << utc(12, 18, 7, 59, 59) << utc(12, 18, 8, 0, 0) << false;
    QTest::newRow("same instant") << berlin << utc(6, 1, 12, 0, 0) << utc(6, 1, 12, 0, 0) << true;
    QTest::newRow("an invalid moment") << berlin << QDateTime() << QDateTime() << false;
}

void TestHelpers::isSameDay()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(bool, expected);
    m_clock.setTimeZoneId(zone);
    Clock::install(&m_clock);
    QCOMPARE(vemo::isSameDay(a, b), expected);
    QCOMPARE(vemo::isSameDay(b, a), expected);
}

void TestHelpers::firstRegexMatch_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("expected");
    // ICU's name of the error that the printed line must carry; empty: nothing is printed.
    QTest::addColumn<QString>("error");

    QTest::newRow("first of several matches") << "[0-9]+" << "ab12cd345" << true << "12" << QString();
    QTest::newRow("whole match, not a group") << "([a-z]+)([0-9]+)" << "--ab12--" << true << "ab12" << QString();
    QTest::newRow("no match") << "[0-9]+" << "abcd" << false << QString() << QString();
    QTest::newRow("case-sensitive") << "Mail" << "mail inbox" << false << QString() << QString();
    QTest::newRow("inline case flag") << "(?i)mail" << "Inbox - MAIL" << true << "MAIL" << QString();
    QTest::newRow("only the empty match") << "x*" << "abc" << true << QString() << QString();
    QTest::newRow("empty text") << "^$" << QString() << true << QString() << QString();
    QTest::newRow("script property") << "\\p{Han}+" << "Tab 漢字 x" << true << "漢字" << QString();
    QTest::newRow("possessive quantifier") << "a++b" << "xaaab" << true << "aaab" << QString();
    QTest::newRow("possessive gives nothing back") << "a++a" << "aaaa" << false << QString() << QString();
    QTest::newRow("a character outside the BMP") << "." << "😀x" << true << "😀" << QString();
    QTest::newRow("ends inside a character") << "e" << "cafe\u0301" << false << QString() << QString();
    QTest::newRow("starts inside a character") << "\\x{301}" << "cafe\u0301" << false << QString() << QString();
    QTest::newRow("a letter and its accent") << "e\\x{301}" << "cafe\u0301 au lait" << true << "e\u0301" << QString();
    QTest::newRow("ends before an accented letter") << "caf" << "cafe\u0301" << true << "caf" << QString();
    QTest::newRow("a part of an emoji sequence") << "\\x{1F469}" << "\U0001F469\u200D\U0001F4BB" << false << QString()
                                                 << QString();
    QTest::newRow("CR of a CR LF") << "\\r" << "a\r\nb" << false << QString() << QString();
    QTest::newRow("unbalanced parenthesis") << "(" << "(" << false << QString() << "U_REGEX_MISMATCHED_PAREN";
    QTest::newRow("unclosed bracket") << "[ab" << "a" << false << QString() << "U_REGEX_MISSING_CLOSE_BRACKET";
    QTest::newRow("unknown property") << "\\p{NoSuchThing}" << "a" << false << QString() << "U_REGEX_PROPERTY_SYNTAX";
    QTest::newRow("empty pattern") << QString() << "abc" << false << QString() << "U_ILLEGAL_ARGUMENT_ERROR";
    QTest::newRow("runaway backtracking") << "(a+)+b" << QString(40, u'a') + u'c' << false << QString() << "U_REGEX_TIME_OUT";
    QTest::newRow("backtrack stack exhausted") << "(a|b)*c" << QString(2'000'000, u'a') << false << QString()
                                               << "U_REGEX_STACK_OVERFLOW";
}

void TestHelpers::firstRegexMatch()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    StdoutCapture capture;
    const std::optional<QString> result = vemo::firstRegexMatch(pattern, text);
    const QStringList printed = capture.lines();

    QCOMPARE(result.has_value(), matches);
    if (matches)
        QCOMPARE(*result, expected);
    if (error.isEmpty()) {
        QCOMPARE(printed, QStringList());
    } else {
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed[0].startsWith(QStringLiteral("正規表現エラー: ")), qPrintable(printed[0]));
        QVERIFY2(printed[0].contains(error), qPrintable(printed[0]));
    }
}

void TestHelpers::cachedPatternsMatchEveryTextAfresh()
{
    StdoutCapture capture;
    const auto first = vemo::firstRegexMatch("b+", "abbbc");
    const auto shorter = vemo::firstRegexMatch("b+", "b");
    const auto none = vemo::firstRegexMatch("b+", "xyz");
    // A match cut off by the time limit leaves the next use of the pattern its whole budget.
    const auto cutOff = vemo::firstRegexMatch("(a+)+b", QString(40, u'a') + u'c');
    const auto afterCutOff = vemo::firstRegexMatch("(a+)+b", "aab");
    // More patterns than the cache keeps push the first ones out; they must still work.
    for (int i = 0; i < 600; ++i)
        vemo::firstRegexMatch(QStringLiteral("p%1").arg(i), "p1");
    const auto evicted = vemo::firstRegexMatch("b+", "abbbc");
    const QStringList printed = capture.lines();

    QCOMPARE(first, std::optional<QString>("bbb"));
    QCOMPARE(shorter, std::optional<QString>("b"));
    QCOMPARE(none, std::nullopt);
    QCOMPARE(cutOff, std::nullopt);
    QCOMPARE(afterCutOff, std::optional<QString>("aab"));
    QCOMPARE(evicted, std::optional<QString>("bbb"));
    QCOMPARE(printed.size(), 1);
    QVERIFY(printed[0].contains("U_REGEX_TIME_OUT"));
}

void TestHelpers::invalidPatternPrintsAtEveryUse()
{
    StdoutCapture capture;
    QCOMPARE(vemo::firstRegexMatch("a{2,1}", "aa"), std::nullopt);
    QCOMPARE(vemo::firstRegexMatch("a{2,1}", "aa"), std::nullopt);
    const QStringList printed = capture.lines();
    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed[0], printed[1]);
    QVERIFY(printed[0].startsWith(QStringLiteral("正規表現エラー: ")));
}

void TestHelpers::spentBudgetStopsAndSkipsMatches()
{
    StdoutCapture capture;
    // So small that ICU's first check stops a runaway match.
    vemo::MatchBudget tiny(std::chrono::nanoseconds(1));
    const auto stopped = vemo::firstRegexMatch("(a+)+b", QString(40, u'a') + u'c', &tiny);
    const auto untried = vemo::firstRegexMatch("b+", "abbbc", &tiny);
    const auto invalid = vemo::firstRegexMatch("(", "(", &tiny);
    vemo::MatchBudget ample(std::chrono::hours(1));
    const auto plain = vemo::firstRegexMatch("b+", "abbbc", &ample);
    const QStringList printed = capture.lines();

    QCOMPARE(stopped, std::nullopt);
    QCOMPARE(untried, std::nullopt);
    QCOMPARE(invalid, std::nullopt);
    QCOMPARE(plain, std::optional<QString>("bbb"));
    // One line for all that the spent budget leaves undone; an invalid pattern still has its own.
    QCOMPARE(printed.size(), 2);
    QVERIFY2(printed[0].startsWith(QStringLiteral("正規表現エラー: ")), qPrintable(printed[0]));
    QVERIFY2(printed[0].contains("U_REGEX_STOPPED_BY_CALLER"), qPrintable(printed[0]));
    QVERIFY2(printed[1].contains("U_REGEX_MISMATCHED_PAREN"), qPrintable(printed[1]));
}

void TestHelpers::isValidRegex_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("error");
    QTest::newRow("plain") << "Mail|Calendar" << true << QString();
    QTest::newRow("ICU syntax") << "\\p{Han}++\\b" << true << QString();
    QTest::newRow("interval maximum below minimum") << "a{3,2}" << false << "U_REGEX_MAX_LT_MIN";
    QTest::newRow("code point beyond Unicode") << "\\x{110000}" << false << "U_REGEX_BAD_ESCAPE_SEQUENCE";
    QTest::newRow("unbounded look-behind") << "(?<=a*)b" << false << "U_REGEX_LOOK_BEHIND_LIMIT";
}

void TestHelpers::isValidRegex()
{
    QFETCH(QString, pattern);
    QFETCH(bool, valid);
    QFETCH(QString, error);
    QString description;
    StdoutCapture capture;
    const bool result = vemo::isValidRegex(pattern, &description);
    QCOMPARE(capture.lines(), QStringList());
    QCOMPARE(result, valid);
    if (valid) {
        QCOMPARE(description, QString());
    } else {
        QVERIFY2(description.contains(error), qPrintable(description));
        QVERIFY(!description.contains(u'\n'));
    }
}

void TestHelpers::productivityPercent_data()
{
    QTest::addColumn<qint64>("weightedSum");
    QTest::addColumn<qint64>("totalDuration");
    QTest::addColumn<int>("expected");

    QTest::newRow("nothing counts") << qint64(0) << qint64(0) << 0;
    QTest::newRow("rated 0") << qint64(0) << qint64(3600) << 0;
    QTest::newRow("9 s at 90") << qint64(9 * 90) << qint64(9) << 90;
    QTest::newRow("120 s at 29") << qint64(120 * 29) << qint64(120) << 29;
    QTest::newRow("60 s at 57") << qint64(60 * 57) << qint64(60) << 57;
    QTest::newRow("1 s at 57") << qint64(57) << qint64(1) << 57;
    QTest::newRow("two thirds truncated") << qint64(2 * 100) << qint64(3) << 66;
    QTest::newRow("just below a whole value") << qint64(100 * 99 + 99 * 1) << qint64(100) << 99;
    QTest::newRow("negative truncates toward zero") << qint64(-5) << qint64(3) << -1;
}

void TestHelpers::productivityPercent()
{
    QFETCH(qint64, weightedSum);
    QFETCH(qint64, totalDuration);
    QFETCH(int, expected);
    QCOMPARE(vemo::productivityPercent(weightedSum, totalDuration), expected);
}

QTEST_GUILESS_MAIN(TestHelpers)

#include "tst_helpers.moc"
