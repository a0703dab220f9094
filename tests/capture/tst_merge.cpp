#include "CaptureTests.h"
#include "CaptureTestSupport.h"

#include <QtTest>

using namespace vemo;
using namespace vemo::test;

namespace {

const QDateTime start(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC);

QString seconds(double value) { return QString::number(value, 'g', 12); }

// Stores a duration setting as another program may have: "" leaves the key absent.
void store(QSettings& settings, const char* key, const QString& value)
{
    if (!value.isEmpty())
        settings.setValue(QLatin1String(key), value.toDouble());
}

// Runs one tick per token of `samples`: "A@1.5" shows the window titled "A" at 1.5 s after the
// start, "-@3" shows nothing at 3 s.
void play(CaptureFixture& fixture, const QString& samples)
{
    for (const QString& token : samples.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = token.split(u'@');
        fixture.clock.set(start.addMSecs(qRound64(parts[1].toDouble() * 1000)));
        if (parts[0] == QLatin1String("-"))
            fixture.showNothing();
        else
            fixture.show(QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), parts[0]);
        fixture.engine.captureTick(*fixture.context);
    }
}

QString openCaptures(CaptureEngine& engine)
{
    QStringList items;
    for (const auto& capture : engine.openCaptures())
        items << capture->title.value_or(QStringLiteral("?")) + u'=' + seconds(capture->duration);
    return items.join(u' ');
}

QString recorded(CaptureFixture& fixture)
{
    QStringList items;
    for (const auto& activity : fixture.activities())
        items << QStringLiteral("%1=%2@%3-%4")
                     .arg(activity->title())
                     .arg(activity->duration())
                     .arg(seconds(start.msecsTo(activity->startAt()) / 1000.0))
                     .arg(seconds(start.msecsTo(activity->endAt()) / 1000.0));
    return items.join(u' ');
}

} // namespace

class MergeTests : public QObject {
    Q_OBJECT

private slots:
    void mergesTimedSamples_data();
    void mergesTimedSamples();
    void emptyTitleDiffersFromAbsentTitle();
    void captureEquality_data();
    void captureEquality();
    void endAllCapturesRecordsAndSaves();
};

void MergeTests::mergesTimedSamples_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("maximumGap");
    QTest::addColumn<QString>("samples");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("recorded");

    QTest::newRow("first sample opens a capture") << "" << "" << "A@0" << "A=0" << "";
    QTest::newRow("0.9 s adds 0.9 s") << "1" << "" << "A@0 A@0.9" << "A=0.9" << "";
    QTest::newRow("1.5 intervals add themselves") << "1" << "" << "A@0 A@1.5" << "A=1.5" << "";
    QTest::newRow("1.6 s adds one interval") << "1" << "" << "A@0 A@1.6" << "A=1" << "";
    QTest::newRow("ten minutes add one interval") << "1" << "" << "A@0 A@600" << "A=1" << "";
    QTest::newRow("interval absent reads as 1") << "" << "" << "A@0 A@1.5 A@3.1" << "A=2.5" << "";
    QTest::newRow("interval stored 0 reads as 1") << "0" << "" << "A@0 A@1.5 A@3.1" << "A=2.5" << "";
    QTest::newRow("interval 5: 7.5 s adds 7.5 s") << "5" << "" << "A@0 A@7.5" << "A=7.5" << "";
    QTest::newRow("interval 5: 7.6 s adds 5 s") << "5" << "" << "A@0 A@7.6" << "A=5" << "";
    // Below the settings window's lower bound, or not a number: as the timer, one second.
    QTest::newRow("interval 0.5 stored by hand reads as 1") << "0.5" << "" << "A@0 A@0.75 A@1.6" << "A=1.6" << "";
    QTest::newRow("interval stored negative reads as 1") << "-3" << "" << "A@0 A@1.5 A@3.1" << "A=2.5" << "";
    QTest::newRow("interval stored 1e-300 reads as 1") << "1e-300" << "" << "A@0 A@1.5 A@3.1" << "A=2.5" << "";
    QTest::newRow("interval stored nan reads as 1") << "nan" << "" << "A@0 A@1.5 A@3.1" << "A=2.5" << "";
    QTest::newRow("gap of exactly 60 s keeps the capture open")
        << "" << "60" << "A@0 A@1 A@2 B@62" << "A=2 B=0" << "";
    QTest::newRow("gap of 60.001 s ends it") << "" << "60" << "A@0 A@1 A@2 B@62.001" << "B=0" << "A=2@0-2";
    QTest::newRow("maximum gap absent reads as 60") << "" << "" << "A@0 A@1 A@2 B@62 C@62.001" << "B=0 C=0"
                                                   << "A=2@0-2";
    QTest::newRow("maximum gap stored 0 reads as 60") << "" << "0" << "A@0 A@1 A@2 B@62 C@62.001" << "B=0 C=0"
                                                     << "A=2@0-2";
    QTest::newRow("maximum gap 10") << "" << "10" << "A@0 A@1 A@2 B@12 C@12.001" << "B=0 C=0" << "A=2@0-2";
    QTest::newRow("silence changes nothing") << "" << "" << "A@0 A@1 A@2 -@100 -@500" << "A=2" << "";
    QTest::newRow("after silence an equal sample adds one interval")
        << "" << "" << "A@0 A@1 -@100 A@500" << "A=2" << "";
    QTest::newRow("after silence an unequal sample ends the idle capture")
        << "" << "" << "A@0 A@1 A@2 -@100 B@100" << "B=0" << "A=2@0-2";
    QTest::newRow("a capture that is sampled never ends") << "" << "" << "A@0 A@1 A@2 A@500" << "A=3" << "";
    QTest::newRow("two windows used alternately")
        << "" << "" << "A@0 B@1 A@2 B@3 A@4 B@5" << "A=2 B=2" << "";
    QTest::newRow("window left for 30 s stays open and its span covers the absence")
        << "" << "" << "A@0 A@1 B@2 B@31 A@32 C@93" << "C=0" << "A=2@0-32 B=1@2-31";
    QTest::newRow("equal sample after an ended capture opens a new one")
        << "" << "" << "A@0 A@1 A@2 B@63 A@64" << "B=0 A=0" << "A=2@0-2";
    QTest::newRow("ended capture below the minimum leaves no record") << "" << "" << "A@0 A@0.5 B@61" << "B=0" << "";
    // The clock set back: the duration never shrinks and nothing ends.
    QTest::newRow("negative gap adds nothing") << "" << "" << "A@10 A@11 A@9 A@10" << "A=2" << "";
    QTest::newRow("negative gap ends nothing") << "" << "" << "A@10 A@11 B@5" << "A=1 B=0" << "";
}

