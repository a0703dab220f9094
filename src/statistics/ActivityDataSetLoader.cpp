#include "statistics/ActivityDataSetLoader.h"

#include "model/Output.h"

#include <sqlite3.h>

namespace vemo {

namespace {

// As long as the model context waits for the store's lock.
constexpr int kBusyTimeout = 100;

} // namespace

ActivityDataSetLoader::ActivityDataSetLoader(QString storePath, Built built, QObject* parent)
    : QObject(parent),
      m_storePath(std::move(storePath)),
      m_built(std::move(built)),
      m_thread([this](std::stop_token stop) { run(stop); })
{
}

ActivityDataSetLoader::~ActivityDataSetLoader()
{
    m_thread.request_stop();
    m_thread.join();
}

void ActivityDataSetLoader::request(quint64 generation, ActivityListQuery query)
{
    {
        const std::lock_guard lock(m_mutex);
        m_next = Request{generation, std::move(query)};
    }
    m_wake.notify_one();
}

sqlite3* ActivityDataSetLoader::openStore()
{
    sqlite3* database = nullptr;
    const int result = sqlite3_open_v2(m_storePath.toUtf8().constData(), &database,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        printLine(
            QStringLiteral("The activity list cannot read %1: %2")
                .arg(m_storePath, QString::fromUtf8(database ? sqlite3_errmsg(database) : sqlite3_errstr(result))));
        sqlite3_close(database);
        return nullptr;
    }
    sqlite3_busy_timeout(database, kBusyTimeout);
    return database;
}

void ActivityDataSetLoader::run(const std::stop_token& stop)
{
    sqlite3* database = nullptr;
    while (!stop.stop_requested()) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, stop, [this] { return m_next.has_value(); }))
                break;
            request = std::move(*m_next);
            m_next.reset();
        }
        if (!database)
            database = openStore();
        // A store that cannot be read lists nothing, as a failed fetch does.
        ActivityDataSet dataSet = database ? buildActivityDataSet(request.query, database, stop) : ActivityDataSet{};
        QMetaObject::invokeMethod(
            this,
            [this, generation = request.generation, dataSet = std::move(dataSet)]() mutable {
                m_built(generation, std::move(dataSet));
            },
            Qt::QueuedConnection);
    }
    sqlite3_close(database);
}

} // namespace vemo
