// The Makefile's commands, read with `make -n`, and the start script's first line.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The commands `make -n target` would run in the source tree.
QStringList dryRun(const QString& target)
{
    QProcess make;
    make.start(QStringLiteral("make"), {QStringLiteral("-n"), QStringLiteral("--no-print-directory"),
                                        QStringLiteral("-C"), QStringLiteral(VEMO_SOURCE_DIR), target});
    if (!make.waitForFinished(60 * 1000) || make.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(make.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestMake : public QObject {
    Q_OBJECT

private slots:
    void buildsWhatItRuns_data();
    void buildsWhatItRuns();
    void startSaysHowToQuit();
};

void TestMake::buildsWhatItRuns_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("builtTarget");
    QTest::addColumn<QString>("runner");
    // An empty target: everything is built.
    QTest::newRow("run") << "run" << "vemo" << "scripts/run-vemo";
    QTest::newRow("test") << "test" << QString() << "scripts/run-tests";
    QTest::newRow("bench") << "bench" << QString() << "scripts/run-bench";
}

void TestMake::buildsWhatItRuns()
{
    QFETCH(QString, target);
    QFETCH(QString, builtTarget);
    QFETCH(QString, runner);
    const QStringList commands = dryRun(target);
    const QStringList builds = commands.filter(QRegularExpression(QStringLiteral("^cmake --build ")));
    QCOMPARE(builds.size(), 1);
    const QRegularExpressionMatch named = QRegularExpression(QStringLiteral(" --target (\\S+)")).match(builds.front());
    QCOMPARE(named.hasMatch() ? named.captured(1) : QString(), builtTarget);
    QVERIFY2(commands.back().startsWith(runner), qPrintable(commands.join(u'\n')));
}

void TestMake::startSaysHowToQuit()
{
    QTemporaryDir build;
    QVERIFY(QDir(build.path()).mkpath(QStringLiteral("src")));
    QFile program(build.filePath(QStringLiteral("src/vemo")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho started\n");
    program.close();
    QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    start.setProcessEnvironment(environment);
    start.start(QStringLiteral(VEMO_SOURCE_DIR "/scripts/run-vemo"), {build.path()});
    QVERIFY(start.waitForFinished(60 * 1000));
    const QStringList lines = QString::fromLocal8Bit(start.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.front().contains(QLatin1String("Ctrl+Q")) && lines.front().contains(QLatin1String("\"Quit Vemo\"")),
             qPrintable(lines.front()));
    QCOMPARE(lines.back(), QStringLiteral("started"));
}

QTEST_GUILESS_MAIN(TestMake)
#include "tst_make.moc"
