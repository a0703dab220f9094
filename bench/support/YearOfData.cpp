#include "support/YearOfData.h"

#include "model/DayWindow.h"
#include "model/Records.h"
#include "storage/ModelContext.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFileInfo>

#include <cstring>
#include <functional>
#include <random>
#include <unordered_map>

namespace vemo::bench {

namespace {

struct App {
    const char* name;
    const char* bundleId;
    bool isBrowser;
};

const App kApps[] = {
    {"Text Editor", "org.example.TextEditor", false},
    {"Terminal", "org.example.Terminal", false},
    {"Web Browser", "org.example.Browser", true},
    {"Second Browser", "org.example.OtherBrowser", true},
    {"Mail", "org.example.Mail", false},
    {"Chat", "org.example.Chat", false},
    {"Documents", "org.example.Writer", false},
    {"Spreadsheet", "org.example.Sheets", false},
    {"Files", "org.example.Files", false},
    {"Music", "org.example.Music", false},
    {"Image Editor", "org.example.Paint", false},
    {"Video Call", "org.example.Meeting", false},
    {"Document Viewer", "org.example.Viewer", false},
    {"Code", "org.example.Code", false},
    {"Calculator", "org.example.Calculator", false},
};
constexpr int kAppCount = int(std::size(kApps));
constexpr int kDomainCount = 60;
constexpr int kTitlesPerApp = 40;

// Inserts records of one kind with the columns the model context writes, in schema order;
// the row numbers (the store order) are assigned by SQLite in insertion order.
class TableWriter {
public:
    TableWriter(SQLite::Database& database, const RecordSchema& schema) : m_statement(database, insertSql(schema)) {}

    void write(const Record& record)
    {
        const int fields = int(record.schema().fields.size());
        for (int i = 0; i < fields; ++i) {
            const SqlValue value = record.fieldValue(i);
            if (const auto* number = std::get_if<qint64>(&value))
                m_statement.bind(i + 1, int64_t(*number));
            else if (const auto* text = std::get_if<QString>(&value))
                m_statement.bind(i + 1, text->toStdString());
            else
                m_statement.bind(i + 1);
        }
        m_statement.exec();
        m_statement.reset();
        ++written;
    }

    qint64 written = 0;

private:
    static std::string insertSql(const RecordSchema& schema)
    {
        std::string columns;
        std::string values;
        for (const FieldInfo& field : schema.fields) {
            columns += (columns.empty() ? "" : ", ") + std::string(field.name);
            values += values.empty() ? "?" : ", ?";
        }
        return std::string("INSERT INTO ") + schema.table + " (" + columns + ") VALUES (" + values + ")";
    }

