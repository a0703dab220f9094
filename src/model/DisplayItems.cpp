#include "model/DisplayItems.h"

#include "model/CanonicalText.h"

namespace vemo {

bool ActivityItem::operator==(const ActivityItem& other) const
{
    return id == other.id && sourceIDs == other.sourceIDs && duration == other.duration
           && canonicallyEqual(projectName, other.projectName) && canonicallyEqual(tagName, other.tagName)
           && canonicallyEqual(appName, other.appName) && canonicallyEqual(appBundleId, other.appBundleId)
           && startAt == other.startAt && endAt == other.endAt && canonicallyEqual(title, other.title)
           && canonicallyEqual(url, other.url);
}

bool ActivityKey::operator==(const ActivityKey& other) const
{
    return canonicallyEqual(title, other.title) && canonicallyEqual(url, other.url);
}

size_t qHash(const ActivityKey& key, size_t seed) { return canonicalHash(key.url, canonicalHash(key.title, seed)); }

bool TagDisplayItem::operator==(const TagDisplayItem& other) const
{
    return id == other.id && duration == other.duration && canonicallyEqual(projectName, other.projectName)
           && canonicallyEqual(tagName, other.tagName) && filterId == other.filterId;
}

bool ProjectDisplayItem::operator==(const ProjectDisplayItem& other) const
{
    return id == other.id && duration == other.duration && canonicallyEqual(projectName, other.projectName)
           && projectId == other.projectId;
}

bool AppDisplayItem::operator==(const AppDisplayItem& other) const
{
    return id == other.id && duration == other.duration && canonicallyEqual(appName, other.appName)
           && canonicallyEqual(appBundleId, other.appBundleId) && filterId == other.filterId;
}

bool WebDisplayItem::operator==(const WebDisplayItem& other) const
{
    return id == other.id && canonicallyEqual(domainName, other.domainName) && duration == other.duration;
}

} // namespace vemo
