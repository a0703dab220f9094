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

#include "storage/DefaultRecords.h"
#include "storage/ProjectQueries.h"

#include <QTest>

namespace vemo::test {

TreeViewFixture::TreeViewFixture(const QList<TreeSpec>& spec)
    : ShellFixture(QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC), QStringLiteral("UTC"))
{
    ensureUnassignedProjectAndFilter(*context);
    for (const ProjectTreeItem& item : makeTree(spec)) {
        auto project = std::make_shared<Project>(item.name, item.isArchived);
        context->insert(project);
        for (const FilterTreeItem& filter : item.filters) {
            context->insert(std::make_shared<Filter>(project->id(), filter.name, QStringLiteral("App"),
                                                     QStringLiteral("app"), QString(), false, QString(), false, 0, 50,
                                                     false, QString(), false, QString()));
        }
    }
    context->save();
    state.setMinSelectedDate(QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::UTC));
    state.setMaxSelectedDate(QDateTime(QDate(2026, 12, 18), QTime(23, 59, 59), Qt::UTC));
    controller->loadProjectTree();
    view = std::make_unique<ProjectTreeView>(treeModel, state, *context, *settings);
    view->resize(300, 500);
    view->show();
    state.setSelectedItems({treeModel.root().id});
    QCoreApplication::processEvents();
}

QUuid TreeViewFixture::projectId(const QString& name) const
{
    for (const ProjectTreeItem& project : treeModel.projects()) {
        if (project.name == name)
            return project.id;
    }
    return {};
}

QUuid TreeViewFixture::filterId(const QString& name) const
{
    for (const ProjectTreeItem& project : treeModel.projects()) {
        for (const FilterTreeItem& filter : project.filters) {
            if (filter.name == name)
                return filter.id;
        }
    }
    return {};
}

QModelIndex TreeViewFixture::row(const QString& name) const
{
    if (name == QLatin1String("Projects"))
        return view->itemModel()->rootIndex();
    const QUuid id = projectId(name).isNull() ? filterId(name) : projectId(name);
    return view->indexOf(id);
}

void TreeViewFixture::addUsage(const QString& filterName, qint64 seconds)
{
    const QUuid filter = filterId(filterName);
    QUuid project;
    for (const ProjectTreeItem& item : treeModel.projects()) {
        for (const FilterTreeItem& candidate : item.filters) {
            if (candidate.id == filter)
                project = item.id;
        }
    }
    context->insert(std::make_shared<TagUsage>(seconds, project, filter, clock.now()));
    context->save();
}

void TreeViewFixture::click(const QString& name, Qt::KeyboardModifiers modifiers)
{
    const QRect rect = view->visualRect(row(name));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
}

} // namespace vemo::test

namespace vemo::test {

QString repeated(const QString& character, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += character;
    return text;
}

} // namespace vemo::test
