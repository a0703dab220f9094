#pragma once

#include "model/Record.h"

namespace vemo {

// Field lists in declaration order; the store keeps one column per field in this order.

#define VEMO_PROJECT_FIELDS(X)                     \
    X(id, Id, Uuid)                                \
    X(projectName, ProjectName, Text)              \
    X(isArchived, IsArchived, Boolean)             \
    X(isNameChangeOnly, IsNameChangeOnly, Boolean) \
    X(isDeleted, IsDeleted, Boolean)               \
    X(createdAt, CreatedAt, Instant)               \
    X(updatedAt, UpdatedAt, Instant)               \
    X(extraColumn1, ExtraColumn1, OptionalText)    \
    X(extraColumn2, ExtraColumn2, OptionalText)    \
    X(extraColumn3, ExtraColumn3, OptionalText)    \
    X(extraColumn4, ExtraColumn4, OptionalText)    \
    X(extraColumn5, ExtraColumn5, OptionalText)

#define VEMO_FILTER_FIELDS(X)                               \
    X(id, Id, Uuid)                                         \
    X(projectId, ProjectId, Uuid)                           \
    X(tagName, TagName, Text)                               \
    X(appName, AppName, Text)                               \
    X(appBundleId, AppBundleId, Text)                       \
    X(matchExpressionOfTitle, MatchExpressionOfTitle, Text) \
    X(isTitleRegexOn, IsTitleRegexOn, Boolean)              \
    X(matchExpressionOfUrl, MatchExpressionOfUrl, Text)     \
    X(isUrlRegexOn, IsUrlRegexOn, Boolean)                  \
    X(logicalOperator, LogicalOperator, Integer)            \
    X(rating, Rating, Integer)                              \
    X(isPreprocessTitleOn, IsPreprocessTitleOn, Boolean)    \
    X(regexOfPreprocessTitle, RegexOfPreprocessTitle, Text) \
    X(isPreprocessUrlOn, IsPreprocessUrlOn, Boolean)        \
    X(regexOfPreprocessUrl, RegexOfPreprocessUrl, Text)     \
    X(isNameChangeOnly, IsNameChangeOnly, Boolean)          \
    X(createdAt, CreatedAt, Instant)                        \
    X(updatedAt, UpdatedAt, Instant)                        \
    X(isDeleted, IsDeleted, Boolean)                        \
    X(extraColumn1, ExtraColumn1, OptionalText)             \
    X(extraColumn2, ExtraColumn2, OptionalText)             \
    X(extraColumn3, ExtraColumn3, OptionalText)             \
    X(extraColumn4, ExtraColumn4, OptionalText)             \
    X(extraColumn5, ExtraColumn5, OptionalText)

#define VEMO_ACTIVITY_FIELDS(X)                 \
    X(id, Id, Uuid)                             \
    X(projectId, ProjectId, Uuid)               \
    X(filterId, FilterId, Uuid)                 \
    X(appName, AppName, Text)                   \
    X(appBundleId, AppBundleId, Text)           \
    X(title, Title, Text)                       \
    X(url, Url, Text)                           \
    X(domainName, DomainName, Text)             \
    X(duration, Duration, Integer)              \
    X(startAt, StartAt, Instant)                \
    X(endAt, EndAt, Instant)                    \
    X(createdAt, CreatedAt, Instant)            \
    X(updatedAt, UpdatedAt, Instant)            \
    X(isDeleted, IsDeleted, Boolean)            \
    X(extraColumn1, ExtraColumn1, OptionalText) \
    X(extraColumn2, ExtraColumn2, OptionalText) \
    X(extraColumn3, ExtraColumn3, OptionalText) \
    X(extraColumn4, ExtraColumn4, OptionalText) \
    X(extraColumn5, ExtraColumn5, OptionalText)

#define VEMO_TAGUSAGE_FIELDS(X)                 \
    X(id, Id, Uuid)                             \
    X(duration, Duration, Integer)              \
    X(projectId, ProjectId, Uuid)               \
    X(filterId, FilterId, Uuid)                 \
    X(createdAt, CreatedAt, Instant)            \
    X(updatedAt, UpdatedAt, Instant)            \
    X(isDeleted, IsDeleted, Boolean)            \
    X(extraColumn1, ExtraColumn1, OptionalText) \
    X(extraColumn2, ExtraColumn2, OptionalText) \
    X(extraColumn3, ExtraColumn3, OptionalText) \
    X(extraColumn4, ExtraColumn4, OptionalText) \
    X(extraColumn5, ExtraColumn5, OptionalText)

#define VEMO_APPUSAGE_FIELDS(X)                 \
    X(id, Id, Uuid)                             \
    X(duration, Duration, Integer)              \
    X(filterId, FilterId, Uuid)                 \
    X(appName, AppName, Text)                   \
    X(appBundleId, AppBundleId, Text)           \
    X(createdAt, CreatedAt, Instant)            \
    X(updatedAt, UpdatedAt, Instant)            \
    X(isDeleted, IsDeleted, Boolean)            \
    X(extraColumn1, ExtraColumn1, OptionalText) \
    X(extraColumn2, ExtraColumn2, OptionalText) \
    X(extraColumn3, ExtraColumn3, OptionalText) \
    X(extraColumn4, ExtraColumn4, OptionalText) \
    X(extraColumn5, ExtraColumn5, OptionalText)

#define VEMO_WEBUSAGE_FIELDS(X)                 \
    X(id, Id, Uuid)                             \
    X(duration, Duration, Integer)              \
    X(filterId, FilterId, Uuid)                 \
    X(domainName, DomainName, Text)             \
    X(createdAt, CreatedAt, Instant)            \
    X(updatedAt, UpdatedAt, Instant)            \
    X(isDeleted, IsDeleted, Boolean)            \
    X(extraColumn1, ExtraColumn1, OptionalText) \
    X(extraColumn2, ExtraColumn2, OptionalText) \
    X(extraColumn3, ExtraColumn3, OptionalText) \
    X(extraColumn4, ExtraColumn4, OptionalText) \
    X(extraColumn5, ExtraColumn5, OptionalText)

class Project final : public Record {
    VEMO_RECORD_KIND(Project, VEMO_PROJECT_FIELDS)

