#include "CaptureTests.h"
#include "CaptureTestSupport.h"

#include "capture/DomainName.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vemo;
using namespace vemo::test;

namespace {

const QString editor = QStringLiteral("org.example.Editor");
const QString browser = QStringLiteral("chromium");

template <typename T>
std::vector<std::shared_ptr<T>> all(ModelContext& context)
{
    return context.fetch<T>().value_or(std::vector<std::shared_ptr<T>>{});
}

std::shared_ptr<Filter> makeFilter(const QString& titleExpression, bool isTitleRegexOn, const QString& urlExpression,
                                   bool isUrlRegexOn, qint64 logicalOperator, const QString& preprocessTitle = {},
                                   const QString& preprocessUrl = {})
{
    return std::make_shared<Filter>(QUuid::createUuid(), QStringLiteral("tag"), QStringLiteral("Browser"), browser,
                                    titleExpression, isTitleRegexOn, urlExpression, isUrlRegexOn, logicalOperator, 0,
                                    !preprocessTitle.isEmpty(), preprocessTitle, !preprocessUrl.isEmpty(),
                                    preprocessUrl);
}

} // namespace

class RecordingTests : public QObject {
    Q_OBJECT

private slots:
    void recordsEndedCapturesOfMinimumDuration_data();
    void recordsEndedCapturesOfMinimumDuration();
    void everyMatchingFilterRecords();
    void filterOrderChainsPreprocessedTitle_data();
    void filterOrderChainsPreprocessedTitle();
    void combinesTestsByOperator_data();
    void combinesTestsByOperator();
    void matchesExpressions_data();
    void matchesExpressions();
    void preprocesses_data();
    void preprocesses();
    void slowPatternsShareOneBudgetPerRecording();
    void domainOfUrl_data();
    void domainOfUrl();
    void domainComesFromSampledUrl();
    void missingBuiltInRecords_data();
    void missingBuiltInRecords();
    void skipsDeletedFiltersOnly();
    void fetchedRecordsFollowStoredChanges_data();
    void fetchedRecordsFollowStoredChanges();
    void anActivityAddingToItsTotalsSavesOnce();
};

void RecordingTests::recordsEndedCapturesOfMinimumDuration_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("isEnd");
    QTest::addColumn<qint64>("recorded"); // -1: no activity

    QTest::newRow("0.99 s below the default minimum") << "" << 0.99 << true << qint64(-1);
    QTest::newRow("exactly the default minimum") << "" << 1.0 << true << qint64(1);
    QTest::newRow("fraction dropped, minimum stored 0") << "0" << 61.7 << true << qint64(61);
    QTest::newRow("4.9 s below a minimum of 5") << "5" << 4.9 << true << qint64(-1);
    QTest::newRow("exactly a minimum of 5") << "5" << 5.0 << true << qint64(5);
    QTest::newRow("open capture is never recorded") << "" << 100.0 << false << qint64(-1);
}

// A capture no filter names is filed under the built-in filter with its own application.
void RecordingTests::recordsEndedCapturesOfMinimumDuration()
{
    QFETCH(QString, minimum);
    QFETCH(double, duration);
    QFETCH(bool, isEnd);
    QFETCH(qint64, recorded);
    CaptureFixture fixture;
    if (!minimum.isEmpty())
        fixture.settingsStore->setValue(QStringLiteral("minimumDurationToRecord"), minimum.toDouble());
    fixture.addFilter(QStringLiteral("org.other.App"));
    const auto capture = makeCapture(editor, QStringLiteral("notes.txt"), QString(), duration, isEnd);

    StdoutCapture output;
    fixture.engine.recordEndedCaptures({capture}, *fixture.context);
    QCOMPARE(output.lines(), QStringList());
    const auto activities = fixture.activities();
    if (recorded < 0) {
        QVERIFY(activities.empty());
        QVERIFY(all<TagUsage>(*fixture.context).empty());
        return;
    }
    QCOMPARE(activities.size(), size_t(1));
    const Activity& activity = *activities[0];
    QCOMPARE(activity.projectId(), fixture.othersProject->id());
    QCOMPARE(activity.filterId(), fixture.unassignedFilter->id());
    QCOMPARE(activity.appName(), capture->name);
    QCOMPARE(activity.appBundleId(), editor);
    QCOMPARE(activity.title(), QStringLiteral("notes.txt"));
    QCOMPARE(activity.url(), QString());
    QCOMPARE(activity.domainName(), QString());
    QCOMPARE(activity.duration(), recorded);
    QCOMPARE(activity.startAt(), capture->createdAt);
    QCOMPARE(activity.endAt(), capture->updatedAt);
    const auto tags = all<TagUsage>(*fixture.context);
    QCOMPARE(tags.size(), size_t(1));
    QCOMPARE(tags[0]->duration(), recorded);
    QCOMPARE(all<AppUsage>(*fixture.context).size(), size_t(1));
    // An empty URL gives no web usage.
    QVERIFY(all<WebUsage>(*fixture.context).empty());
}

