// vemo-measure-memory <path>: reads every day of a store once, as the statistics views do (the
// day's tag, application and web usage records and its activities), keeps nothing, and prints
// the resident memory before, after the reading and after closing the store. Records that no
// one holds any more must leave nothing behind.
#include "storage/ActivityQueries.h"
#include "storage/DayWindow.h"
#include "storage/ModelContext.h"
#include "storage/UsageQueries.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace vemo;

namespace {

// Resident and peak resident memory in MiB.
std::pair<double, double> residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double resident = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2 && words[0] == "VmRSS:")
                resident = words[1].toDouble() / 1024;
            else if (words.size() >= 2 && words[0] == "VmHWM:")
                peak = words[1].toDouble() / 1024;
        }
    }
    return {resident, peak};
}

void printMemory(const char* when)
{
    const auto [resident, peak] = residentMemory();
    std::printf("%-34s RSS %6.1f MiB, peak %6.1f MiB\n", when, resident, peak);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <store>   (make one with vemo-generate-store)\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDate first;
    QDate last;
    try {
        SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement span(database, "SELECT min(startAt), max(startAt) FROM Activity");
        span.executeStep();
        first = calendarDate(QDateTime::fromMSecsSinceEpoch(span.getColumn(0).getInt64(), Qt::UTC));
        last = calendarDate(QDateTime::fromMSecsSinceEpoch(span.getColumn(1).getInt64(), Qt::UTC));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    QString error;
    auto context = ModelContext::open(path, &error);
    if (!context) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    printMemory("opened:");
    qint64 records = 0;
    int days = 0;
    for (QDate date = first; date <= last; date = date.addDays(1), ++days) {
        const std::optional<DayWindow> day = dayWindowOfDate(date);
        if (!day)
            continue;
        records += qint64(fetchTagUsages(day->start, day->end, *context).size());
        records += qint64(fetchAppUsages(day->start, day->end, *context).size());
        records += qint64(fetchWebUsages(day->start, day->end, *context).size());
        records += qint64(fetchActivities(day->start, day->end, *context).size());
    }
    char read[64];
    std::snprintf(read, sizeof read, "read %d days, %lld records:", days, records);
    printMemory(read);
    context.reset();
    printMemory("closed:");
    return 0;
}
