#pragma once

#include "statistics/ActivityDataSet.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vemo {

// Builds the activity list's data sets on a thread of its own, over a read-only connection to
// the store, so that a long range never holds the main thread. That connection sees only
// committed data. A request still waiting when a newer one comes is dropped unbuilt; every
// built data set is handed, on the main thread, to the function given at construction.
class ActivityDataSetLoader final : public QObject {
    Q_OBJECT

public:
    using Built = std::function<void(quint64 generation, ActivityDataSet dataSet)>;

    ActivityDataSetLoader(QString storePath, Built built, QObject* parent = nullptr);
    // Stops a build under way and waits for the thread.
    ~ActivityDataSetLoader() override;

    void request(quint64 generation, ActivityListQuery query);

private:
    struct Request {
        quint64 generation = 0;
        ActivityListQuery query;
    };

    void run(const std::stop_token& stop);
    sqlite3* openStore();

    const QString m_storePath;
    const Built m_built;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<Request> m_next;
    std::jthread m_thread;
};

} // namespace vemo
