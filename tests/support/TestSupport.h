#pragma once

#include "model/ApplicationSettings.h"
#include "model/Clock.h"
#include "storage/ModelContext.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace vemo::test {

// A fresh store in a temporary folder, a manual clock installed as the current clock and
// settings in a temporary file; everything goes away with the fixture.
struct StoreFixture {
    explicit StoreFixture(const QDateTime& now = QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC),
                          const QString& timeZoneId = QStringLiteral("UTC"));
    ~StoreFixture();

    QString storePath() const { return directory.filePath(QStringLiteral("test.store")); }
    // Closes the context and opens the store file again.
    void reopen();

    QTemporaryDir directory;
    ManualClock clock;
    std::unique_ptr<QSettings> settingsStore;
    std::unique_ptr<ApplicationSettings> settings;
    std::unique_ptr<ModelContext> context;
};

// Ends the current turn of the event loop: runs the calls that its handlers queued for its
// end, such as the views' reloads, which they fold into one per turn.
void endEventLoopTurn();

} // namespace vemo::test