void RecordingTests::everyMatchingFilterRecords()
{
    CaptureFixture fixture;
    auto archived = std::make_shared<Project>(QStringLiteral("Old"), true);
    fixture.context->insert(archived);
    const auto first = fixture.addFilter(browser, QStringLiteral("Docs"));
    fixture.addFilter(browser, QStringLiteral("Mail"));
    const auto second = fixture.addFilter(browser, QString(), QStringLiteral("example"), archived);
    const auto capture = makeCapture(browser, QStringLiteral("Docs - Spec"), QStringLiteral("https://example.org/x"),
                                     90.5);

    fixture.engine.recordEndedCaptures({capture}, *fixture.context);
    const auto activities = fixture.activities();
    QCOMPARE(activities.size(), size_t(2));
    QCOMPARE(activities[0]->filterId(), first->id());
    QCOMPARE(activities[0]->projectId(), fixture.workProject->id());
    QCOMPARE(activities[1]->filterId(), second->id());
    QCOMPARE(activities[1]->projectId(), archived->id());
    for (const auto& activity : activities) {
        QCOMPARE(activity->appName(), QStringLiteral("App chromium"));
        QCOMPARE(activity->title(), QStringLiteral("Docs - Spec"));
        QCOMPARE(activity->url(), QStringLiteral("https://example.org/x"));
        QCOMPARE(activity->domainName(), QStringLiteral("example.org"));
        QCOMPARE(activity->duration(), qint64(90));
        QCOMPARE(activity->startAt(), capture->createdAt);
        QCOMPARE(activity->endAt(), capture->updatedAt);
    }
    // Each activity goes through the three recorders: the time counts twice.
    QCOMPARE(all<TagUsage>(*fixture.context).size(), size_t(2));
    QCOMPARE(all<AppUsage>(*fixture.context).size(), size_t(2));
    const auto webUsages = all<WebUsage>(*fixture.context);
    QCOMPARE(webUsages.size(), size_t(2));
    QCOMPARE(webUsages[1]->duration() + webUsages[0]->duration(), qint64(180));
}

void RecordingTests::filterOrderChainsPreprocessedTitle_data()
{
    QTest::addColumn<bool>("cutterFirst");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("cutter first: the later filter sees the number") << true << QStringList{"4711", "4711"};
    QTest::newRow("cutter last: the earlier filter sees the title as sampled") << false << QStringList{"4711"};
}

void RecordingTests::filterOrderChainsPreprocessedTitle()
{
    QFETCH(bool, cutterFirst);
    QFETCH(QStringList, titles);
    CaptureFixture fixture;
    const auto addCutter = [&] {
        const auto cutter = fixture.addFilter(browser, QStringLiteral("[0-9]"));
        cutter->setIsTitleRegexOn(true);
        cutter->setIsPreprocessTitleOn(true);
        cutter->setRegexOfPreprocessTitle(QStringLiteral("[0-9]+"));
    };
    if (cutterFirst)
        addCutter();
    fixture.addFilter(browser, QStringLiteral("^[0-9]+$"))->setIsTitleRegexOn(true);
    if (!cutterFirst)
        addCutter();

    fixture.engine.recordEndedCaptures({makeCapture(browser, QStringLiteral("Invoice (4711) draft"), {}, 3)},
                                       *fixture.context);
    QStringList recorded;
    for (const auto& activity : fixture.activities())
        recorded << activity->title();
    QCOMPARE(recorded, titles);
}

