#include "model/Clock.h"
#include "storage/SharedHelpers.h"
#include "storage/UsageEvents.h"
#include "support/StdoutCapture.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>

using namespace vemo;
using test::StdoutCapture;

namespace {

QByteArray httpResponse(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Canned\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// An HTTP server on 127.0.0.1 that answers every request with one canned response and keeps
// what it received.
class CannedHttpServer {
public:
    explicit CannedHttpServer(QByteArray response) : m_response(std::move(response))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/drovelantern/api/v1/events.php").arg(m_server.serverPort()); }

    int connections = 0;
    QList<QByteArray> heads;
    QList<QByteArray> bodies;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++connections;
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                const qsizetype headEnd = received->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                const QByteArray head = received->left(headEnd);
                qsizetype length = 0;
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (received->size() < headEnd + 4 + length)
                    return;
                heads.append(head);
                bodies.append(received->mid(headEnd + 4, length));
                socket->write(m_response);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    QByteArray m_response;
};

// Counts the requests that reach the network layer.
class CountingNetwork : public QNetworkAccessManager {
public:
    CountingNetwork() { setProxy(QNetworkProxy::NoProxy); }
    int requests = 0;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

struct PostOutcome {
    int calls = 0;
    PostResult result;
};

// Starts a POST and reports whether its callback came later, not during the call.
bool startPost(const QString& url, const QJsonObject& body, PostOutcome& outcome, QNetworkAccessManager* network)
{
    postJSON(url, body, [&outcome](const PostResult& result) {
        ++outcome.calls;
        outcome.result = result;
    }, network);
    return outcome.calls == 0;
}

bool waitForCall(const PostOutcome& outcome)
{
    return QTest::qWaitFor([&] { return outcome.calls > 0; }, 20000);
}

const QString keyError = QStringLiteral("The key 'success' was not found or is not a Bool");
const QString parserError = QStringLiteral("<parser>");

} // namespace

class TestHelpers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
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

    void postJSON_data();
    void postJSON();
    void postJSONSendsCompactJsonPost();
    void postJSONRejectsUnparsableUrl_data();
    void postJSONRejectsUnparsableUrl();
    void postJSONReportsTransportFailure();
    void postJSONAnswersOnCallingThread();

    void usageEventsUrl_data();
    void usageEventsUrl();
    void sendUsageEvent_data();
    void sendUsageEvent();
    void unconfiguredSenderStaysSilent_data();
    void unconfiguredSenderStaysSilent();
    void buildWithoutConfigurationSendsNothing();

private:
    ManualClock m_clock;
};

void TestHelpers::initTestCase()
{
    // Test requests go to 127.0.0.1 directly, whatever proxy the environment names.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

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

void TestHelpers::postJSON_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // -1: no result, 0: false, 1: true.
    QTest::addColumn<int>("success");
    QTest::addColumn<QString>("error");

    QTest::newRow("200 true") << 200 << QByteArray(R"({"success":true})") << 1 << QString();
    QTest::newRow("200 false") << 200 << QByteArray(R"({"success": false})") << 0 << QString();
    QTest::newRow("299 with more members") << 299 << QByteArray(R"({"id":7,"success":true})") << 1 << QString();
    QTest::newRow("300") << 300 << QByteArray(R"({"success":true})") << -1 << "Server error";
    QTest::newRow("199") << 199 << QByteArray(R"({"success":true})") << -1 << "Server error";
    QTest::newRow("404") << 404 << QByteArray(R"({"success":true})") << -1 << "Server error";
    QTest::newRow("500 with no body") << 500 << QByteArray() << -1 << "Server error";
    QTest::newRow("empty body") << 200 << QByteArray() << -1 << parserError;
    QTest::newRow("not JSON") << 200 << QByteArray("OK") << -1 << parserError;
    QTest::newRow("cut-off JSON") << 200 << QByteArray(R"({"success":tr)") << -1 << parserError;
    QTest::newRow("array") << 200 << QByteArray("[true]") << -1 << keyError;
    QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true"})") << -1 << keyError;
    QTest::newRow("success as number") << 200 << QByteArray(R"({"success":1})") << -1 << keyError;
    QTest::newRow("no success") << 200 << QByteArray(R"({"ok":true})") << -1 << keyError;
}

void TestHelpers::postJSON()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, success);
    QFETCH(QString, error);
    if (error == parserError) {
        QJsonParseError parse;
        QJsonDocument::fromJson(body, &parse);
        QVERIFY(parse.error != QJsonParseError::NoError);
        error = parse.errorString();
    }

    CannedHttpServer server(httpResponse(status, body));
    CountingNetwork network;
    PostOutcome outcome;
    QVERIFY(startPost(server.url(), QJsonObject{{"event_name", "Start"}}, outcome, &network));
    QVERIFY(waitForCall(outcome));

    QCOMPARE(outcome.calls, 1);
    QCOMPARE(server.bodies.size(), 1);
    QCOMPARE(outcome.result.success.has_value(), success >= 0);
    if (success >= 0) {
        QCOMPARE(*outcome.result.success, success == 1);
    } else {
        QCOMPARE(outcome.result.errorDescription, error);
    }
}

void TestHelpers::postJSONSendsCompactJsonPost()
{
    CannedHttpServer server(httpResponse(200, R"({"success":true})"));
    CountingNetwork network;
    PostOutcome outcome;
    const QJsonObject body{{"event_name", "Open Filter Editor"}, {"count", 2}, {"nested", QJsonObject{{"a", true}}}};
    QVERIFY(startPost(server.url(), body, outcome, &network));
    QVERIFY(waitForCall(outcome));

    QCOMPARE(server.heads.size(), 1);
    const QList<QByteArray> head = server.heads[0].split('\n');
    QCOMPARE(head[0].trimmed(), QByteArray("POST /drovelantern/api/v1/events.php HTTP/1.1"));
    QVERIFY(head.contains("Content-Type: application/json\r"));
    QCOMPARE(server.bodies[0], QByteArray(R"({"count":2,"event_name":"Open Filter Editor","nested":{"a":true}})"));
}

