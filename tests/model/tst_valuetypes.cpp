#include "ModelTests.h"

#include "model/DisplayItems.h"
#include "model/Record.h"
#include "model/TreeItems.h"

#include <QSet>
#include <QtTest>

#include <functional>

using namespace vemo;

using ProjectEdit = std::function<void(ProjectTreeItem&)>;

namespace {

const QString kComposed = QStringLiteral(u"Caf\u00e9");
const QString kDecomposed = QStringLiteral(u"Cafe\u0301");

FilterTreeItem filterItem(const char* id, const QString& name, qint64 duration, bool isToggled)
{
    FilterTreeItem filter;
    filter.id = QUuid::fromString(QLatin1String(id));
    filter.name = name;
    filter.duration = duration;
    filter.isToggled = isToggled;
    return filter;
}

ProjectTreeItem projectItem(const char* id, const QString& name, qint64 duration, bool isExpanded, bool isArchived,
                            bool isToggled, QList<FilterTreeItem> filters)
{
    ProjectTreeItem project;
    project.id = QUuid::fromString(QLatin1String(id));
    project.name = name;
    project.duration = duration;
    project.isExpanded = isExpanded;
    project.isArchived = isArchived;
    project.isToggled = isToggled;
    project.filters = std::move(filters);
    return project;
}

// Three projects; the last filter of the last project is the one the bad inputs spoil, so
// that a single fault deep in the list must reject everything before it too.
QList<ProjectTreeItem> rejectionFixture()
{
    return {
        projectItem("00000000-0000-0000-0000-00000000000a", QStringLiteral("Work"), 10, true, false, true,
                    {filterItem("00000000-0000-0000-0000-000000000001", QStringLiteral("Mail"), 1, true),
                     filterItem("00000000-0000-0000-0000-000000000002", QStringLiteral("Code"), 2, true)}),
        projectItem("00000000-0000-0000-0000-00000000000b", QStringLiteral("Empty"), 0, true, false, true, {}),
        projectItem("00000000-0000-0000-0000-00000000000c", QStringLiteral("Old"), 30, false, true, true,
                    {filterItem("00000000-0000-0000-0000-000000000003", QStringLiteral("Legacy"), 3, true),
                     filterItem("00000000-0000-0000-0000-0000000000ff", QStringLiteral("Last"), 7, false)}),
    };
}

} // namespace

class ValueTypeTests : public QObject {
    Q_OBJECT

private slots:
    void uuidTextIsUpperCaseWithDashes_data();
    void uuidTextIsUpperCaseWithDashes();
    void encodesExactText();
    void decodesAcceptedForms_data();
    void decodesAcceptedForms();
    void rejectsWholeTreeOnOneBadValue_data();
    void rejectsWholeTreeOnOneBadValue();
    void refusesToEncodeMalformedText();
    void treeItemEqualityAndHash_data();
    void treeItemEqualityAndHash();
    void activityKeyEqualityAndHash_data();
    void activityKeyEqualityAndHash();
    void displayItemsCompareTheirIds();
};

void ValueTypeTests::uuidTextIsUpperCaseWithDashes_data()
{
    QTest::addColumn<QUuid>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QUuid() << QStringLiteral("00000000-0000-0000-0000-000000000000");
    QTest::newRow("every nibble its own digit")
        << QUuid(0x0123abcd, 0x4e5f, 0x6a7b, 0x8c, 0x9d, 0x01, 0x23, 0x45, 0x67, 0x89, 0xef)
        << QStringLiteral("0123ABCD-4E5F-6A7B-8C9D-0123456789EF");
    QTest::newRow("all bits set") << QUuid(QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff"))
                                  << QStringLiteral("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF");
}

void ValueTypeTests::uuidTextIsUpperCaseWithDashes()
{
    QFETCH(QUuid, id);
    QFETCH(QString, expected);
    QCOMPARE(detail::uuidText(id), expected);
    QString appended = QStringLiteral("[");
    detail::appendUuidText(appended, id);
    QCOMPARE(appended, QLatin1Char('[') + expected);
}

void ValueTypeTests::encodesExactText()
{
    const QList<ProjectTreeItem> tree{
        projectItem("6ba7b810-9dad-11d1-80b4-00c04fd430c8", QStringLiteral(u"Q\"u\\o\nte\u0001\t \u00fc\u2013"), 0,
                    false, true, true,
                    {filterItem("00000000-0000-0000-0000-0000000000ab", QStringLiteral("Mail"),
                                std::numeric_limits<qint64>::max(), false),
                     filterItem("00000000-0000-0000-0000-0000000000cd", QString(), -5, true)}),
        projectItem("00000000-0000-0000-0000-0000000000ef", QStringLiteral("Empty"), 3600, true, false, false, {}),
    };
    const QByteArray expected =
        R"([{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","name":"Q\"u\\o\nte\u0001\t )"
        "\xc3\xbc\xe2\x80\x93"
        R"(","duration":0,"isExpanded":false,"isArchived":true,"isToggled":true,"filters":[)"
        R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"Mail","duration":9223372036854775807,"isToggled":false},)"
        R"({"id":"00000000-0000-0000-0000-0000000000CD","name":"","duration":-5,"isToggled":true}]},)"
        R"({"id":"00000000-0000-0000-0000-0000000000EF","name":"Empty","duration":3600,"isExpanded":true,)"
        R"("isArchived":false,"isToggled":false,"filters":[]}])";

    const std::optional<QByteArray> json = encodeProjectTree(tree);
    QVERIFY(json);
    QCOMPARE(*json, expected);
    QCOMPARE(decodeProjectTree(*json), std::optional(tree));
    QCOMPARE(encodeProjectTree({}), std::optional(QByteArray("[]")));
}