void RecordingTests::combinesTestsByOperator_data()
{
    QTest::addColumn<qint64>("logicalOperator");
    QTest::addColumn<QString>("titleExpression");
    QTest::addColumn<QString>("urlExpression");
    QTest::addColumn<bool>("matches");

    QTest::newRow("and: both pass") << qint64(0) << "report" << "docs" << true;
    QTest::newRow("and: title only") << qint64(0) << "report" << "mail" << false;
    QTest::newRow("and: URL only") << qint64(0) << "mail" << "docs" << false;
    QTest::newRow("and: both empty") << qint64(0) << "" << "" << true;
    QTest::newRow("and: blank is not empty") << qint64(0) << "report" << " " << false;
    QTest::newRow("or: title only") << qint64(1) << "report" << "mail" << true;
    QTest::newRow("or: neither") << qint64(1) << "mail" << "mail" << false;
    QTest::newRow("2 is or: URL only") << qint64(2) << "mail" << "docs" << true;
    QTest::newRow("-1 is or: title only") << qint64(-1) << "report" << "mail" << true;
    QTest::newRow("or: both empty") << qint64(7) << "" << "" << true;
}

void RecordingTests::combinesTestsByOperator()
{
    QFETCH(qint64, logicalOperator);
    QFETCH(QString, titleExpression);
    QFETCH(QString, urlExpression);
    QFETCH(bool, matches);
    CaptureData capture;
    capture.bundleId = browser;
    capture.title = QStringLiteral("Weekly report");
    capture.url = QStringLiteral("https://docs.example.com/report");
    const auto filter = makeFilter(titleExpression, false, urlExpression, false, logicalOperator);
    QCOMPARE(matchesFilter(capture, *filter), matches);

    filter->setAppBundleId(QStringLiteral("Chromium"));
    QVERIFY(!matchesFilter(capture, *filter));
}

void RecordingTests::matchesExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("isRegexOn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<int>("printed");

    QTest::newRow("literal has no pattern meaning") << "a.c" << false << "abc" << false << 0;
    QTest::newRow("regex matches") << "a.c" << true << "xabcx" << true << 0;
    QTest::newRow("literal is case-sensitive") << "Report" << false << "weekly report" << false << 0;
    QTest::newRow("literal is diacritic-sensitive") << "Cafe" << false << "Caf\u00e9" << false << 0;
    QTest::newRow("literal under canonical equivalence") << "Caf\u00e9" << false << "Cafe\u0301 menu" << true << 0;
    QTest::newRow("regex is case-sensitive") << "^weekly" << true << "Weekly" << false << 0;
    QTest::newRow("invalid regex is no match") << "(" << true << "(" << false << 1;
    QTest::newRow("invalid pattern as literal") << "(" << false << "a (b)" << true << 0;
}

void RecordingTests::matchesExpressions()
{
    QFETCH(QString, expression);
    QFETCH(bool, isRegexOn);
    QFETCH(QString, title);
    QFETCH(bool, matches);
    QFETCH(int, printed);
    CaptureData capture;
    capture.bundleId = browser;
    capture.title = title;
    capture.url = QString();
    StdoutCapture output;
    QCOMPARE(matchesFilter(capture, *makeFilter(expression, isRegexOn, QString(), false, 0)), matches);
    const QStringList lines = output.lines();
    QCOMPARE(lines.size(), printed);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith(QStringLiteral("正規表現エラー: ")), qPrintable(line));
}

