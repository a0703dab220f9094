#include "shell/ProjectTreeLoading.h"

#include "platform/ApplicationIcon.h"

#include <QPainter>
#include <QSet>

namespace vemo {

namespace {

FilterTreeItem newFilterItem(const Filter& filter)
{
    FilterTreeItem item;
    item.id = filter.id();
    item.name = filter.tagName();
    item.duration = 0;
    item.isToggled = true;
    return item;
}

ProjectTreeItem newProjectItem(const Project& project)
{
    ProjectTreeItem item;
    item.id = project.id();
    item.name = project.projectName();
    item.duration = 0;
    item.isExpanded = true;
    item.isArchived = project.isArchived();
    item.isToggled = true;
    return item;
}

} // namespace

QList<ProjectTreeItem> reconcileProjectTree(const QList<ProjectTreeItem>& previous,
                                            const std::vector<ProjectPtr>& projects,
                                            const std::vector<FilterPtr>& filters)
{
    QHash<QUuid, const Project*> projectById;
    for (const auto& project : projects)
        projectById.insert(project->id(), project.get());
    QHash<QUuid, const Filter*> filterById;
    QHash<QUuid, QList<const Filter*>> filtersByProject;
    for (const auto& filter : filters) {
        filterById.insert(filter->id(), filter.get());
        filtersByProject[filter->projectId()].append(filter.get());
    }

    QList<ProjectTreeItem> result;
    QSet<QUuid> placedProjects;
    QSet<QUuid> placedFilters;

    const auto appendMissingFilters = [&](ProjectTreeItem& item) {
        for (const Filter* filter : filtersByProject.value(item.id)) {
            if (placedFilters.contains(filter->id()))
                continue;
            placedFilters.insert(filter->id());
            item.filters.append(newFilterItem(*filter));
        }
    };

    for (const ProjectTreeItem& old : previous) {
        const Project* project = projectById.value(old.id);
        if (!project || placedProjects.contains(old.id))
            continue;
        placedProjects.insert(old.id);
        ProjectTreeItem item = old;
        item.name = project->projectName();
        item.isArchived = project->isArchived();
        item.filters.clear();
        for (const FilterTreeItem& oldFilter : old.filters) {
            const Filter* filter = filterById.value(oldFilter.id);
            if (!filter || filter->projectId() != item.id || placedFilters.contains(oldFilter.id))
                continue;
            placedFilters.insert(oldFilter.id);
            FilterTreeItem filterItem = oldFilter;
            filterItem.name = filter->tagName();
            item.filters.append(filterItem);
        }
        result.append(item);
    }
    // Filters of kept projects that the previous tree lacked, or that moved to them.
    for (ProjectTreeItem& item : result)
        appendMissingFilters(item);
    for (const auto& project : projects) {
        if (placedProjects.contains(project->id()))
            continue;
        placedProjects.insert(project->id());
        ProjectTreeItem item = newProjectItem(*project);
        appendMissingFilters(item);
        result.append(item);
    }
    return result;
}

qint64 totalTreeDurations(QList<ProjectTreeItem>& projects, const std::vector<TagUsagePtr>& usages,
                          bool isShowArchivedProject)
{
    QHash<QUuid, qint64> byFilter;
    for (const auto& usage : usages)
        byFilter[usage->filterId()] += usage->duration();

    qint64 total = 0;
    for (ProjectTreeItem& project : projects) {
        qint64 sum = 0;
        for (FilterTreeItem& filter : project.filters) {
            filter.duration = byFilter.value(filter.id);
            sum += filter.duration;
        }
        project.duration = sum;
        if (isShowArchivedProject || !project.isArchived)
            total += sum;
    }
    return total;
}

QHash<QString, QImage> makeAppIcons(const QStringList& bundleIds,
                                    const std::function<QIcon(const QString&)>& applicationIcon)
{
    QHash<QString, QImage> icons;
    for (const QString& bundleId : bundleIds) {
        const QIcon icon = applicationIcon ? applicationIcon(bundleId) : QIcon();
        if (icon.isNull()) {
            icons.remove(bundleId);
            continue;
        }
        QImage image(15, 15, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole icon, scaled to fill the square.
        painter.drawPixmap(QRect(0, 0, 15, 15), icon.pixmap(QSize(kApplicationIconSize, kApplicationIconSize)));
        painter.end();
        icons.insert(bundleId, image);
    }
    return icons;
}

} // namespace vemo
