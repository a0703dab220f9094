#include "ModelTests.h"

#include "model/ApplicationSettings.h"
#include "model/ProjectTreeViewModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace vemo;

using TreeEdit = std::function<void(QList<ProjectTreeItem>&)>;

namespace {

FilterTreeItem filterItem(const QString& name)
{
    FilterTreeItem filter;
    filter.name = name;
    return filter;
}

ProjectTreeItem projectItem(const QString& name, bool isArchived, QList<FilterTreeItem> filters)
{
    ProjectTreeItem project;
    project.name = name;
    project.isArchived = isArchived;
    project.filters = std::move(filters);
    return project;
}

// Work (Mail, Code), Old archived (Legacy), Empty (no filters), Home (Read) whose own switch
// is off, which must not matter. Every filter starts switched on.
struct TreeFixture {
    TreeFixture()
    {
        QList<ProjectTreeItem> projects{
            projectItem(QStringLiteral("Work"), false, {filterItem(QStringLiteral("Mail")), filterItem(QStringLiteral("Code"))}),
            projectItem(QStringLiteral("Old"), true, {filterItem(QStringLiteral("Legacy"))}),
            projectItem(QStringLiteral("Empty"), false, {}),
            projectItem(QStringLiteral("Home"), false, {filterItem(QStringLiteral("Read"))}),
        };
        projects[3].isToggled = false;
        model.setProjects(projects);
        const QList<ProjectTreeItem>& stored = model.projects();
        ids = {{QStringLiteral("root"), model.root().id},
               {QStringLiteral("unknown"), QUuid::createUuid()},
               {QStringLiteral("Work"), stored[0].id},
               {QStringLiteral("Mail"), stored[0].filters[0].id},
               {QStringLiteral("Code"), stored[0].filters[1].id},
               {QStringLiteral("Old"), stored[1].id},
               {QStringLiteral("Legacy"), stored[1].filters[0].id},
               {QStringLiteral("Empty"), stored[2].id},
               {QStringLiteral("Home"), stored[3].id},
               {QStringLiteral("Read"), stored[3].filters[0].id}};
    }

    QList<QUuid> idsOf(const QStringList& names) const
    {
        QList<QUuid> result;
        for (const QString& name : names)
            result.append(ids.value(name));
        return result;
    }
    QStringList toggledFilters() const
    {
        QStringList names;
        for (const ProjectTreeItem& project : model.projects()) {
            for (const FilterTreeItem& filter : project.filters) {
                if (filter.isToggled)
                    names.append(filter.name);
            }
        }
        return names;
    }
    QStringList enabledFilters() const
    {
        QStringList names;
        for (const QUuid& id : model.enableFilters())
            names.append(model.tagNames().value(id, QStringLiteral("<missing>")));
        return names;
    }
    QStringList projectNames() const
    {
        QStringList names = model.projectNames().values();
        names.sort();
        return names;
    }

    ProjectTreeViewModel model;
    QHash<QString, QUuid> ids;
};

} // namespace

class ProjectTreeTests : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyWithOneRoot();
    void selectItems_data();
    void selectItems();
    void showingArchivedCountsFromTheNextChange();
    void inPlaceEditsRecomputeBeforeAnnouncing_data();
    void inPlaceEditsRecomputeBeforeAnnouncing();
    void savesTheProjectLevelOnly();
};

void ProjectTreeTests::startsEmptyWithOneRoot()
{
    ProjectTreeViewModel model;
    ProjectTreeViewModel other;
    QCOMPARE(model.roots().size(), 1);
    QCOMPARE(model.root().name, QStringLiteral("Root"));
    QCOMPARE(model.root().duration, 0);
    QVERIFY(!model.root().id.isNull());
    QVERIFY(model.root().id != other.root().id);
    QCOMPARE(model.durationTotal(), 0);
    QVERIFY(!model.isShowArchivedProject());
    QVERIFY(model.projects().isEmpty());
    QVERIFY(model.projectNames().isEmpty());
    QVERIFY(model.tagNames().isEmpty());
    QVERIFY(model.enableFilters().isEmpty());
}

