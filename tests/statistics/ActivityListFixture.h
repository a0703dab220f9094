#pragma once

#include "model/ProjectTreeViewModel.h"
#include "model/Records.h"
#include "statistics/ActivityList.h"
#include "support/TestSupport.h"
#include "widgets/ContentViewState.h"

namespace vemo::test {

// Waits until the rows of the list's latest reload are shown.
void settle(ActivityList& list);

// A store with the projects Work (filters Mail and Chat) and Home (filter News), the tree
// built from them, the main window's state on the 18th of December 2026 (whole day) and the
// activity list over all of it. The Projects section starts with Work selected.
struct ActivityListFixture {
    explicit ActivityListFixture(const QString& timeZoneId = QStringLiteral("UTC"));

    // An activity of `filter` (Mail when null) from `start` (on the 18th) lasting `duration`
    // seconds, ending at `end` when given; saved.
    ActivityPtr add(const QString& title, const QString& url, qint64 duration, const QTime& start,
                    const FilterPtr& filter = nullptr, const QDateTime& end = {});
    QDateTime at(const QTime& time, int dayOffset = 0) const;
    // The listed rows, and their titles in order, once the latest reload has shown them.
    const QList<ActivityItem>& rows();
    QStringList titles();

    StoreFixture store;
    ContentViewState state;
    ProjectTreeViewModel tree;
    ProjectPtr work;
    ProjectPtr home;
    FilterPtr mail;
    FilterPtr chat;
    FilterPtr news;
    ActivityList list;
};

} // namespace vemo::test
