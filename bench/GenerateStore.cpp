// vemo-generate-store <path>: writes a new store with a year of generated data, for measuring
// the program with a realistic amount of it (start-up, views, benchmarks).
#include "support/YearOfData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace vemo::bench;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a new Vemo store filled with a generated year of data."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("path"),
                                 QStringLiteral("The store file to create; it must not exist."));
    const YearOfDataOptions defaults;
    const QCommandLineOption days(
        QStringLiteral("days"), QStringLiteral("Number of days (default %1).").arg(defaults.days), QStringLiteral("n"));
    const QCommandLineOption activities(QStringLiteral("activities"),
                                        QStringLiteral("Number of activities (default %1).").arg(defaults.activities),
                                        QStringLiteral("n"));
    const QCommandLineOption lastDay(
        QStringLiteral("last-day"),
        QStringLiteral("The last day, YYYY-MM-DD (default %1).").arg(defaults.lastDay.toString(Qt::ISODate)),
        QStringLiteral("date"));
    const QCommandLineOption timeZone(QStringLiteral("time-zone"),
                                      QStringLiteral("Time zone of the days (default %1).").arg(defaults.timeZoneId),
                                      QStringLiteral("id"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generator."),
                                  QStringLiteral("n"));
    parser.addOptions({days, activities, lastDay, timeZone, seed});
    parser.process(application);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    YearOfDataOptions options;
    bool valid = true;
    auto number = [&](const QCommandLineOption& option, auto& into) {
        if (!parser.isSet(option))
            return;
        bool ok = false;
        const qulonglong value = parser.value(option).toULongLong(&ok);
        valid = valid && ok;
        into = std::remove_reference_t<decltype(into)>(value);
    };
    number(days, options.days);
    number(activities, options.activities);
    number(seed, options.seed);
    if (parser.isSet(lastDay)) {
        options.lastDay = QDate::fromString(parser.value(lastDay), Qt::ISODate);
        valid = valid && options.lastDay.isValid();
    }
    if (parser.isSet(timeZone))
        options.timeZoneId = parser.value(timeZone);
    if (!valid) {
        std::fprintf(stderr, "Invalid option value.\n");
        return 2;
    }

    QElapsedTimer elapsed;
    elapsed.start();
    QString error;
    const auto summary = generateYearOfData(parser.positionalArguments().front(), options, &error);
    if (!summary) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s to %s: %lld projects, %lld filters, %lld activities, %lld tag, %lld app and %lld web usage "
                "records in %.1f s\n",
                qPrintable(summary->firstDay.toString(Qt::ISODate)), qPrintable(summary->lastDay.toString(Qt::ISODate)),
                summary->projects, summary->filters, summary->activities, summary->tagUsages, summary->appUsages,
                summary->webUsages, double(elapsed.elapsed()) / 1000.0);
    return 0;
}