void ValueTypeTests::decodesAcceptedForms_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<ProjectTreeItem>>("expected");

    QTest::newRow("lower-case ids, reversed keys, unknown keys, whitespace")
        << QByteArray(R"( [ { "filters" : [ {"isToggled":true, "Id":"x", "duration":5, "name":"Mail",)"
                      R"( "id":"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "extra":null} ], "isToggled":false,)"
                      R"( "isArchived":false, "isExpanded":true, "duration":0, "name":"", "Name":5,)"
                      R"( "id":"6ba7b810-9dad-11d1-80b4-00c04fd430c9" } ] )")
        << QList<ProjectTreeItem>{projectItem(
               "6BA7B810-9DAD-11D1-80B4-00C04FD430C9", QString(), 0, true, false, false,
               {filterItem("6BA7B810-9DAD-11D1-80B4-00C04FD430C8", QStringLiteral("Mail"), 5, true)})};
    QTest::newRow("whole-valued numbers and the 64-bit extremes")
        << QByteArray(R"([{"id":"00000000-0000-0000-0000-000000000001","name":"a","duration":60.0,)"
                      R"("isExpanded":false,"isArchived":true,"isToggled":true,"filters":[)"
                      R"({"id":"00000000-0000-0000-0000-000000000002","name":"b","duration":-9223372036854775808,"isToggled":false},)"
                      R"({"id":"00000000-0000-0000-0000-000000000003","name":"c","duration":9223372036854775807,"isToggled":true},)"
                      R"({"id":"00000000-0000-0000-0000-000000000004","name":"d","duration":1e3,"isToggled":true}]}])")
        << QList<ProjectTreeItem>{projectItem(
               "00000000-0000-0000-0000-000000000001", QStringLiteral("a"), 60, false, true, true,
               {filterItem("00000000-0000-0000-0000-000000000002", QStringLiteral("b"),
                           std::numeric_limits<qint64>::min(), false),
                filterItem("00000000-0000-0000-0000-000000000003", QStringLiteral("c"),
                           std::numeric_limits<qint64>::max(), true),
                filterItem("00000000-0000-0000-0000-000000000004", QStringLiteral("d"), 1000, true)})};
    QTest::newRow("escapes in names")
        << QByteArray(R"([{"id":"00000000-0000-0000-0000-000000000001","name":"\u00e9\ud83d\ude00\n\/",)"
                      R"("duration":1,"isExpanded":true,"isArchived":false,"isToggled":true,"filters":[]}])")
        << QList<ProjectTreeItem>{projectItem("00000000-0000-0000-0000-000000000001",
                                              QStringLiteral(u"\u00e9\U0001F600\n/"), 1, true, false, true, {})};
    QTest::newRow("empty array") << QByteArray("[]") << QList<ProjectTreeItem>{};
}

void ValueTypeTests::decodesAcceptedForms()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<ProjectTreeItem>, expected);
    const std::optional<QList<ProjectTreeItem>> decoded = decodeProjectTree(json);
    QVERIFY(decoded);
    QCOMPARE(*decoded, expected);
    // Written again, ids come out in upper case whatever case they were read in.
    const QByteArray rewritten = encodeProjectTree(*decoded).value();
    QCOMPARE(rewritten, encodeProjectTree(expected).value());
    QVERIFY(!rewritten.contains("6ba7b810"));
}

