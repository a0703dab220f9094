#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vemo {

struct RootTreeItem {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Root");
    qint64 duration = 0;
    bool operator==(const RootTreeItem& other) const;
};

struct FilterTreeItem {
    QUuid id = QUuid::createUuid();
    QString name;
    qint64 duration = 0;
    bool isToggled = true;
    bool operator==(const FilterTreeItem& other) const;
};

struct ProjectTreeItem {
    QUuid id = QUuid::createUuid();
    QString name;
    qint64 duration = 0;
    bool isExpanded = true;
    bool isArchived = false;
    bool isToggled = true;
    QList<FilterTreeItem> filters;
    bool operator==(const ProjectTreeItem& other) const;
};

size_t qHash(const RootTreeItem& item, size_t seed = 0);
size_t qHash(const FilterTreeItem& item, size_t seed = 0);
size_t qHash(const ProjectTreeItem& item, size_t seed = 0);

// The saved project tree: a compact JSON array of project objects with keys in the order
// id, name, duration, isExpanded, isArchived, isToggled, filters (filters: id, name,
// duration, isToggled), UUIDs in upper case, durations as JSON integers. Nothing when a name
// is no well-formed Unicode text (an unpaired surrogate), which UTF-8 cannot carry.
std::optional<QByteArray> encodeProjectTree(const QList<ProjectTreeItem>& projects);
// Strict reading: any missing key or value of the wrong form rejects the whole tree. UUIDs
// may be in either case, keys may come in any order, and unknown keys are skipped.
std::optional<QList<ProjectTreeItem>> decodeProjectTree(const QByteArray& json);

} // namespace vemo