void MergeTests::mergesTimedSamples()
{
    QFETCH(QString, interval);
    QFETCH(QString, maximumGap);
    QFETCH(QString, samples);
    QFETCH(QString, open);
    QFETCH(QString, recorded);
    CaptureFixture fixture;
    store(*fixture.settingsStore, "timerInterval", interval);
    store(*fixture.settingsStore, "maximumGapLength", maximumGap);

    play(fixture, samples);
    QCOMPARE(openCaptures(fixture.engine), open);
    QCOMPARE(::recorded(fixture), recorded);
}

void MergeTests::emptyTitleDiffersFromAbsentTitle()
{
    CaptureFixture fixture;
    auto absent = makeCapture(QStringLiteral("org.example.Editor"), QString(), QString(), 5, false);
    absent->name = QStringLiteral("Editor");
    absent->title.reset();
    fixture.engine.openCaptures().push_back(absent);
    fixture.clock.advance(1000);
    fixture.show(QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), QString());
    fixture.engine.captureTick(*fixture.context);
    QCOMPARE(fixture.engine.openCaptures().size(), size_t(2));
    QCOMPARE(absent->duration, 5.0);
}

void MergeTests::captureEquality_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("otherTitle");
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same texts") << "Caf\u00e9" << "Caf\u00e9" << "Editor" << true;
    QTest::newRow("canonically equivalent") << "Caf\u00e9" << "Cafe\u0301" << "Editor" << true;
    QTest::newRow("letter case differs") << "cafe" << "Cafe" << "Editor" << false;
    QTest::newRow("name differs") << "Caf\u00e9" << "Caf\u00e9" << "Other" << false;
}

// Only name, identifier, title and URL count, with canonical equivalence.
void MergeTests::captureEquality()
{
    QFETCH(QString, title);
    QFETCH(QString, otherTitle);
    QFETCH(QString, otherName);
    QFETCH(bool, equal);
    const auto first = makeCapture(QStringLiteral("org.example.Editor"), title, QStringLiteral("https://a.example/"), 3,
                                   false);
    first->name = QStringLiteral("Editor");
    const auto second = makeCapture(QStringLiteral("org.example.Editor"), otherTitle,
                                    QStringLiteral("https://a.example/"), 70, true);
    second->name = otherName;
    second->createdAt = second->createdAt.addDays(1);
    QCOMPARE(*first == *second, equal);
}

void MergeTests::endAllCapturesRecordsAndSaves()
{
    CaptureFixture fixture;
    play(fixture, QStringLiteral("A@0 A@1 A@2 B@3 B@3.5 C@10"));
    QCOMPARE(openCaptures(fixture.engine), QStringLiteral("A=2 B=0.5 C=0"));

    fixture.engine.endAllCaptures(*fixture.context);
    QVERIFY(fixture.engine.openCaptures().empty());
    QVERIFY(!fixture.context->hasChanges());
    fixture.reopen();
    // B and C are shorter than the minimum of 1 s, as at a tick.
    QCOMPARE(recorded(fixture), QStringLiteral("A=2@0-2"));
    const auto usages = fixture.context->fetch<TagUsage>().value_or(std::vector<TagUsagePtr>{});
    QCOMPARE(usages.size(), size_t(1));
    QCOMPARE(usages[0]->duration(), qint64(2));
}

int vemo::test::runMergeTests(int argc, char** argv)
{
    MergeTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_merge.moc"
