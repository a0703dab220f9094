// vemo-measure-memory <path>: reads every day of a store once, as the statistics views do (the
// day's tag, application and web usage records and its activities), keeps nothing, and prints
// the resident memory before, after the reading and after closing the store. Records that no
// one holds any more must leave nothing behind.
#include "storage/ActivityQueries.h"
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
    qint64 first = 0;
    qint64 last = 0;
    try {
        SQLite::Database database(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement span(database, "SELECT min(startAt), max(startAt) FROM Activity");
        span.executeStep();
        first = span.getColumn(0).getInt64();
        last = span.getColumn(1).getInt64();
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
    // Days of 24 hours from the first activity's start on: no record is read twice.
    constexpr qint64 kDay = 24 * 3600 * 1000;
    for (qint64 start = first; start <= last; start += kDay, ++days) {
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(start, Qt::UTC);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(start + kDay - 1, Qt::UTC);
        records += qint64(fetchTagUsages(from, to, *context).size());
        records += qint64(fetchAppUsages(from, to, *context).size());
        records += qint64(fetchWebUsages(from, to, *context).size());
        records += qint64(fetchActivities(from, to, *context).size());
    }
    char read[64];
    std::snprintf(read, sizeof read, "read %d days, %lld records:", days, records);
    printMemory(read);
    context.reset();
    printMemory("closed:");
    return 0;
}