void ProjectTreeTests::selectItems_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("isShowArchived");
    QTest::addColumn<QStringList>("toggled");
    QTest::addColumn<QStringList>("enabled");

    const QStringList all{"Mail", "Code", "Legacy", "Read"};
    const QStringList unarchived{"Mail", "Code", "Read"};
    QTest::newRow("empty list") << QStringList{} << false << QStringList{} << QStringList{};
    QTest::newRow("root") << QStringList{"root"} << false << all << unarchived;
    QTest::newRow("root, archived shown") << QStringList{"root"} << true << all << all;
    QTest::newRow("project and a filter of another")
        << QStringList{"Work", "Read"} << false << unarchived << unarchived;
    QTest::newRow("filter before project") << QStringList{"Read", "Work"} << false << unarchived << unarchived;
    QTest::newRow("archived project hidden") << QStringList{"Old"} << false << QStringList{"Legacy"} << QStringList{};
    QTest::newRow("archived project shown")
        << QStringList{"Old"} << true << QStringList{"Legacy"} << QStringList{"Legacy"};
    QTest::newRow("repeated filter") << QStringList{"Code", "Code"} << false << QStringList{"Code"}
                                     << QStringList{"Code"};
    QTest::newRow("repeated project") << QStringList{"Work", "Work", "Mail"} << false << QStringList{"Mail", "Code"}
                                      << QStringList{"Mail", "Code"};
    QTest::newRow("unknown id") << QStringList{"unknown"} << false << QStringList{} << QStringList{};
    QTest::newRow("unknown among known")
        << QStringList{"unknown", "Legacy", "Empty"} << true << QStringList{"Legacy"} << QStringList{"Legacy"};
    QTest::newRow("project without filters") << QStringList{"Empty"} << false << QStringList{} << QStringList{};
    QTest::newRow("project whose own switch is off")
        << QStringList{"Home"} << false << QStringList{"Read"} << QStringList{"Read"};
}

void ProjectTreeTests::selectItems()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, isShowArchived);
    QFETCH(QStringList, toggled);
    QFETCH(QStringList, enabled);
    TreeFixture fixture;
    fixture.model.setIsShowArchivedProject(isShowArchived);
    QSignalSpy projectsChanged(&fixture.model, &ProjectTreeViewModel::projectsChanged);

    fixture.model.selectItems(fixture.idsOf(selected));

    QCOMPARE(fixture.toggledFilters(), toggled);
    QCOMPARE(fixture.enabledFilters(), enabled);
    QCOMPARE(fixture.model.tagNames().size(), enabled.size());
    QCOMPARE(fixture.projectNames(), (QStringList{"Empty", "Home", "Old", "Work"}));
    QCOMPARE(projectsChanged.count(), 1);
    // Project rows keep their own switches.
    QVERIFY(fixture.model.projects()[0].isToggled);
    QVERIFY(!fixture.model.projects()[3].isToggled);
}

void ProjectTreeTests::showingArchivedCountsFromTheNextChange()
{
    TreeFixture fixture;
    QSignalSpy derived(&fixture.model, &ProjectTreeViewModel::derivedStateChanged);
    QSignalSpy flips(&fixture.model, &ProjectTreeViewModel::isShowArchivedProjectChanged);

    fixture.model.setIsShowArchivedProject(true);
    QCOMPARE(flips.count(), 1);
    QCOMPARE(derived.count(), 0);
    QCOMPARE(fixture.enabledFilters(), (QStringList{"Mail", "Code", "Read"}));

    // The rebuild that answers the flip may hand in an equal list; it must still recompute.
    fixture.model.setProjects(QList<ProjectTreeItem>(fixture.model.projects()));
    QCOMPARE(derived.count(), 1);
    QCOMPARE(fixture.enabledFilters(), (QStringList{"Mail", "Code", "Legacy", "Read"}));
    QCOMPARE(fixture.projectNames(), (QStringList{"Empty", "Home", "Old", "Work"}));

    fixture.model.setIsShowArchivedProject(true);
    QCOMPARE(flips.count(), 1);
}