void RecordingTests::preprocesses_data()
{
    QTest::addColumn<QString>("titlePattern");
    QTest::addColumn<QString>("urlPattern");
    QTest::addColumn<QString>("titleExpression");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("printed");

    QTest::newRow("title cut to its first match") << "[0-9]+" << "" << "" << "4711" << "https://a.example/p?id=9"
                                                  << QStringList();
    QTest::newRow("match expression sees the cut title")
        << "[0-9]+" << "" << "4711" << "4711" << "https://a.example/p?id=9" << QStringList();
    QTest::newRow("URL cut after the title") << "[0-9]+" << "[a-z.]+/p" << "" << "4711" << "a.example/p"
                                             << QStringList();
    QTest::newRow("pattern without match keeps the title and prints it")
        << "x{5}" << "" << "" << "Invoice (4711)" << "https://a.example/p?id=9" << QStringList{"正規表現エラー: x{5}"};
    QTest::newRow("failed test leaves the capture untouched")
        << "[0-9]+" << "[a-z.]+/p" << "draft" << "Invoice (4711)" << "https://a.example/p?id=9" << QStringList();
}

void RecordingTests::preprocesses()
{
    QFETCH(QString, titlePattern);
    QFETCH(QString, urlPattern);
    QFETCH(QString, titleExpression);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QStringList, printed);
    CaptureData capture;
    capture.bundleId = browser;
    capture.title = QStringLiteral("Invoice (4711)");
    capture.url = QStringLiteral("https://a.example/p?id=9");
    StdoutCapture output;
    matchesFilter(capture, *makeFilter(titleExpression, false, QString(), false, 0, titlePattern, urlPattern));
    QCOMPARE(output.lines(), printed);
    QCOMPARE(capture.title, std::optional<QString>(title));
    QCOMPARE(capture.url, std::optional<QString>(url));
}

// Once patterns that backtrack without end have spent a recording's matching time, the later
// regular-expression tests of every capture in that recording count as not matching, while
// plain tests still run; the next recording starts afresh.
void RecordingTests::slowPatternsShareOneBudgetPerRecording()
{
    CaptureFixture fixture;
    // Far more backtracking than the budget covers on any machine.
    for (int i = 0; i < 200; ++i)
        fixture.addFilter(browser, QStringLiteral("(a+)+$"))->setIsTitleRegexOn(true);
    const auto laterRegex = fixture.addFilter(browser, QStringLiteral("!$"));
    laterRegex->setIsTitleRegexOn(true);
    const auto plain = fixture.addFilter(browser, QStringLiteral("!"));

    StdoutCapture firstOutput;
    fixture.engine.recordEndedCaptures(
        {makeCapture(browser, QString(30, u'a') + u'!', {}, 5), makeCapture(browser, QStringLiteral("quick!"), {}, 5)},
        *fixture.context);
    const QStringList printed = firstOutput.lines();
    StdoutCapture secondOutput;
    fixture.engine.recordEndedCaptures({makeCapture(browser, QStringLiteral("quick!"), {}, 5)}, *fixture.context);
    const QStringList printedAfter = secondOutput.lines();

    QList<QUuid> filterIds;
    for (const auto& activity : fixture.activities())
        filterIds << activity->filterId();
    QCOMPARE(filterIds, (QList<QUuid>{plain->id(), plain->id(), laterRegex->id(), plain->id()}));
    QVERIFY(!printed.isEmpty());
    for (const QString& line : printed)
        QVERIFY2(line.startsWith(QStringLiteral("正規表現エラー: ")), qPrintable(line));
    QCOMPARE(printed.filter(QStringLiteral("U_REGEX_STOPPED_BY_CALLER")).size(), 1);
    QCOMPARE(printedAfter, QStringList());
}