    Project() = default;
    Project(const QString& projectName, bool isArchived);
    // The built-in "Others" project is made with isNameChangeOnly true.
    static std::shared_ptr<Project> makeNameChangeOnly(const QString& projectName, bool isNameChangeOnly);
};

class Filter final : public Record {
    VEMO_RECORD_KIND(Filter, VEMO_FILTER_FIELDS)

    Filter() = default;
    Filter(const QUuid& projectId, const QString& tagName, const QString& appName, const QString& appBundleId,
           const QString& matchExpressionOfTitle, bool isTitleRegexOn, const QString& matchExpressionOfUrl,
           bool isUrlRegexOn, qint64 logicalOperator, qint64 rating, bool isPreprocessTitleOn,
           const QString& regexOfPreprocessTitle, bool isPreprocessUrlOn, const QString& regexOfPreprocessUrl);
    Filter(const QUuid& projectId, const QString& tagName, const QString& appName, const QString& appBundleId,
           bool isNameChangeOnly);
};

class Activity final : public Record {
    VEMO_RECORD_KIND(Activity, VEMO_ACTIVITY_FIELDS)

    Activity() = default;
    Activity(const QUuid& projectId, const QUuid& filterId, const QString& appName, const QString& appBundleId,
             const QString& title, const QString& url, const QString& domainName, qint64 duration,
             const QDateTime& startAt, const QDateTime& endAt);
};

class TagUsage final : public Record {
    VEMO_RECORD_KIND(TagUsage, VEMO_TAGUSAGE_FIELDS)

    TagUsage() = default;
    TagUsage(qint64 duration, const QUuid& projectId, const QUuid& filterId, const QDateTime& createdAt);
};

class AppUsage final : public Record {
    VEMO_RECORD_KIND(AppUsage, VEMO_APPUSAGE_FIELDS)

    AppUsage() = default;
    AppUsage(qint64 duration, const QUuid& filterId, const QString& appName, const QString& appBundleId,
             const QDateTime& createdAt);
};

class WebUsage final : public Record {
    VEMO_RECORD_KIND(WebUsage, VEMO_WEBUSAGE_FIELDS)

    WebUsage() = default;
    WebUsage(qint64 duration, const QUuid& filterId, const QString& domainName, const QDateTime& createdAt);
};

using ProjectPtr = std::shared_ptr<Project>;
using FilterPtr = std::shared_ptr<Filter>;
using ActivityPtr = std::shared_ptr<Activity>;
using TagUsagePtr = std::shared_ptr<TagUsage>;
using AppUsagePtr = std::shared_ptr<AppUsage>;
using WebUsagePtr = std::shared_ptr<WebUsage>;

// The schema of the store, in its order: Project, Filter, Activity, TagUsage, AppUsage, WebUsage.
const std::vector<const RecordSchema*>& storeSchema();
inline constexpr const char* kSchemaVersion = "1.0.0";

} // namespace vemo
