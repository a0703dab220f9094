#include "model/Records.h"

namespace vemo {

Project::Project(const QString& projectName, bool isArchived)
{
    setProjectName(projectName);
    setIsArchived(isArchived);
}

std::shared_ptr<Project> Project::makeNameChangeOnly(const QString& projectName, bool isNameChangeOnly)
{
    auto project = std::make_shared<Project>();
    project->setProjectName(projectName);
    project->setIsNameChangeOnly(isNameChangeOnly);
    return project;
}

Filter::Filter(const QUuid& projectId, const QString& tagName, const QString& appName, const QString& appBundleId,
               const QString& matchExpressionOfTitle, bool isTitleRegexOn, const QString& matchExpressionOfUrl,
               bool isUrlRegexOn, qint64 logicalOperator, qint64 rating, bool isPreprocessTitleOn,
               const QString& regexOfPreprocessTitle, bool isPreprocessUrlOn, const QString& regexOfPreprocessUrl)
{
    setProjectId(projectId);
    setTagName(tagName);
    setAppName(appName);
    setAppBundleId(appBundleId);
    setMatchExpressionOfTitle(matchExpressionOfTitle);
    setIsTitleRegexOn(isTitleRegexOn);
    setMatchExpressionOfUrl(matchExpressionOfUrl);
    setIsUrlRegexOn(isUrlRegexOn);
    setLogicalOperator(logicalOperator);
    setRating(rating);
    setIsPreprocessTitleOn(isPreprocessTitleOn);
    setRegexOfPreprocessTitle(regexOfPreprocessTitle);
    setIsPreprocessUrlOn(isPreprocessUrlOn);
    setRegexOfPreprocessUrl(regexOfPreprocessUrl);
}

Filter::Filter(const QUuid& projectId, const QString& tagName, const QString& appName, const QString& appBundleId,
               bool isNameChangeOnly)
{
    setProjectId(projectId);
    setTagName(tagName);
    setAppName(appName);
    setAppBundleId(appBundleId);
    setIsNameChangeOnly(isNameChangeOnly);
}

Activity::Activity(const QUuid& projectId, const QUuid& filterId, const QString& appName, const QString& appBundleId,
                   const QString& title, const QString& url, const QString& domainName, qint64 duration,
                   const QDateTime& startAt, const QDateTime& endAt)
{
    setProjectId(projectId);
    setFilterId(filterId);
    setAppName(appName);
    setAppBundleId(appBundleId);
    setTitle(title);
    setUrl(url);
    setDomainName(domainName);
    setDuration(duration);
    setStartAt(startAt);
    setEndAt(endAt);
}

TagUsage::TagUsage(qint64 duration, const QUuid& projectId, const QUuid& filterId, const QDateTime& createdAt)
{
    setDuration(duration);
    setProjectId(projectId);
    setFilterId(filterId);
    setCreatedAt(createdAt);
}

AppUsage::AppUsage(qint64 duration, const QUuid& filterId, const QString& appName, const QString& appBundleId,
                   const QDateTime& createdAt)
{
    setDuration(duration);
    setFilterId(filterId);
    setAppName(appName);
    setAppBundleId(appBundleId);
    setCreatedAt(createdAt);
}

WebUsage::WebUsage(qint64 duration, const QUuid& filterId, const QString& domainName, const QDateTime& createdAt)
{
    setDuration(duration);
    setFilterId(filterId);
    setDomainName(domainName);
    setCreatedAt(createdAt);
}

const std::vector<const RecordSchema*>& storeSchema()
{
    static const std::vector<const RecordSchema*> schema{&Project::staticSchema(),  &Filter::staticSchema(),
                                                         &Activity::staticSchema(), &TagUsage::staticSchema(),
                                                         &AppUsage::staticSchema(), &WebUsage::staticSchema()};
    return schema;
}

} // namespace vemo
