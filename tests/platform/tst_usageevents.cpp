#include "platform/UsageEvents.h"
#include "support/StdoutCapture.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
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

class TestUsageEvents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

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
};

void TestUsageEvents::initTestCase()
{
    // Test requests go to 127.0.0.1 directly, whatever proxy the environment names.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestUsageEvents::postJSON_data()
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

void TestUsageEvents::postJSON()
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

void TestUsageEvents::postJSONSendsCompactJsonPost()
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

void TestUsageEvents::postJSONRejectsUnparsableUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank in the host") << "https://events.exa mple.org/x";
    QTest::newRow("unclosed IPv6 host") << "http://[::1/x";
    QTest::newRow("colon before any slash") << ":::";
}

void TestUsageEvents::postJSONRejectsUnparsableUrl()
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

void TestUsageEvents::postJSONReportsTransportFailure()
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

void TestUsageEvents::postJSONAnswersOnCallingThread()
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

void TestUsageEvents::usageEventsUrl_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("expected");
    QTest::newRow("configured") << "events.example.org" << "abc123DEF456" << "https://events.example.org/drovelantern/api/v1/events.php";
    QTest::newRow("no host") << QString() << "abc123DEF456" << QString();
    QTest::newRow("no secret") << "events.example.org" << QString() << QString();
}

void TestUsageEvents::usageEventsUrl()
{
    QFETCH(QString, host);
    QFETCH(QString, secret);
    QFETCH(QString, expected);
    QCOMPARE(vemo::usageEventsUrl(host, secret), expected);
}

void TestUsageEvents::sendUsageEvent_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("success true") << httpResponse(200, R"({"success":true})") << QStringList();
    QTest::newRow("success false") << httpResponse(200, R"({"success":false})") << QStringList();
    QTest::newRow("server error") << httpResponse(500, "abc123DEF456") << QStringList{"Error: Server error"};
    QTest::newRow("no success") << httpResponse(201, "{}") << QStringList{"Error: " + keyError};
}

void TestUsageEvents::sendUsageEvent()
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

void TestUsageEvents::unconfiguredSenderStaysSilent_data()
{
    QTest::addColumn<bool>("hasEndpoint");
    QTest::addColumn<QString>("secret");
    QTest::newRow("no endpoint") << false << "abc123DEF456";
    QTest::newRow("no secret") << true << QString();
    QTest::newRow("neither") << false << QString();
}

void TestUsageEvents::unconfiguredSenderStaysSilent()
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

void TestUsageEvents::buildWithoutConfigurationSendsNothing()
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

QTEST_GUILESS_MAIN(TestUsageEvents)

#include "tst_usageevents.moc"