void TestHelpers::postJSONRejectsUnparsableUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank in the host") << "https://events.exa mple.org/x";
    QTest::newRow("unclosed IPv6 host") << "http://[::1/x";
    QTest::newRow("colon before any slash") << ":::";
}

void TestHelpers::postJSONRejectsUnparsableUrl()
{
    QFETCH(QString, url);
    CountingNetwork network;
    PostOutcome outcome;
    QVERIFY(startPost(url, QJsonObject{{"event_name", "Start"}}, outcome, &network));
    QVERIFY(waitForCall(outcome));
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.result.success, std::nullopt);
    QCOMPARE(outcome.result.errorDescription, "Invalid URL");
    QCOMPARE(network.requests, 0);
}

void TestHelpers::postJSONReportsTransportFailure()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    CountingNetwork network;
    PostOutcome outcome;
    QVERIFY(startPost(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort), QJsonObject{}, outcome, &network));
    QVERIFY(waitForCall(outcome));
    QCOMPARE(outcome.result.success, std::nullopt);
    const QString description = outcome.result.errorDescription;
    QVERIFY(!description.isEmpty());
    QVERIFY2(description != "Server error" && description != keyError && description != "Invalid URL", qPrintable(description));
}

void TestHelpers::postJSONAnswersOnCallingThread()
{
    CannedHttpServer server(httpResponse(200, R"({"success":false})"));
    QThread worker;
    std::atomic<bool> finished = false;
    QThread* callbackThread = nullptr;
    PostResult result;
    // A functor connection without context runs in the emitting thread: the worker.
    connect(&worker, &QThread::started, [&] {
        vemo::postJSON(server.url(), QJsonObject{{"event_name", "Start"}}, [&](const PostResult& r) {
            callbackThread = QThread::currentThread();
            result = r;
            finished = true;
        });
    });
    worker.start();
    const bool answered = QTest::qWaitFor([&] { return finished.load(); }, 20000);
    worker.quit();
    worker.wait();
    QVERIFY(answered);
    QCOMPARE(callbackThread, &worker);
    QCOMPARE(result.success, std::optional<bool>(false));
}

void TestHelpers::usageEventsUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("expected");
    QTest::newRow("configured") << "events.example.org" << "abc123DEF456" << "https://events.example.org/drovelantern/api/v1/events.php";
    QTest::newRow("no host") << QString() << "abc123DEF456" << QString();
    QTest::newRow("no secret") << "events.example.org" << QString() << QString();
}

void TestHelpers::usageEventsUrl()
{
    QFETCH(QString, host);
    QFETCH(QString, secret);
    QFETCH(QString, expected);
    QCOMPARE(vemo::usageEventsUrl(host, secret), expected);
}

void TestHelpers::sendUsageEvent_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("success true") << httpResponse(200, R"({"success":true})") << QStringList();
    QTest::newRow("success false") << httpResponse(200, R"({"success":false})") << QStringList();
    QTest::newRow("server error") << httpResponse(500, "abc123DEF456") << QStringList{"Error: Server error"};
    QTest::newRow("no success") << httpResponse(201, "{}") << QStringList{"Error: " + keyError};
}

void TestHelpers::sendUsageEvent()
{
    QFETCH(QByteArray, response);
    QFETCH(QStringList, printed);
    CannedHttpServer server(response);
    CountingNetwork network;
    QSignalSpy replies(&network, &QNetworkAccessManager::finished);

    StdoutCapture capture;
    vemo::sendUsageEvent("Open Project Editor", server.url(), "abc123DEF456", &network);
    const bool answered = replies.wait(20000);
    const QStringList lines = capture.lines();

    QVERIFY(answered);
    QCOMPARE(lines, printed);
    QCOMPARE(server.bodies, QList<QByteArray>{R"({"event_name":"Open Project Editor","secret":"abc123DEF456"})"});
}

void TestHelpers::unconfiguredSenderStaysSilent_data()
{
    QTest::addColumn<bool>("hasEndpoint");
    QTest::addColumn<QString>("secret");
    QTest::newRow("no endpoint") << false << "abc123DEF456";
    QTest::newRow("no secret") << true << QString();
    QTest::newRow("neither") << false << QString();
}

void TestHelpers::unconfiguredSenderStaysSilent()
{
    QFETCH(bool, hasEndpoint);
    QFETCH(QString, secret);
    CannedHttpServer server(httpResponse(500, {}));
    CountingNetwork network;

    StdoutCapture capture;
    vemo::sendUsageEvent("Start", hasEndpoint ? server.url() : QString(), secret, &network);
    QCoreApplication::processEvents();
    const QStringList lines = capture.lines();

    QCOMPARE(network.requests, 0);
    QCOMPARE(server.connections, 0);
    QCOMPARE(lines, QStringList());
}

void TestHelpers::buildWithoutConfigurationSendsNothing()
{
    if (!vemo::usageEventsUrl().isEmpty())
        QSKIP("this build is configured with an events endpoint");
    StdoutCapture capture;
    vemo::sendUsageEvent("Start");
    QCoreApplication::processEvents();
    QCOMPARE(capture.lines(), QStringList());
    // The process-wide network manager is made by the first request, so there was none.
    QCOMPARE(QCoreApplication::instance()->findChildren<QNetworkAccessManager*>(), QList<QNetworkAccessManager*>());
}

QTEST_GUILESS_MAIN(TestHelpers)

#include "tst_helpers.moc"
