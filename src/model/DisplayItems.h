#pragma once

#include "model/TreeItems.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace vemo {

// One row of the activity list.
struct ActivityItem {
    QUuid id = QUuid::createUuid();
    QList<QUuid> sourceIDs;
    qint64 duration = 0;
    QString projectName;
    QString tagName;
    QString appName;
    QString appBundleId;
    QDateTime startAt;
    QDateTime endAt;
    QString title;
    QString url;
    bool operator==(const ActivityItem& other) const;
};

// The key under which the activity list merges rows with equal title and URL.
struct ActivityKey {
    QString title;
    QString url;
    bool operator==(const ActivityKey& other) const;
};
size_t qHash(const ActivityKey& key, size_t seed = 0);

// One bar of the bar charts.
struct BarChartData {
    QUuid id = QUuid::createUuid();
    QString name;
    double value = 0;
    qint64 annotation = 0;
    QString projectName;
};

struct TagDisplayItem {
    QUuid id = QUuid::createUuid();
    qint64 duration = 0;
    QString projectName;
    QString tagName;
    QUuid filterId;
    bool operator==(const TagDisplayItem& other) const;
};

struct ProjectDisplayItem {
    QUuid id = QUuid::createUuid();
    qint64 duration = 0;
    QString projectName;
    QUuid projectId;
    bool operator==(const ProjectDisplayItem& other) const;
};

struct AppDisplayItem {
    QUuid id = QUuid::createUuid();
    qint64 duration = 0;
    QString appName;
    QString appBundleId;
    QUuid filterId;
    bool operator==(const AppDisplayItem& other) const;
};

struct WebDisplayItem {
    QUuid id = QUuid::createUuid();
    QString domainName;
    qint64 duration = 0;
    bool operator==(const WebDisplayItem& other) const;
};

} // namespace vemo
