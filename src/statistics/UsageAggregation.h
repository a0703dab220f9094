#pragma once

#include "model/ProjectTreeViewModel.h"
#include "storage/ModelContext.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace vemo {

// The four usage pages: what each one groups its usage by.
enum class UsagePageKind { projects, tags, applications, websites };

// The key of a row: a project or filter id, or an application bundle id or domain.
using UsageKey = std::variant<QUuid, QString>;

// A new random (version 4) identifier for a row of a statistics view. Rows only need ids that
// differ from every other row's, so they come from the fast seeded generator rather than from
// the system's entropy source, which costs a system call per id.
QUuid newRowId();
// The same from a generator of the caller's, such as one seeded once for a whole reload.
QUuid newRowId(QRandomGenerator& random);

// One row of a usage page, new (with a new id) at every reload.
struct UsageRow {
    QUuid id = newRowId();
    qint64 duration = 0;
    // The text of the page's third column and of the slice: project, tag, application or domain.
    QString name;
    UsageKey key;
    // Applications: the filter of the record that made the row.
    QUuid filterId;
};

struct UsagePageData {
    // At most one row per key, none of 0, largest first; ties in the order their keys first
    // occurred in the store.
    std::vector<UsageRow> table;
    // The rows above 3 % of the total, and "Misc." for the rest when that is above 0.05 %.
    std::vector<UsageRow> chart;
    // All counted usage, at least 1: the base of every share.
    qint64 durationTotal = 1;
};

// The page's rows for the days from `minDate`'s to `maxDate`'s, counting only the tree's
// enabled filters. Nothing when the tree holds no project: the page keeps what it shows.
std::optional<UsagePageData> loadUsagePage(UsagePageKind kind, const ProjectTreeViewModel& tree,
                                           const QDateTime& minDate, const QDateTime& maxDate, ModelContext& context);

// The ratio column's text: the share in whole percent truncated, or "<1%".
QString ratioText(qint64 duration, qint64 durationTotal);

// The keys of the rows whose ids are selected (in table order); ids of no row are skipped.
QList<UsageKey> selectedKeys(const std::vector<UsageRow>& table, const QSet<QUuid>& selection);
// The ids of the rows whose keys are among `keys`: the selection that shows a kept export.
QSet<QUuid> rowsOfKeys(const std::vector<UsageRow>& table, const QList<UsageKey>& keys);

QList<QUuid> uuidKeys(const QList<UsageKey>& keys);
QStringList textKeys(const QList<UsageKey>& keys);
QList<UsageKey> usageKeys(const QList<QUuid>& ids);
QList<UsageKey> usageKeys(const QStringList& texts);

} // namespace vemo