void RecordingTests::domainOfUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("domain");

    QTest::newRow("host alone") << "https://user:pw@www.Example.com:8080/path?q=1#top" << "www.Example.com";
    QTest::newRow("letter case kept") << "HTTPS://EXAMPLE.com" << "EXAMPLE.com";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no authority") << "mailto:someone@example.com" << "";
    QTest::newRow("no scheme: a path") << "www.example.com/docs" << "";
    QTest::newRow("scheme-relative") << "//cdn.example.net/lib.js" << "cdn.example.net";
    QTest::newRow("empty host") << "file:///etc/hosts" << "";
    QTest::newRow("IPv6 literal") << "http://[::1]:8080/" << "::1";
    QTest::newRow("percent-escapes decoded") << "http://%C3%A9t%C3%A9.Example/" << "\u00e9t\u00e9.Example";
    QTest::newRow("non-ASCII host as written") << "https://b\u00fccher.example/" << "b\u00fccher.example";
    QTest::newRow("punycode as written") << "http://xn--bcher-kva.example/" << "xn--bcher-kva.example";
    QTest::newRow("blank in host: unparseable") << "http://exa mple.com/" << "";
    QTest::newRow("bad port: unparseable") << "http://example.com:80a/" << "";
    QTest::newRow("bad escape: unparseable") << "http://%zz.example/" << "";
    QTest::newRow("escape of no UTF-8: unparseable") << "http://%FF.example/" << "";
    QTest::newRow("unclosed IP literal: unparseable") << "http://[::1/" << "";
}

void RecordingTests::domainOfUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, domain);
    QCOMPARE(vemo::domainOfUrl(url), domain);
}

// The stored URL is the one the filter cut; the domain is the sampled URL's.
void RecordingTests::domainComesFromSampledUrl()
{
    CaptureFixture fixture;
    const auto filter = fixture.addFilter(browser);
    filter->setIsPreprocessUrlOn(true);
    filter->setRegexOfPreprocessUrl(QStringLiteral("[A-Za-z.]+/docs"));
    fixture.engine.recordEndedCaptures(
        {makeCapture(browser, QStringLiteral("Docs"), QStringLiteral("https://www.Example.com/docs?id=3"), 4)},
        *fixture.context);
    const auto activities = fixture.activities();
    QCOMPARE(activities.size(), size_t(1));
    QCOMPARE(activities[0]->url(), QStringLiteral("www.Example.com/docs"));
    QCOMPARE(activities[0]->domainName(), QStringLiteral("www.Example.com"));
    const auto webUsages = all<WebUsage>(*fixture.context);
    QCOMPARE(webUsages.size(), size_t(1));
    QCOMPARE(webUsages[0]->domainName(), QStringLiteral("www.Example.com"));
    QCOMPARE(webUsages[0]->duration(), qint64(4));
}

void RecordingTests::missingBuiltInRecords_data()
{
    QTest::addColumn<QString>("present");

    QTest::newRow("neither") << "";
    QTest::newRow("project only") << "project";
    QTest::newRow("filter only") << "filter";
    QTest::newRow("both deleted") << "deleted";
}

// Matched captures are still recorded; unmatched ones are lost; one line per tick.
void RecordingTests::missingBuiltInRecords()
{
    QFETCH(QString, present);
    CaptureFixture fixture(false);
    if (present == QLatin1String("project") || present == QLatin1String("deleted")) {
        auto project = Project::makeNameChangeOnly(QStringLiteral("Others"), true);
        fixture.context->insert(project);
        project->setIsDeleted(present == QLatin1String("deleted"));
    }
    if (present == QLatin1String("filter") || present == QLatin1String("deleted")) {
        auto filter = std::make_shared<Filter>(fixture.workProject->id(), QStringLiteral("Unassigned"),
                                               QStringLiteral("various apps"), QString(), true);
        fixture.context->insert(filter);
        filter->setIsDeleted(present == QLatin1String("deleted"));
    }
    const auto matching = fixture.addFilter(browser);

    StdoutCapture output;
    fixture.engine.recordEndedCaptures(
        {makeCapture(editor, QStringLiteral("unmatched"), {}, 5), makeCapture(browser, QStringLiteral("matched"), {}, 5)},
        *fixture.context);
    fixture.engine.recordEndedCaptures({}, *fixture.context);
    QCOMPARE(output.lines(), QStringList(2, QStringLiteral("Fatal error: no unassigned project/filter")));
    const auto activities = fixture.activities();
    QCOMPARE(activities.size(), size_t(1));
    QCOMPARE(activities[0]->filterId(), matching->id());
}

