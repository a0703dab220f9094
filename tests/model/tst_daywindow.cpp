#include "model/Clock.h"
#include "model/DayWindow.h"

#include <QtTest>

using namespace vemo;

namespace {

QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

} // namespace

class TestDayWindow : public QObject {
    Q_OBJECT

private slots:
    void dayWindowOfDate_data();
    void dayWindowOfDate();
    void dayWindowOfMoment_data();
    void dayWindowOfMoment();
    void windowsTileTheYear_data();
    void windowsTileTheYear();
    void usesTheClocksTimeZone();
};

void TestDayWindow::dayWindowOfDate_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::newRow("Berlin, ordinary day") << "Europe/Berlin" << QDate(2024, 6, 12) << utc("2024-06-11T22:00:00Z")
                                          << utc("2024-06-12T21:59:59.999Z");
    QTest::newRow("Berlin, spring forward (23 h)") << "Europe/Berlin" << QDate(2024, 3, 31) << utc("2024-03-30T23:00:00Z")
                                                   << utc("2024-03-31T21:59:59.999Z");
    QTest::newRow("Berlin, fall back (25 h)") << "Europe/Berlin" << QDate(2024, 10, 27) << utc("2024-10-26T22:00:00Z")
                                              << utc("2024-10-27T22:59:59.999Z");
    QTest::newRow("Sao Paulo, day before the skipped midnight")
        << "America/Sao_Paulo" << QDate(2018, 11, 3) << utc("2018-11-03T03:00:00Z") << utc("2018-11-04T02:59:59.999Z");
    // 00:00 does not exist on this day: the day starts at 01:00.
    QTest::newRow("Sao Paulo, spring forward at midnight (23 h)")
        << "America/Sao_Paulo" << QDate(2018, 11, 4) << utc("2018-11-04T03:00:00Z") << utc("2018-11-05T01:59:59.999Z");
    // 23:00 to 23:59 occur twice: the day keeps both passes.
    QTest::newRow("Sao Paulo, fall back into the last hour (25 h)")
        << "America/Sao_Paulo" << QDate(2019, 2, 16) << utc("2019-02-16T02:00:00Z") << utc("2019-02-17T02:59:59.999Z");
    QTest::newRow("Sao Paulo, day after the fall back")
        << "America/Sao_Paulo" << QDate(2019, 2, 17) << utc("2019-02-17T03:00:00Z") << utc("2019-02-18T02:59:59.999Z");
}

void TestDayWindow::dayWindowOfDate()
{
    QFETCH(QString, zone);
    QFETCH(QDate, date);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    const auto window = vemo::dayWindowOfDate(date, zone);
    QVERIFY(window);
    QCOMPARE(window->start, start);
    QCOMPARE(window->end, end);
    const auto kept = ZoneCalendar(zone).dayWindowOfDate(date);
    QVERIFY(kept);
    QCOMPARE(kept->start, start);
    QCOMPARE(kept->end, end);
}

void TestDayWindow::dayWindowOfMoment_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QDate>("date");
    QTest::newRow("Berlin, last second of the day") << "Europe/Berlin" << utc("2024-06-12T21:59:59.500Z") << QDate(2024, 6, 12);
    QTest::newRow("Berlin, last millisecond of the short day")
        << "Europe/Berlin" << utc("2024-03-31T21:59:59.999Z") << QDate(2024, 3, 31);
    QTest::newRow("Berlin, next day's first moment") << "Europe/Berlin" << utc("2024-03-31T22:00:00Z") << QDate(2024, 4, 1);
    QTest::newRow("Berlin, first pass of 02:30") << "Europe/Berlin" << utc("2024-10-27T00:30:00Z") << QDate(2024, 10, 27);
    QTest::newRow("Berlin, second pass of 02:30") << "Europe/Berlin" << utc("2024-10-27T01:30:00Z") << QDate(2024, 10, 27);
    QTest::newRow("Sao Paulo, second pass of 23:30")
        << "America/Sao_Paulo" << utc("2019-02-17T02:30:00Z") << QDate(2019, 2, 16);
    QTest::newRow("Sao Paulo, last second of the long day")
        << "America/Sao_Paulo" << utc("2019-02-17T02:59:59.999Z") << QDate(2019, 2, 16);
    QTest::newRow("Sao Paulo, 01:00 of the day without midnight")
        << "America/Sao_Paulo" << utc("2018-11-04T03:00:00Z") << QDate(2018, 11, 4);
    QTest::newRow("Sao Paulo, the moment before it") << "America/Sao_Paulo" << utc("2018-11-04T02:59:59.999Z")
                                                     << QDate(2018, 11, 3);
}

void TestDayWindow::dayWindowOfMoment()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, moment);
    QFETCH(QDate, date);
    QCOMPARE(calendarDate(moment, zone), date);
    const auto window = dayWindow(moment, zone);
    QVERIFY(window);
    QVERIFY(window->contains(moment));
    const auto ofDate = vemo::dayWindowOfDate(date, zone);
    QCOMPARE(window->start, ofDate->start);
    QCOMPARE(window->end, ofDate->end);
    const auto kept = ZoneCalendar(zone).dayWindow(moment);
    QVERIFY(kept);
    QCOMPARE(kept->start, ofDate->start);
    QCOMPARE(kept->end, ofDate->end);
}

void TestDayWindow::windowsTileTheYear_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("year");
    QTest::newRow("Berlin 2024") << "Europe/Berlin" << 2024;
    QTest::newRow("Sao Paulo 2018") << "America/Sao_Paulo" << 2018;
    QTest::newRow("Sao Paulo 2019") << "America/Sao_Paulo" << 2019;
}

// Each day ends 1 ms before the next one starts, so every moment lies in exactly one day.
void TestDayWindow::windowsTileTheYear()
{
    QFETCH(QString, zone);
    QFETCH(int, year);
    auto previous = vemo::dayWindowOfDate(QDate(year, 1, 1), zone);
    QVERIFY(previous);
    for (QDate date(year, 1, 2); date.year() == year; date = date.addDays(1)) {
        const auto window = vemo::dayWindowOfDate(date, zone);
        QVERIFY(window);
        QCOMPARE(window->start, previous->end.addMSecs(1));
        QVERIFY(window->start.secsTo(window->end) >= 23 * 3600 - 1);
        previous = window;
    }
}

void TestDayWindow::usesTheClocksTimeZone()
{
    ManualClock clock(utc("2019-02-17T02:30:00Z"), QStringLiteral("America/Sao_Paulo"));
    Clock::install(&clock);
    const auto window = dayWindow(clock.now());
    Clock::install(nullptr);
    QVERIFY(window);
    QCOMPARE(window->start, utc("2019-02-16T02:00:00Z"));
}

QTEST_GUILESS_MAIN(TestDayWindow)
#include "tst_daywindow.moc"
