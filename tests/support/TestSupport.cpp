#include "support/TestSupport.h"

#include <QCoreApplication>

namespace vemo::test {

StoreFixture::StoreFixture(const QDateTime& now, const QString& timeZoneId) : clock(now, timeZoneId)
{
    Clock::install(&clock);
    settingsStore = std::make_unique<QSettings>(directory.filePath(QStringLiteral("Vemo.conf")), QSettings::IniFormat);
    settings = std::make_unique<ApplicationSettings>(settingsStore.get());
    QString error;
    context = ModelContext::open(storePath(), &error);
    if (!context)
        qFatal("cannot open the test store: %s", qPrintable(error));
}

StoreFixture::~StoreFixture()
{
    context.reset();
    Clock::install(nullptr);
}

void StoreFixture::reopen()
{
    context.reset();
    QString error;
    context = ModelContext::open(storePath(), &error);
    if (!context)
        qFatal("cannot reopen the test store: %s", qPrintable(error));
}

void endEventLoopTurn() { QCoreApplication::sendPostedEvents(); }

} // namespace vemo::test