void ProjectTreeTests::inPlaceEditsRecomputeBeforeAnnouncing_data()
{
    QTest::addColumn<TreeEdit>("edit");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("projectNames");

    const QStringList names{"Empty", "Home", "Old", "Work"};
    QTest::newRow("switch one filter off")
        << TreeEdit([](QList<ProjectTreeItem>& p) { p[0].filters[1].isToggled = false; })
        << QStringList{"Mail", "Read"} << names;
    QTest::newRow("rename a filter") << TreeEdit([](QList<ProjectTreeItem>& p) { p[0].filters[0].name = "Post"; })
                                     << QStringList{"Post", "Code", "Read"} << names;
    QTest::newRow("rename a project") << TreeEdit([](QList<ProjectTreeItem>& p) { p[3].name = "House"; })
                                      << QStringList{"Mail", "Code", "Read"}
                                      << QStringList{"Empty", "House", "Old", "Work"};
    QTest::newRow("move a filter to the front of another project")
        << TreeEdit([](QList<ProjectTreeItem>& p) { p[0].filters.prepend(p[3].filters.takeFirst()); })
        << QStringList{"Read", "Mail", "Code"} << names;
    QTest::newRow("move a filter into the archived project")
        << TreeEdit([](QList<ProjectTreeItem>& p) { p[1].filters.append(p[0].filters.takeFirst()); })
        << QStringList{"Code", "Read"} << names;
    QTest::newRow("reorder projects") << TreeEdit([](QList<ProjectTreeItem>& p) { p.move(3, 0); })
                                      << QStringList{"Read", "Mail", "Code"} << names;
    QTest::newRow("archive a project") << TreeEdit([](QList<ProjectTreeItem>& p) { p[0].isArchived = true; })
                                       << QStringList{"Read"} << names;
    QTest::newRow("unarchive a project") << TreeEdit([](QList<ProjectTreeItem>& p) { p[1].isArchived = false; })
                                         << QStringList{"Mail", "Code", "Legacy", "Read"} << names;
    QTest::newRow("remove a project") << TreeEdit([](QList<ProjectTreeItem>& p) { p.removeFirst(); })
                                      << QStringList{"Read"} << QStringList{"Empty", "Home", "Old"};
    QTest::newRow("append a project with a filter")
        << TreeEdit([](QList<ProjectTreeItem>& p) { p.append(projectItem("New", false, {filterItem("Fresh")})); })
        << QStringList{"Mail", "Code", "Read", "Fresh"} << QStringList{"Empty", "Home", "New", "Old", "Work"};
}

void ProjectTreeTests::inPlaceEditsRecomputeBeforeAnnouncing()
{
    QFETCH(TreeEdit, edit);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, projectNames);
    TreeFixture fixture;
    QStringList seenByListener;
    connect(&fixture.model, &ProjectTreeViewModel::projectsChanged, this,
            [&] { seenByListener.append(fixture.enabledFilters().join(u',')); });
    QSignalSpy derived(&fixture.model, &ProjectTreeViewModel::derivedStateChanged);

    fixture.model.modifyProjects(edit);

    QCOMPARE(fixture.enabledFilters(), enabled);
    QCOMPARE(fixture.model.tagNames().size(), enabled.size());
    QCOMPARE(fixture.projectNames(), projectNames);
    QCOMPARE(seenByListener, QStringList{enabled.join(u',')});
    QCOMPARE(derived.count(), 1);
}

void ProjectTreeTests::savesTheProjectLevelOnly()
{
    TreeFixture fixture;
    fixture.model.setIsShowArchivedProject(true);
    fixture.model.setDurationTotal(99);
    fixture.model.modifyProjects([](QList<ProjectTreeItem>& p) { p[0].duration = 42; });
    QTemporaryDir directory;
    QSettings store(directory.filePath(QStringLiteral("Vemo.conf")), QSettings::IniFormat);
    ApplicationSettings settings(&store);

    fixture.model.saveProjectTree(settings);
    const std::optional<QByteArray> saved = settings.savedProjectTree();
    QVERIFY(saved);
    QCOMPARE(*saved, encodeProjectTree(fixture.model.projects()).value());
    QCOMPARE(decodeProjectTree(*saved), std::optional(fixture.model.projects()));
    QVERIFY(!saved->contains(fixture.model.root().id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));

    // A tree that cannot be written leaves the saved one as it was.
    fixture.model.modifyProjects([](QList<ProjectTreeItem>& p) { p[0].name = QString(QChar(0xDC00)); });
    fixture.model.saveProjectTree(settings);
    QCOMPARE(settings.savedProjectTree(), saved);
}

int runProjectTreeTests(int argc, char** argv)
{
    ProjectTreeTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_projecttree.moc"
