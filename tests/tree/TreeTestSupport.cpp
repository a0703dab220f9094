#include "TreeTestSupport.h"

namespace vemo::test {

QList<ProjectTreeItem> makeTree(const QList<TreeSpec>& spec)
{
    QList<ProjectTreeItem> projects;
    for (const TreeSpec& entry : spec) {
        ProjectTreeItem project;
        project.isArchived = entry.project.endsWith(QLatin1Char('*'));
        project.name = project.isArchived ? entry.project.chopped(1) : entry.project;
        for (const QString& name : entry.filters) {
            FilterTreeItem filter;
            filter.name = name;
            project.filters.append(filter);
        }
        projects.append(project);
    }
    return projects;
}

QStringList projectNames(const ProjectTreeViewModel& model)
{
    QStringList names;
    for (const ProjectTreeItem& project : model.projects())
        names.append(project.name);
    return names;
}

QStringList filterNames(const ProjectTreeViewModel& model, int projectRow)
{
    QStringList names;
    for (const FilterTreeItem& filter : model.projects()[projectRow].filters)
        names.append(filter.name);
    return names;
}

} // namespace vemo::test