void ValueTypeTests::rejectsWholeTreeOnOneBadValue_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");

    // Empty `from`: `to` replaces the whole text.
    QTest::newRow("no JSON") << QByteArray() << QByteArray("[{");
    QTest::newRow("empty input") << QByteArray() << QByteArray();
    QTest::newRow("trailing garbage") << QByteArray("}]}]") << QByteArray("}]}]x");
    QTest::newRow("top level object") << QByteArray() << QByteArray("{}");
    QTest::newRow("element no object") << QByteArray() << QByteArray("[1]");

    const QByteArray lastId = R"("id":"00000000-0000-0000-0000-0000000000FF")";
    QTest::newRow("filter without isToggled") << QByteArray(R"(,"isToggled":false}]}])") << QByteArray("}]}]");
    QTest::newRow("filter isToggled 0") << QByteArray(R"("isToggled":false}]}])") << QByteArray(R"("isToggled":0}]}])");
    QTest::newRow("filter isToggled null") << QByteArray(R"("isToggled":false}]}])") << QByteArray(R"("isToggled":null}]}])");
    QTest::newRow("filter duration string") << QByteArray(R"("duration":7,)") << QByteArray(R"("duration":"7",)");
    QTest::newRow("filter duration fraction") << QByteArray(R"("duration":7,)") << QByteArray(R"("duration":7.5,)");
    QTest::newRow("filter duration past 64 bits")
        << QByteArray(R"("duration":7,)") << QByteArray(R"("duration":9223372036854775808,)");
    QTest::newRow("filter duration true") << QByteArray(R"("duration":7,)") << QByteArray(R"("duration":true,)");
    QTest::newRow("filter name number") << QByteArray(R"("name":"Last")") << QByteArray(R"("name":1)");
    QTest::newRow("filter name unpaired surrogate") << QByteArray(R"("name":"Last")") << QByteArray(R"("name":"\ud800")");
    QTest::newRow("filter element null") << QByteArray("{" + lastId) << QByteArray("null,{" + lastId);
    QTest::newRow("filter id braced")
        << lastId << QByteArray(R"("id":"{00000000-0000-0000-0000-0000000000FF}")");
    QTest::newRow("filter id without hyphens")
        << lastId << QByteArray(R"("id":"000000000000000000000000000000FF")");
    QTest::newRow("filter id hyphen misplaced")
        << lastId << QByteArray(R"("id":"0000000-00000-0000-0000-0000000000FF")");
    QTest::newRow("filter id not hexadecimal")
        << lastId << QByteArray(R"("id":"00000000-0000-0000-0000-0000000000FG")");
    QTest::newRow("filter id short") << lastId << QByteArray(R"("id":"00000000-0000-0000-0000-0000000000F")");
    QTest::newRow("filter id number") << lastId << QByteArray(R"("id":255)");
    QTest::newRow("project isExpanded 1") << QByteArray(R"("isExpanded":false)") << QByteArray(R"("isExpanded":1)");
    QTest::newRow("project isArchived text")
        << QByteArray(R"("isArchived":true)") << QByteArray(R"("isArchived":"true")");
    QTest::newRow("project id no UUID")
        << QByteArray(R"("id":"00000000-0000-0000-0000-00000000000C")") << QByteArray(R"("id":"not-a-uuid")");
    QTest::newRow("project without filters") << QByteArray(R"(,"filters":[])") << QByteArray();
    QTest::newRow("project filters object") << QByteArray(R"("filters":[])") << QByteArray(R"("filters":{})");
    QTest::newRow("project filters null") << QByteArray(R"("filters":[])") << QByteArray(R"("filters":null)");
}

void ValueTypeTests::rejectsWholeTreeOnOneBadValue()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    const QByteArray valid = encodeProjectTree(rejectionFixture()).value();
    QVERIFY(decodeProjectTree(valid));
    QByteArray spoiled = to;
    if (!from.isEmpty()) {
        QCOMPARE(valid.count(from), 1);
        spoiled = QByteArray(valid).replace(from, to);
    }
    QVERIFY(!decodeProjectTree(spoiled));
}

void ValueTypeTests::refusesToEncodeMalformedText()
{
    QList<ProjectTreeItem> tree = rejectionFixture();
    tree.last().filters.last().name = QString(QChar(0xD800));
    QVERIFY(!encodeProjectTree(tree));
}

