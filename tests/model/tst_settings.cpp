#include "ModelTests.h"

#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "model/SharedState.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace vemo;

namespace {

enum class Duration { timerInterval, maximumGapLength, minimumDurationToRecord, minimumDurationToDisplay };

const char* keyOf(Duration duration)
{
    switch (duration) {
    case Duration::timerInterval: return "timerInterval";
    case Duration::maximumGapLength: return "maximumGapLength";
    case Duration::minimumDurationToRecord: return "minimumDurationToRecord";
    case Duration::minimumDurationToDisplay: return "minimumDurationToDisplay";
    }
    return "";
}

double read(const ApplicationSettings& settings, Duration duration)
{
    switch (duration) {
    case Duration::timerInterval: return settings.timerInterval();
    case Duration::maximumGapLength: return settings.maximumGapLength();
    case Duration::minimumDurationToRecord: return settings.minimumDurationToRecord();
    case Duration::minimumDurationToDisplay: return settings.minimumDurationToDisplay();
    }
    return 0;
}

void write(ApplicationSettings& settings, Duration duration, double seconds)
{
    switch (duration) {
    case Duration::timerInterval: settings.setTimerInterval(seconds); break;
    case Duration::maximumGapLength: settings.setMaximumGapLength(seconds); break;
    case Duration::minimumDurationToRecord: settings.setMinimumDurationToRecord(seconds); break;
    case Duration::minimumDurationToDisplay: settings.setMinimumDurationToDisplay(seconds); break;
    }
}

// A settings file as another program (or a hand edit) may have left it.
struct SettingsFile {
    explicit SettingsFile(const QByteArray& contents = {})
    {
        QFile file(path());
        if (!contents.isEmpty() && (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()))
            qFatal("cannot write the settings file");
        file.close();
        store = std::make_unique<QSettings>(path(), QSettings::IniFormat);
        settings = std::make_unique<ApplicationSettings>(store.get());
    }
    QString path() const { return directory.filePath(QStringLiteral("Vemo.conf")); }
    QByteArray contents()
    {
        store->sync();
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void reopen()
    {
        settings.reset();
        store = std::make_unique<QSettings>(path(), QSettings::IniFormat);
        settings = std::make_unique<ApplicationSettings>(store.get());
    }

    QTemporaryDir directory;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<ApplicationSettings> settings;
};

struct ClockInstallation {
    explicit ClockInstallation(const Clock& clock) { Clock::install(&clock); }
    ~ClockInstallation() { Clock::install(nullptr); }
};

// The user's locale writes decimal commas; the settings must not.
struct CommaLocale {
    CommaLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~CommaLocale() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

Q_DECLARE_METATYPE(Duration)

class SettingsTests : public QObject {
    Q_OBJECT

private slots:
    void readsStoredDurations_data();
    void readsStoredDurations();
    void settersApplyLowerBound_data();
    void settersApplyLowerBound();
    void readsWhatAnotherProcessWrote_data();
    void readsWhatAnotherProcessWrote();
    void switchesDefaultToOffAndPersist();
    void savedProjectTreeIsDataOnly_data();
    void savedProjectTreeIsDataOnly();
    void sharedStateStartsAsTold();
    void sharedSettingsLiveInTheConfigFolder();
};

void SettingsTests::readsStoredDurations_data()
{
    QTest::addColumn<Duration>("duration");
    QTest::addColumn<QByteArray>("stored"); // empty: the key is absent
    QTest::addColumn<double>("expected");

    struct Row {
        const char* stored;
        double interval, gap, record, display;
    };
    const Row rows[] = {
        {"", 1, 60, 1, 1},
        {"0", 1, 60, 1, 1},
        {"0.5", 1, 0.5, 0.5, 1},
        {"2.5", 2.5, 2.5, 2.5, 2.5},
        {"-3", 1, -3, -3, 1},
        {"1e3", 1000, 1000, 1000, 1000},
        {"nan", 1, 60, 1, 1},
        {"inf", 1, 60, 1, 1},
        {"-inf", 1, 60, 1, 1},
        {"1e999", 1, 60, 1, 1},
        {"garbage", 1, 60, 1, 1},
        {"2,5", 1, 60, 1, 1},
        {"true", 1, 60, 1, 1},
    };
    for (const Row& row : rows) {
        const double expected[] = {row.interval, row.gap, row.record, row.display};
        for (int i = 0; i < 4; ++i) {
            const auto duration = Duration(i);
            QTest::addRow("%s=%s", keyOf(duration), *row.stored ? row.stored : "(absent)")
                << duration << QByteArray(row.stored) << expected[i];
        }
    }
}

void SettingsTests::readsStoredDurations()
{
    QFETCH(Duration, duration);
    QFETCH(QByteArray, stored);
    QFETCH(double, expected);
    const CommaLocale locale;
    SettingsFile file(stored.isEmpty() ? QByteArray()
                                       : "[General]\n" + QByteArray(keyOf(duration)) + '=' + stored + '\n');
    QCOMPARE(read(*file.settings, duration), expected);
}

void SettingsTests::settersApplyLowerBound_data()
{
    QTest::addColumn<Duration>("duration");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double value, expected;
    } rows[] = {{"0.5", 0.5, 1},  {"2.5", 2.5, 2.5}, {"0", 0, 1},     {"1", 1, 1},    {"-2", -2, 1},
                {"1e9", 1e9, 1e9}, {"nan", nan, 1},  {"inf", inf, 1}, {"-inf", -inf, 1}};
    for (const auto& row : rows) {
        for (int i = 0; i < 4; ++i)
            QTest::addRow("%s=%s", keyOf(Duration(i)), row.name) << Duration(i) << row.value << row.expected;
    }
}

void SettingsTests::settersApplyLowerBound()
{
    QFETCH(Duration, duration);
    QFETCH(double, value);
    QFETCH(double, expected);
    const CommaLocale locale;
    SettingsFile file;
    write(*file.settings, duration, value);
    QCOMPARE(read(*file.settings, duration), expected);

    // What reaches the file is a C-locale number that another session reads back unchanged.
    const QByteArray text = file.contents();
    QVERIFY2(!text.contains(','), text.constData());
    file.reopen();
    QCOMPARE(read(*file.settings, duration), expected);
    QCOMPARE(file.store->value(QLatin1String(keyOf(duration))).toString().toDouble(), expected);
}

void SettingsTests::readsWhatAnotherProcessWrote_data()
{
    QTest::addColumn<Duration>("duration");
    QTest::addColumn<QByteArray>("rewritten"); // empty: the key is gone
    QTest::addColumn<double>("expected");
    // The clock's step after it stood 999 ms past the first reading: the file is looked at again.
    QTest::addColumn<qint64>("clockStep");
    const double defaults[] = {1, 60, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const auto duration = Duration(i);
        QTest::addRow("%s changed", keyOf(duration)) << duration << QByteArray("12.5") << 12.5 << qint64(1);
        QTest::addRow("%s removed", keyOf(duration)) << duration << QByteArray() << defaults[i] << qint64(1);
    }
    QTest::addRow("timerInterval changed, clock set back")
        << Duration::timerInterval << QByteArray("12.5") << 12.5 << qint64(-60'000);
}

void SettingsTests::readsWhatAnotherProcessWrote()
{
    QFETCH(Duration, duration);
    QFETCH(QByteArray, rewritten);
    QFETCH(double, expected);
    QFETCH(qint64, clockStep);
    ManualClock clock(QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC));
    const ClockInstallation installation(clock);
    const QByteArray key(keyOf(duration));
    SettingsFile file("[General]\n" + key + "=5\n");
    QCOMPARE(read(*file.settings, duration), 5.0);

    // Another process replaces the file while this one keeps its settings open.
    QFile other(file.path());
    QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write(rewritten.isEmpty() ? QByteArray("[General]\nisCompactColumns=true\n")
                                    : "[General]\n" + key + '=' + rewritten + '\n');
    other.close();
    // Within the second the file is not looked at again.
    clock.advance(999);
    QCOMPARE(read(*file.settings, duration), 5.0);
    clock.advance(clockStep);
    QCOMPARE(read(*file.settings, duration), expected);
    QCOMPARE(file.settings->isCompactColumns(), rewritten.isEmpty());
}

void SettingsTests::switchesDefaultToOffAndPersist()
{
    SettingsFile file;
    QVERIFY(!file.settings->isDetailUnified());
    QVERIFY(!file.settings->isCompactColumns());
    QVERIFY(!file.settings->isLaunchAtLogin());
    file.settings->setIsCompactColumns(true);
    file.settings->setIsLaunchAtLogin(true);
    file.contents();
    file.reopen();
    QVERIFY(!file.settings->isDetailUnified());
    QVERIFY(file.settings->isCompactColumns());
    QVERIFY(file.settings->isLaunchAtLogin());
}

void SettingsTests::savedProjectTreeIsDataOnly_data()
{
    QTest::addColumn<QByteArray>("fileContents");
    QTest::addColumn<bool>("isPresent");

    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("[General]\nsavedProjectTree=[]\n") << false;
    QTest::newRow("list") << QByteArray("[General]\nsavedProjectTree=a, b\n") << false;
    QTest::newRow("data") << QByteArray("[General]\nsavedProjectTree=@ByteArray([])\n") << true;
}

void SettingsTests::savedProjectTreeIsDataOnly()
{
    QFETCH(QByteArray, fileContents);
    QFETCH(bool, isPresent);
    SettingsFile file(fileContents);
    QCOMPARE(file.settings->savedProjectTree().has_value(), isPresent);

    // Whatever was there, data written through the settings comes back byte for byte.
    const QByteArray json = QByteArray(R"([{"name":"Caf)") + "\xc3\xa9" + R"( \"x\" \\ ; = ,","filters":[]}])";
    file.settings->setSavedProjectTree(json);
    file.contents();
    file.reopen();
    QCOMPARE(file.settings->savedProjectTree(), std::optional(json));
}

void SettingsTests::sharedStateStartsAsTold()
{
    QVERIFY(!ApplicationState::shared().isBackground());
    QVERIFY(installedAppBundleIds().isEmpty());

    Productivity productivity;
    QCOMPARE(productivity.value(), 100);
    QSignalSpy changes(&productivity, &Productivity::valueChanged);
    productivity.setValue(100);
    QCOMPARE(changes.count(), 0);
    productivity.setValue(42);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toInt(), 42);
}

void SettingsTests::sharedSettingsLiveInTheConfigFolder()
{
    QCOMPARE(ApplicationSettings::shared().store().fileName(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Vemo/Vemo.conf"));
}

int runSettingsTests(int argc, char** argv)
{
    SettingsTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_settings.moc"