void RecordingTests::skipsDeletedFiltersOnly()
{
    CaptureFixture fixture;
    fixture.addFilter(editor)->setIsDeleted(true);
    fixture.engine.recordEndedCaptures({makeCapture(editor, QStringLiteral("notes"), {}, 2)}, *fixture.context);
    const auto activities = fixture.activities();
    QCOMPARE(activities.size(), size_t(1));
    QCOMPARE(activities[0]->filterId(), fixture.unassignedFilter->id());
}

void RecordingTests::fetchedRecordsFollowStoredChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("capturedApp");
    QTest::addColumn<QStringList>("recordedUnder");

    QTest::newRow("a filter inserted") << "insert filter" << browser << QStringList{"matching", "inserted"};
    QTest::newRow("the matching filter deleted") << "delete filter" << browser << QStringList{"unassigned"};
    QTest::newRow("the built-in project deleted") << "delete project" << editor << QStringList{};
    QTest::newRow("the built-in project inserted") << "insert project" << editor << QStringList{"unassigned"};
}

// The engine keeps the projects and filters it fetched from one call to the next; a change to
// them through the context counts at the next call.
void RecordingTests::fetchedRecordsFollowStoredChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, capturedApp);
    QFETCH(QStringList, recordedUnder);
    const bool projectMissing = change == QLatin1String("insert project");
    CaptureFixture fixture(!projectMissing);
    FilterPtr unassigned = fixture.unassignedFilter;
    if (projectMissing) {
        unassigned = std::make_shared<Filter>(fixture.workProject->id(), QStringLiteral("Unassigned"),
                                              QStringLiteral("various apps"), QString(), true);
        fixture.context->insert(unassigned);
    }
    const FilterPtr matching = fixture.addFilter(browser, QStringLiteral("Docs"));
    StdoutCapture output;
    fixture.engine.recordEndedCaptures({}, *fixture.context);

    FilterPtr inserted;
    if (change == QLatin1String("insert filter"))
        inserted = fixture.addFilter(browser);
    else if (change == QLatin1String("delete filter"))
        matching->setIsDeleted(true);
    else if (change == QLatin1String("delete project"))
        fixture.othersProject->setIsDeleted(true);
    else
        fixture.context->insert(Project::makeNameChangeOnly(QStringLiteral("Others"), true));
    fixture.engine.recordEndedCaptures({makeCapture(capturedApp, QStringLiteral("Docs - notes"), {}, 5)},
                                       *fixture.context);

    const QHash<QUuid, QString> names{{matching->id(), QStringLiteral("matching")},
                                      {unassigned->id(), QStringLiteral("unassigned")},
                                      {inserted ? inserted->id() : QUuid(), QStringLiteral("inserted")}};
    QStringList recorded;
    for (const auto& activity : fixture.activities())
        recorded << names.value(activity->filterId());
    QCOMPARE(recorded, recordedUnder);
}

// The activity, its three totals and nothing in between go to the store in one commit.
void RecordingTests::anActivityAddingToItsTotalsSavesOnce()
{
    CaptureFixture fixture;
    fixture.addFilter(browser);
    QSignalSpy saves(fixture.context.get(), &ModelContext::saved);
    fixture.engine.recordEndedCaptures({makeCapture(browser, QStringLiteral("Docs"), QStringLiteral("https://example.org/a"), 5)},
                                       *fixture.context);
    QCOMPARE(saves.size(), 0);
    fixture.clock.advance(60'000);
    fixture.engine.recordEndedCaptures({makeCapture(browser, QStringLiteral("Docs"), QStringLiteral("https://example.org/b"), 7)},
                                       *fixture.context);
    QCOMPARE(saves.size(), 1);
    QVERIFY(!fixture.context->hasChanges());
    QCOMPARE(all<WebUsage>(*fixture.context).front()->duration(), qint64(12));
}

int vemo::test::runRecordingTests(int argc, char** argv)
{
    RecordingTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_recording.moc"