void ValueTypeTests::treeItemEqualityAndHash_data()
{
    QTest::addColumn<ProjectEdit>("edit");
    QTest::addColumn<bool>("isEqual");

    QTest::newRow("copy") << ProjectEdit([](ProjectTreeItem&) {}) << true;
    QTest::newRow("project name decomposed")
        << ProjectEdit([](ProjectTreeItem& p) { p.name = kDecomposed; }) << true;
    QTest::newRow("filter name decomposed")
        << ProjectEdit([](ProjectTreeItem& p) { p.filters[1].name = kDecomposed; }) << true;
    QTest::newRow("project name case")
        << ProjectEdit([](ProjectTreeItem& p) { p.name = kComposed.toUpper(); }) << false;
    QTest::newRow("one filter's isToggled")
        << ProjectEdit([](ProjectTreeItem& p) { p.filters[1].isToggled = false; }) << false;
    QTest::newRow("filters reordered")
        << ProjectEdit([](ProjectTreeItem& p) { p.filters.swapItemsAt(0, 1); }) << false;
    QTest::newRow("one filter more")
        << ProjectEdit([](ProjectTreeItem& p) { p.filters.append(p.filters.first()); }) << false;
    QTest::newRow("isExpanded") << ProjectEdit([](ProjectTreeItem& p) { p.isExpanded = false; }) << false;
    QTest::newRow("duration") << ProjectEdit([](ProjectTreeItem& p) { p.duration = 1; }) << false;
}

void ValueTypeTests::treeItemEqualityAndHash()
{
    QFETCH(ProjectEdit, edit);
    QFETCH(bool, isEqual);
    const ProjectTreeItem original =
        projectItem("00000000-0000-0000-0000-00000000000a", kComposed, 0, true, false, true,
                    {filterItem("00000000-0000-0000-0000-000000000001", QStringLiteral("Mail"), 1, true),
                     filterItem("00000000-0000-0000-0000-000000000002", kComposed, 2, true)});
    ProjectTreeItem edited = original;
    edit(edited);
    QCOMPARE(edited == original, isEqual);
    if (isEqual) {
        QCOMPARE(qHash(edited, 7), qHash(original, 7));
        QVERIFY(QSet<ProjectTreeItem>{original}.contains(edited));
    }
}

void ValueTypeTests::activityKeyEqualityAndHash_data()
{
    QTest::addColumn<QString>("title1");
    QTest::addColumn<QString>("url1");
    QTest::addColumn<QString>("title2");
    QTest::addColumn<QString>("url2");
    QTest::addColumn<bool>("isEqual");

    const QString url = QStringLiteral("https://example.org/a");
    QTest::newRow("same") << kComposed << url << kComposed << url << true;
    QTest::newRow("title decomposed") << kComposed << url << kDecomposed << url << true;
    QTest::newRow("url decomposed") << QString() << kComposed << QString() << kDecomposed << true;
    QTest::newRow("title case") << kComposed << url << kComposed.toLower() << url << false;
    QTest::newRow("url differs") << kComposed << url << kComposed << url + u'b' << false;
    QTest::newRow("title and url swapped") << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("b")
                                           << QStringLiteral("a") << false;
    QTest::newRow("text moved between fields") << QStringLiteral("ab") << QString() << QStringLiteral("a")
                                               << QStringLiteral("b") << false;
}

void ValueTypeTests::activityKeyEqualityAndHash()
{
    QFETCH(QString, title1);
    QFETCH(QString, url1);
    QFETCH(QString, title2);
    QFETCH(QString, url2);
    QFETCH(bool, isEqual);
    const ActivityKey first{title1, url1};
    const ActivityKey second{title2, url2};
    QCOMPARE(first == second, isEqual);
    QCOMPARE(second == first, isEqual);
    if (isEqual)
        QCOMPARE(qHash(first, 3), qHash(second, 3));
    QHash<ActivityKey, int> rows{{first, 1}};
    QCOMPARE(rows.contains(second), isEqual);
}

void ValueTypeTests::displayItemsCompareTheirIds()
{
    WebDisplayItem web{QUuid::createUuid(), kComposed, 60};
    WebDisplayItem rebuilt{QUuid::createUuid(), kComposed, 60};
    QVERIFY(!(web == rebuilt));
    rebuilt.id = web.id;
    rebuilt.domainName = kDecomposed;
    QVERIFY(web == rebuilt);

    ActivityItem row;
    row.sourceIDs = {QUuid::createUuid(), QUuid::createUuid()};
    row.title = kComposed;
    ActivityItem copy = row;
    copy.title = kDecomposed;
    QVERIFY(row == copy);
    copy.sourceIDs.swapItemsAt(0, 1);
    QVERIFY(!(row == copy));
}

int runValueTypeTests(int argc, char** argv)
{
    ValueTypeTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_valuetypes.moc"
