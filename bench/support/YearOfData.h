#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace vemo::bench {

// The shape of a generated store. The defaults give a heavy user's year: about 500,000
// activities over 365 days, 20 projects and 100 filters including the built-in "Others"
// project and its "Unassigned" filter.
struct YearOfDataOptions {
    int days = 365;
    int activities = 500'000;
    int projects = 20;
    int filters = 100;
    QDate lastDay = QDate(2026, 12, 18);
    QString timeZoneId = QStringLiteral("Europe/Berlin");
    quint64 seed = 20261218;
};

struct YearOfDataSummary {
    qint64 projects = 0;
    qint64 filters = 0;
    qint64 activities = 0;
    qint64 tagUsages = 0;
    qint64 appUsages = 0;
    qint64 webUsages = 0;
    QDate firstDay;
    QDate lastDay;
};

// Creates a new store at `path` (which must not exist yet) and fills it with a year of
// activities and the usage totals that recording them would have produced, in one
// transaction. The same options and seed always give the same store. On failure returns
// nothing, with the reason in `errorDescription`.
std::optional<YearOfDataSummary> generateYearOfData(const QString& path, const YearOfDataOptions& options,
                                                    QString* errorDescription);

} // namespace vemo::bench