    SQLite::Statement m_statement;
};

// Random version-4 identifiers from the generator's own stream, so a seed gives one store.
QUuid randomUuid(std::mt19937_64& random)
{
    const quint64 halves[2] = {random(), random()};
    QByteArray bytes(16, '\0');
    std::memcpy(bytes.data(), halves, 16);
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

struct FilterInfo {
    QUuid id;
    QUuid projectId;
    int app = 0; // -1: the built-in filter, which takes whatever application was captured
    int domain = -1;
};

// The totals of one day, in the order their records were made, as recording would leave them.
template <typename T>
class DayTotals {
public:
    void add(const std::string& key, qint64 duration, const std::function<std::shared_ptr<T>()>& make)
    {
        const auto [slot, isNew] = m_index.try_emplace(key, m_records.size());
        if (isNew)
            m_records.push_back(make());
        else
            m_records[slot->second]->setDuration(m_records[slot->second]->duration() + duration);
    }
    void flush(TableWriter& writer)
    {
        for (const auto& record : m_records)
            writer.write(*record);
        m_records.clear();
        m_index.clear();
    }

private:
    std::unordered_map<std::string, size_t> m_index;
    std::vector<std::shared_ptr<T>> m_records;
};

} // namespace

std::optional<YearOfDataSummary> generateYearOfData(const QString& path, const YearOfDataOptions& options,
                                                    QString* errorDescription)
{
    QString ignored;
    QString& error = errorDescription ? *errorDescription : ignored;
    if (options.days < 1 || options.projects < 1 || options.filters < 1 || options.activities < 0) {
        error = QStringLiteral("Days, projects and filters must be at least 1.");
        return std::nullopt;
    }
    if (QFileInfo::exists(path)) {
        error = QStringLiteral("%1 already exists.").arg(path);
        return std::nullopt;
    }
    // The model context creates the schema, so the generated store is exactly what it reads.
    if (!ModelContext::open(path, &error))
        return std::nullopt;

    YearOfDataSummary summary;
    summary.lastDay = options.lastDay;
    summary.firstDay = options.lastDay.addDays(1 - options.days);
    const QString& zone = options.timeZoneId;
    std::mt19937_64 random(options.seed);

    try {
        SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE);
        // A generated store can be generated again: no need to wait for the disk.
        database.exec("PRAGMA synchronous = OFF");
        database.exec("PRAGMA journal_mode = OFF");
        database.exec("PRAGMA cache_size = -262144");
        SQLite::Transaction transaction(database);
        TableWriter projectWriter(database, Project::staticSchema());
        TableWriter filterWriter(database, Filter::staticSchema());
        TableWriter activityWriter(database, Activity::staticSchema());
        TableWriter tagWriter(database, TagUsage::staticSchema());
        TableWriter appWriter(database, AppUsage::staticSchema());
        TableWriter webWriter(database, WebUsage::staticSchema());

        const auto firstWindow = dayWindowOfDate(summary.firstDay, zone);
        if (!firstWindow) {
            error = QStringLiteral("Unknown time zone %1.").arg(zone);
            return std::nullopt;
        }
        const QDateTime madeAt = firstWindow->start.addSecs(9 * 3600);
        auto stamp = [&](auto& record) {
            record.setCreatedAt(madeAt);
            record.setUpdatedAt(madeAt);
        };

        std::vector<QUuid> projectIds;
        for (int i = 0; i < options.projects; ++i) {
            std::shared_ptr<Project> project = i == 0 ? Project::makeNameChangeOnly(QStringLiteral("Others"), true)
                                                      : std::make_shared<Project>(QStringLiteral("Project %1").arg(i),
                                                                                  i == options.projects - 1 && i > 1);
            project->setId(randomUuid(random));
            stamp(*project);
            projectWriter.write(*project);
            projectIds.push_back(project->id());
        }

        std::vector<FilterInfo> filters;
        for (int i = 0; i < options.filters; ++i) {
            std::shared_ptr<Filter> filter;
            FilterInfo info;
            if (i == 0) {
                filter = std::make_shared<Filter>(projectIds[0], QStringLiteral("Unassigned"),
                                                  QStringLiteral("various apps"), QString(), true);
                info.app = -1;
            } else {
                info.app = (i * 7) % kAppCount;
                const App& app = kApps[info.app];
                info.domain = app.isBrowser ? i % kDomainCount : -1;
                const QString domain =
                    info.domain < 0 ? QString() : QStringLiteral("site%1.example.org").arg(info.domain);
                const QUuid projectId =
                    projectIds[size_t(options.projects == 1 ? 0 : 1 + (i - 1) % (options.projects - 1))];
                filter =
                    std::make_shared<Filter>(projectId, QStringLiteral("Tag %1").arg(i), QString::fromUtf8(app.name),
                                             QString::fromUtf8(app.bundleId), QString(), false, domain, false, 0,
                                             qint64((i % 11) * 10), false, QString(), false, QString());
            }
            filter->setId(randomUuid(random));
            stamp(*filter);
            filterWriter.write(*filter);
            info.id = filter->id();
            info.projectId = filter->projectId();
            filters.push_back(info);
        }

        // A few filters take most of the time, as in real use; a tenth goes unassigned.
        std::vector<double> weights;
        for (int i = 0; i < options.filters; ++i)
            weights.push_back(i == 0 ? 0.1 * options.filters : 1.0 / i);
        std::discrete_distribution<int> pickFilter(weights.begin(), weights.end());
        std::uniform_int_distribution<int> pickApp(0, kAppCount - 1);
        std::uniform_int_distribution<int> pickDomain(0, kDomainCount - 1);
        std::uniform_int_distribution<int> pickTitle(0, kTitlesPerApp - 1);
        std::uniform_int_distribution<int> pickDuration(1, 55);
        std::uniform_int_distribution<int> pickGap(0, 3);
        std::uniform_int_distribution<int> pickStart(0, 3600);

        DayTotals<TagUsage> tags;
        DayTotals<AppUsage> apps;
        DayTotals<WebUsage> webs;
        for (int day = 0; day < options.days; ++day) {
            const QDate date = summary.firstDay.addDays(day);
            const auto morning = wallClockMoment(date, 8, 0, 0, zone);
            if (!morning) {
                error = QStringLiteral("No 08:00 on %1 in %2.").arg(date.toString(Qt::ISODate), zone);
                return std::nullopt;
            }
            QDateTime moment = morning->addSecs(pickStart(random));
            const int count = options.activities / options.days + (day < options.activities % options.days ? 1 : 0);
            for (int k = 0; k < count; ++k) {
                const int filterIndex = pickFilter(random);
                const FilterInfo& filter = filters[size_t(filterIndex)];
                const App& app = kApps[filter.app < 0 ? pickApp(random) : filter.app];
                const QString appName = QString::fromUtf8(app.name);
                const QString bundleId = QString::fromUtf8(app.bundleId);
                QString domain;
                QString url;
                if (app.isBrowser) {
                    domain = QStringLiteral("site%1.example.org")
                                 .arg(filter.domain < 0 ? pickDomain(random) : filter.domain);
                    url = QStringLiteral("https://%1/page/%2").arg(domain).arg(pickTitle(random));
                }
                const qint64 duration = pickDuration(random);
                const QDateTime startAt = moment;
                const QDateTime endAt = startAt.addSecs(duration);
                Activity activity(filter.projectId, filter.id, appName, bundleId,
                                  QStringLiteral("Item %1 - %2").arg(pickTitle(random)).arg(appName), url, domain,
                                  duration, startAt, endAt);
                activity.setId(randomUuid(random));
                activity.setCreatedAt(endAt);
                activity.setUpdatedAt(endAt);
                activityWriter.write(activity);

                const std::string filterKey = std::to_string(filterIndex);
                auto dated = [&](auto record) {
                    record->setUpdatedAt(endAt);
                    return record;
                };
                tags.add(filterKey, duration, [&] {
                    return dated(std::make_shared<TagUsage>(duration, filter.projectId, filter.id, startAt));
                });
                apps.add(filterKey + '|' + app.bundleId, duration, [&] {
                    return dated(std::make_shared<AppUsage>(duration, filter.id, appName, bundleId, startAt));
                });
                if (!url.isEmpty() && !domain.isEmpty()) {
                    webs.add(filterKey + '|' + domain.toStdString(), duration,
                             [&] { return dated(std::make_shared<WebUsage>(duration, filter.id, domain, startAt)); });
                }
                moment = endAt.addSecs(pickGap(random));
            }
            tags.flush(tagWriter);
            apps.flush(appWriter);
            webs.flush(webWriter);
        }
        transaction.commit();
        database.exec("PRAGMA journal_mode = WAL");

        summary.projects = projectWriter.written;
        summary.filters = filterWriter.written;
        summary.activities = activityWriter.written;
        summary.tagUsages = tagWriter.written;
        summary.appUsages = appWriter.written;
        summary.webUsages = webWriter.written;
    } catch (const std::exception& exception) {
        error = QString::fromUtf8(exception.what());
        return std::nullopt;
    }
    return summary;
}

} // namespace vemo::bench
