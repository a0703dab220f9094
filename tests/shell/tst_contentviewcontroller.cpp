#include "RecordingOpener.h"

#include "model/ProjectTreeViewModel.h"
#include "model/Records.h"
#include "model/SharedState.h"
#include "platform/UrlOpener.h"
#include "shell/ContentViewController.h"
#include "widgets/ContentViewState.h"
#include "widgets/MenuItems.h"
#include "shell/ProjectTreeLoading.h"
#include "storage/ProjectQueries.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace vemo;

namespace {

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

QIcon solidIcon(QColor color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return QIcon(pixmap);
}

QStringList names(const QList<ProjectTreeItem>& projects)
{
    QStringList result;
    for (const auto& project : projects) {
        QStringList filters;
        for (const auto& filter : project.filters)
            filters << filter.name;
        result << project.name + QStringLiteral("(") + filters.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    return result;
}

// One main window's state, tree and controller over a fresh store, with a fake desktop.
struct Window {
    test::StoreFixture store;
    ContentViewState state;
    ProjectTreeViewModel treeModel;
    Productivity productivity;
    int ticks = 0;
    QStringList installed{QStringLiteral("org.example.Editor"), QStringLiteral("org.example.NoIcon"),
                          QStringLiteral("org.example.Editor")};
    // What the store and tree held when the installed applications were scanned.
    int projectsAtScan = -1;
    int treeItemsAtScan = -1;
    std::unique_ptr<ContentViewController> controller;

    Window() { make(); }

    void make()
    {
        ContentViewController::Services services;
        services.captureTick = [this](ModelContext& context) {
            QCOMPARE(&context, store.context.get());
            ++ticks;
        };
        services.listInstalledAppBundleIds = [this] {
            projectsAtScan = int(fetchProjects(*store.context).size());
            treeItemsAtScan = int(treeModel.projects().size());
            return installed;
        };
        services.applicationIcon = [](const QString& bundleId) {
            return bundleId == QLatin1String("org.example.Editor") ? solidIcon(Qt::red) : QIcon();
        };
        controller = std::make_unique<ContentViewController>(state, treeModel, *store.context, productivity,
                                                             *store.settings, std::move(services));
    }

    ProjectPtr addProject(const QString& name, bool isArchived = false)
    {
        auto project = std::make_shared<Project>(name, isArchived);
        store.context->insert(project);
        return project;
    }
    FilterPtr addFilter(const ProjectPtr& project, const QString& tagName)
    {
        auto filter = std::make_shared<Filter>(project->id(), tagName, QStringLiteral("app"), QStringLiteral("app"),
                                               false);
        store.context->insert(filter);
        return filter;
    }
    void addUsage(const FilterPtr& filter, qint64 seconds, const QDateTime& day)
    {
        store.context->insert(std::make_shared<TagUsage>(seconds, filter->projectId(), filter->id(), day));
    }
    // Lets the queued reactions (the live filters' comparison) run.
    static void settle() { QCoreApplication::processEvents(); }
};

} // namespace

class TestContentViewController : public QObject {
    Q_OBJECT

private slots:
    void handleAppearOnEmptyStore();
    void handleAppearSwitchesEveryFilterOnAndRestoresSwitches();
    void builtInRecordsFoundByFlag_data();
    void builtInRecordsFoundByFlag();
    void reactions_data();
    void reactions();
    void selectMenuFollowsTheSectionRow();
    void captureInterval_data();
    void captureInterval();
    void pauseAndResumeWithChangedInterval();
    void productivityTick();
    void productivityAtFirstAppearance();
    void savedTreeReconciledAndRebuilt();
    void unusableSavedTreeRebuilds_data();
    void unusableSavedTreeRebuilds();
    void totalsWithArchivedProjects_data();
    void totalsWithArchivedProjects();
    void appIcons();
    void gettingStartedOpensTheShippedPage();
};

void TestContentViewController::handleAppearOnEmptyStore()
{
    Window window;
    window.store.clock.set(utc(2026, 12, 18, 10, 30));
    window.controller->handleAppear();
    Window::settle();

    // The built-in records, once.
    const auto projects = fetchProjects(*window.store.context);
    const auto filters = fetchFilters(*window.store.context);
    QCOMPARE(projects.size(), size_t(1));
    QCOMPARE(filters.size(), size_t(1));
    QCOMPARE(projects[0]->projectName(), QStringLiteral("Others"));
    QVERIFY(projects[0]->isNameChangeOnly());
    QVERIFY(!projects[0]->isArchived());
    QCOMPARE(filters[0]->projectId(), projects[0]->id());
    QCOMPARE(filters[0]->tagName(), QStringLiteral("Unassigned"));
    QCOMPARE(filters[0]->appName(), QStringLiteral("various apps"));
    QCOMPARE(filters[0]->appBundleId(), QString());
    QVERIFY(filters[0]->isNameChangeOnly());

    // The range is today, the tree holds the built-in records, the root is selected and every
    // filter counts.
    QCOMPARE(window.state.minSelectedDate(), utc(2026, 12, 18));
    QCOMPARE(window.state.maxSelectedDate(), utc(2026, 12, 18, 23, 59, 59, 999));
    QCOMPARE(window.state.formatDate(window.state.minSelectedDate()), QStringLiteral("2026-12-18"));
    QCOMPARE(names(window.treeModel.projects()), QStringList{QStringLiteral("Others(Unassigned)")});
    QCOMPARE(window.state.selectedItems(), QSet<QUuid>{window.treeModel.root().id});
    QCOMPARE(window.treeModel.enableFilters(), QList<QUuid>{filters[0]->id()});
    QCOMPARE(window.state.singleSelection(), menuItems().front().id);
    QCOMPARE(window.state.menuSelection(), MenuType::projects);

    // The installed applications were scanned after the tree was loaded.
    QCOMPARE(window.projectsAtScan, 1);
    QCOMPARE(window.treeItemsAtScan, 1);
    QCOMPARE(installedAppBundleIds(), window.installed);

    // Both timers run; nothing has ticked yet.
    QVERIFY(window.controller->captureTimer());
    QVERIFY(window.controller->captureTimer()->isActive());
    QCOMPARE(window.controller->captureTimer()->interval(), 1000);
    QVERIFY(window.state.isCapturing());
    QVERIFY(window.controller->productivityTimer());
    QCOMPARE(window.controller->productivityTimer()->interval(), 300 * 1000);
    // Computed at once: nothing recorded today.
    QCOMPARE(window.productivity.value(), 0);
    QCOMPARE(window.ticks, 0);

    // A second appearance makes no further record and no second timer.
    const QTimer* captureTimer = window.controller->captureTimer();
    const QTimer* productivityTimer = window.controller->productivityTimer();
    window.controller->handleAppear();
    Window::settle();
    QCOMPARE(fetchProjects(*window.store.context).size(), size_t(1));
    QCOMPARE(fetchFilters(*window.store.context).size(), size_t(1));
    QCOMPARE(window.controller->captureTimer(), captureTimer);
    QCOMPARE(window.controller->productivityTimer(), productivityTimer);
}

void TestContentViewController::handleAppearSwitchesEveryFilterOnAndRestoresSwitches()
{
    Window window;
    const auto work = window.addProject(QStringLiteral("Work"));
    const auto mail = window.addFilter(work, QStringLiteral("Mail"));
    const auto code = window.addFilter(work, QStringLiteral("Code"));
    QList<ProjectTreeItem> saved = reconcileProjectTree({}, {work}, {mail, code});
    saved[0].filters[0].isToggled = false;
    saved[0].filters[1].isToggled = false;
    window.store.settings->setSavedProjectTree(*encodeProjectTree(saved));
    window.store.settings->setIsDetailUnified(true);
    window.store.context->save();
    Window::settle();

    window.controller->handleAppear();
    Window::settle();
    QVERIFY(window.treeModel.enableFilters().contains(mail->id()));
    QVERIFY(window.treeModel.enableFilters().contains(code->id()));
    QCOMPARE(window.treeModel.enableFilters().size(), 3); // and the built-in filter
    QVERIFY(window.state.isDetailUnified());
    QVERIFY(!window.state.isCompactColumns());
    QVERIFY(!window.state.isShowPieChart());
    QVERIFY(!window.state.isShowTimeEntries());
}

void TestContentViewController::builtInRecordsFoundByFlag_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("builtInProjects");
    QTest::addColumn<int>("builtInFilters");
    QTest::addColumn<QString>("builtInProjectName");

    QTest::newRow("renamed built-in records") << "renamed" << 1 << 1 << "Misc";
    QTest::newRow("an ordinary project named Others") << "ordinary" << 1 << 1 << "Others";
    QTest::newRow("built-in filter deleted") << "filter deleted" << 1 << 1 << "Others";
    QTest::newRow("built-in project deleted") << "project deleted" << 1 << 2 << "Others";
    QTest::newRow("built-in filter under another project") << "filter elsewhere" << 1 << 2 << "Others";
}

void TestContentViewController::builtInRecordsFoundByFlag()
{
    QFETCH(QString, existing);
    QFETCH(int, builtInProjects);
    QFETCH(int, builtInFilters);
    QFETCH(QString, builtInProjectName);

    Window window;
    auto& context = *window.store.context;
    if (existing == QLatin1String("ordinary")) {
        window.addFilter(window.addProject(QStringLiteral("Others")), QStringLiteral("Unassigned"));
    } else {
        const auto project =
            Project::makeNameChangeOnly(existing == QLatin1String("renamed") ? QStringLiteral("Misc") : QStringLiteral("Others"), true);
        context.insert(project);
        const QUuid filterProject = existing == QLatin1String("filter elsewhere")
                                        ? window.addProject(QStringLiteral("Elsewhere"))->id()
                                        : project->id();
        auto filter = std::make_shared<Filter>(filterProject, QStringLiteral("Renamed tag"), QStringLiteral("various apps"),
                                               QString(), true);
        context.insert(filter);
        if (existing == QLatin1String("filter deleted"))
            filter->setIsDeleted(true);
        if (existing == QLatin1String("project deleted"))
            project->setIsDeleted(true);
    }

    window.controller->ensureUnassignedProjectAndFilter();
    window.controller->ensureUnassignedProjectAndFilter();

    QList<ProjectPtr> flagged;
    for (const auto& project : fetchProjects(context))
        if (project->isNameChangeOnly())
            flagged << project;
    QCOMPARE(flagged.size(), builtInProjects);
    QCOMPARE(flagged[0]->projectName(), builtInProjectName);
    int filters = 0;
    bool underBuiltIn = false;
    for (const auto& filter : fetchFilters(context)) {
        if (filter->isNameChangeOnly()) {
            ++filters;
            underBuiltIn = underBuiltIn || filter->projectId() == flagged[0]->id();
        }
    }
    QCOMPARE(filters, builtInFilters);
    QVERIFY(underBuiltIn);
}

void TestContentViewController::reactions_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("retotals");
    QTest::addColumn<bool>("clearsSelections");
    QTest::addColumn<bool>("rebuilds");

    QTest::newRow("forceUpdate") << "forceUpdate" << true << false << false;
    QTest::newRow("minSelectedDate") << "minSelectedDate" << true << true << false;
    QTest::newRow("maxSelectedDate") << "maxSelectedDate" << true << true << false;
    QTest::newRow("menuSelection") << "menuSelection" << false << true << false;
    QTest::newRow("show archived projects") << "isShowArchivedProject" << true << false << true;
    QTest::newRow("filter inserted") << "insertFilter" << true << false << true;
    QTest::newRow("filter deleted") << "deleteFilter" << true << false << true;
    QTest::newRow("filter renamed") << "renameFilter" << false << false << false;
    QTest::newRow("project inserted") << "insertProject" << false << false << false;
    QTest::newRow("search text") << "searchText" << false << false << false;
}

void TestContentViewController::reactions()
{
    QFETCH(QString, change);
    QFETCH(bool, retotals);
    QFETCH(bool, clearsSelections);
    QFETCH(bool, rebuilds);

    Window window;
    const auto work = window.addProject(QStringLiteral("Work"));
    const auto mail = window.addFilter(work, QStringLiteral("Mail"));
    const auto spare = window.addFilter(work, QStringLiteral("Spare"));
    window.controller->handleAppear();
    Window::settle();
    const QDateTime today = window.state.minSelectedDate();

    // Unnoticed changes that only a re-total or a rebuild brings into the tree.
    window.addUsage(mail, 120, today.addSecs(3600));
    work->setProjectName(QStringLiteral("Work renamed"));
    window.state.setProjectSelections({work->id()});
    window.state.setFilterSelections({mail->id()});
    window.state.setApplicationSelections({QStringLiteral("app")});
    window.state.setWebsiteSelections({QStringLiteral("example.org")});
    Window::settle();
    QCOMPARE(window.treeModel.durationTotal(), qint64(0));

    if (change == QLatin1String("forceUpdate"))
        window.state.toggleForceUpdate();
    else if (change == QLatin1String("minSelectedDate"))
        window.state.setMinSelectedDate(today.addDays(-1));
    else if (change == QLatin1String("maxSelectedDate"))
        window.state.setMaxSelectedDate(today.addDays(1));
    else if (change == QLatin1String("menuSelection"))
        window.state.setMenuSelection(MenuType::tags);
    else if (change == QLatin1String("isShowArchivedProject"))
        window.treeModel.setIsShowArchivedProject(true);
    else if (change == QLatin1String("insertFilter"))
        window.addFilter(work, QStringLiteral("New"));
    else if (change == QLatin1String("deleteFilter"))
        spare->setIsDeleted(true);
    else if (change == QLatin1String("renameFilter"))
        spare->setTagName(QStringLiteral("Spare renamed"));
    else if (change == QLatin1String("insertProject"))
        window.addProject(QStringLiteral("Later"));
    else if (change == QLatin1String("searchText"))
        window.state.setSearchText(QStringLiteral("mail"));
    Window::settle();

    QCOMPARE(window.treeModel.durationTotal(), retotals ? qint64(120) : qint64(0));
    QCOMPARE(window.state.projectSelections().isEmpty(), clearsSelections);
    QCOMPARE(window.state.filterSelections().isEmpty(), clearsSelections);
    QCOMPARE(window.state.applicationSelections().isEmpty(), clearsSelections);
    QCOMPARE(window.state.websiteSelections().isEmpty(), clearsSelections);
    const auto& tree = window.treeModel.projects();
    const auto item = std::find_if(tree.begin(), tree.end(), [&](const auto& p) { return p.id == work->id(); });
    QVERIFY(item != tree.end());
    QCOMPARE(item->name, rebuilds ? QStringLiteral("Work renamed") : QStringLiteral("Work"));
}

void TestContentViewController::selectMenuFollowsTheSectionRow()
{
    Window window;
    window.controller->handleAppear();
    for (const MenuItem& item : menuItems()) {
        window.state.setSingleSelection(item.id);
        QCOMPARE(window.state.menuSelection(), item.type);
    }
    window.state.setSingleSelection(QUuid());
    QCOMPARE(window.state.menuSelection(), MenuType::stats);
    window.state.setSingleSelection(QUuid::createUuid());
    QCOMPARE(window.state.menuSelection(), MenuType::stats);
}

void TestContentViewController::captureInterval_data()
{
    QTest::addColumn<QString>("stored"); // empty: the key is absent
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("absent") << "" << 1000;
    QTest::newRow("five seconds") << "5" << 5000;
    QTest::newRow("a fraction above one") << "2.5" << 2500;
    // Written by other means than the settings window, which would store at least 1.
    QTest::newRow("below one") << "0.5" << 1000;
    QTest::newRow("zero") << "0" << 1000;
    QTest::newRow("negative") << "-3" << 1000;
    QTest::newRow("far below a millisecond") << "1e-300" << 1000;
    QTest::newRow("not a number") << "nan" << 1000;
    QTest::newRow("infinite") << "inf" << 1000;
    QTest::newRow("beyond the timer's range") << "1e12" << std::numeric_limits<int>::max();
}

void TestContentViewController::captureInterval()
{
    QFETCH(QString, stored);
    QFETCH(int, milliseconds);
    Window window;
    if (!stored.isEmpty())
        window.store.settingsStore->setValue(QStringLiteral("timerInterval"), stored);
    window.controller->startCaptureTimer();
    QCOMPARE(window.controller->captureTimer()->interval(), milliseconds);
}

void TestContentViewController::pauseAndResumeWithChangedInterval()
{
    Window window;
    // Written by other means than the settings window, which would store at least 1.
    window.store.settingsStore->setValue(QStringLiteral("timerInterval"), QStringLiteral("-2"));
    window.controller->handleAppear();
    QCOMPARE(window.controller->captureTimer()->interval(), 1000);

    window.store.settings->setTimerInterval(5);
    window.controller->toggleCapture();
    QVERIFY(!window.controller->captureTimer());
    QVERIFY(!window.state.isCapturing());
    window.controller->toggleCapture();
    QCOMPARE(window.controller->captureTimer()->interval(), 5000);
    QVERIFY(window.state.isCapturing());

    // A changed setting waits for the next start.
    window.store.settings->setTimerInterval(2);
    const QTimer* running = window.controller->captureTimer();
    window.controller->startCaptureTimer();
    window.controller->handleAppear();
    QCOMPARE(window.controller->captureTimer(), running);
    QCOMPARE(running->interval(), 5000);

    window.controller->captureTimerFired();
    QCOMPARE(window.ticks, 1);
    window.controller->stopCaptureTimer();
    window.controller->stopCaptureTimer();
    QVERIFY(!window.controller->captureTimer());
    window.controller->startCaptureTimer();
    QCOMPARE(window.controller->captureTimer()->interval(), 2000);
}

void TestContentViewController::productivityTick()
{
    Window window;
    window.controller->handleAppear();
    Window::settle();
    const auto project = window.addProject(QStringLiteral("Work"));
    auto focused = std::make_shared<Filter>(project->id(), QStringLiteral("Focus"), QStringLiteral("app"),
                                            QStringLiteral("app"), false);
    focused->setRating(100);
    window.store.context->insert(focused);
    window.addUsage(focused, 60, window.store.clock.now());
    // The value follows the records at the next tick only.
    QCOMPARE(window.productivity.value(), 0);
    window.controller->updateProductivity();
    QCOMPARE(window.productivity.value(), 100);
    const auto unrated = window.addFilter(project, QStringLiteral("Idle"));
    window.addUsage(unrated, 60, window.store.clock.now());
    window.controller->updateProductivity();
    QCOMPARE(window.productivity.value(), 50);
}

// The value is today's as soon as the window is first shown, not the placeholder until the
// first 300-second tick; a later appearance leaves the computing to the timer.
void TestContentViewController::productivityAtFirstAppearance()
{
    Window window;
    const auto project = window.addProject(QStringLiteral("Work"));
    auto focused = std::make_shared<Filter>(project->id(), QStringLiteral("Focus"), QStringLiteral("app"),
                                            QStringLiteral("app"), false);
    focused->setRating(100);
    window.store.context->insert(focused);
    window.addUsage(focused, 60, window.store.clock.now());
    window.addUsage(window.addFilter(project, QStringLiteral("Idle")), 180, window.store.clock.now());
    QCOMPARE(window.productivity.value(), 100);
    window.controller->handleAppear();
    QCOMPARE(window.productivity.value(), 25);

    window.addUsage(focused, 240, window.store.clock.now());
    window.controller->handleAppear();
    QCOMPARE(window.productivity.value(), 25);
}

void TestContentViewController::savedTreeReconciledAndRebuilt()
{
    Window window;
    auto& context = *window.store.context;
    window.controller->ensureUnassignedProjectAndFilter();
    const auto a = window.addProject(QStringLiteral("A"));
    const auto a1 = window.addFilter(a, QStringLiteral("a1"));
    const auto a2 = window.addFilter(a, QStringLiteral("a2"));
    const auto b = window.addProject(QStringLiteral("B"));
    const auto b1 = window.addFilter(b, QStringLiteral("b1"));
    const auto gone = window.addProject(QStringLiteral("Gone"));
    const auto goneFilter = window.addFilter(a, QStringLiteral("gone filter"));

    // The tree as saved: B collapsed first, then a project and a filter deleted since.
    ProjectTreeItem itemB{b->id(), QStringLiteral("B"), 0, false, false, true, {{b1->id(), QStringLiteral("b1"), 0, false}}};
    ProjectTreeItem itemGone{gone->id(), QStringLiteral("Gone"), 0, true, false, true, {}};
    ProjectTreeItem itemA{a->id(), QStringLiteral("old A"), 0, true, false, true,
                          {{a2->id(), QStringLiteral("a2"), 0, true},
                           {goneFilter->id(), QStringLiteral("gone filter"), 0, true},
                           {a1->id(), QStringLiteral("a1"), 0, true}}};
    window.store.settings->setSavedProjectTree(*encodeProjectTree({itemB, itemGone, itemA}));
    gone->setIsDeleted(true);
    goneFilter->setIsDeleted(true);
    // Made after the save.
    const auto a3 = window.addFilter(a, QStringLiteral("a3"));
    const auto c = window.addProject(QStringLiteral("C"));
    window.addFilter(c, QStringLiteral("c1"));
    context.save();
    Window::settle();

    window.controller->handleAppear();
    Window::settle();
    const QStringList loaded{QStringLiteral("B(b1)"), QStringLiteral("A(a2,a1,a3)"),
                             QStringLiteral("Others(Unassigned)"), QStringLiteral("C(c1)")};
    QCOMPARE(names(window.treeModel.projects()), loaded);
    QVERIFY(!window.treeModel.projects()[0].isExpanded);

    // Only B is selected: a rebuild keeps order and expansion and applies the selection again.
    window.state.setSelectedItems({b->id()});
    const auto b2 = window.addFilter(b, QStringLiteral("b2"));
    a1->setIsDeleted(true);
    Window::settle();
    const QStringList rebuilt{QStringLiteral("B(b1,b2)"), QStringLiteral("A(a2,a3)"),
                              QStringLiteral("Others(Unassigned)"), QStringLiteral("C(c1)")};
    QCOMPARE(names(window.treeModel.projects()), rebuilt);
    QVERIFY(!window.treeModel.projects()[0].isExpanded);
    QCOMPARE(window.treeModel.enableFilters(), (QList<QUuid>{b1->id(), b2->id()}));
    // The saved value is left to the tree's own saving.
    QCOMPARE(decodeProjectTree(*window.store.settings->savedProjectTree())->size(), 3);

    // A filter moved to another project follows its record.
    a2->setProjectId(c->id());
    window.treeModel.setIsShowArchivedProject(true);
    Window::settle();
    QCOMPARE(names(window.treeModel.projects()),
             (QStringList{QStringLiteral("B(b1,b2)"), QStringLiteral("A(a3)"), QStringLiteral("Others(Unassigned)"),
                          QStringLiteral("C(c1,a2)")}));
    Q_UNUSED(a3);
}

void TestContentViewController::unusableSavedTreeRebuilds_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("an item lacks isToggled")
        << QByteArray(R"([{"id":"%1","name":"B","duration":0,"isExpanded":false,"isArchived":false,"filters":[]}])");
    QTest::newRow("empty array") << QByteArray("[]");
    QTest::newRow("not JSON") << QByteArray("{{");
}

void TestContentViewController::unusableSavedTreeRebuilds()
{
    QFETCH(QByteArray, saved);
    Window window;
    const auto a = window.addProject(QStringLiteral("A"));
    window.addFilter(a, QStringLiteral("a1"));
    const auto b = window.addProject(QStringLiteral("B"));
    saved.replace("%1", b->id().toString(QUuid::WithoutBraces).toUpper().toLatin1());
    window.store.settings->setSavedProjectTree(saved);
    window.controller->loadProjectTree();
    QCOMPARE(names(window.treeModel.projects()), (QStringList{QStringLiteral("A(a1)"), QStringLiteral("B()")}));
    for (const auto& project : window.treeModel.projects())
        QVERIFY(project.isExpanded);
}

void TestContentViewController::totalsWithArchivedProjects_data()
{
    QTest::addColumn<bool>("isShowArchivedProject");
    QTest::addColumn<qint64>("total");
    QTest::newRow("archived hidden") << false << qint64(75);
    QTest::newRow("archived shown") << true << qint64(175);
}

void TestContentViewController::totalsWithArchivedProjects()
{
    QFETCH(bool, isShowArchivedProject);
    QFETCH(qint64, total);

    Window window;
    const auto live = window.addProject(QStringLiteral("Live"));
    const auto liveFilter = window.addFilter(live, QStringLiteral("live"));
    const auto old = window.addProject(QStringLiteral("Old"), true);
    const auto oldFilter = window.addFilter(old, QStringLiteral("old"));
    const auto outside = window.addProject(QStringLiteral("Outside"));
    const auto outsideFilter = window.addFilter(outside, QStringLiteral("outside"));
    window.treeModel.setIsShowArchivedProject(isShowArchivedProject);
    window.controller->rebuildProjectTree();
    // The tree forgets one project: its usage counts nowhere.
    window.treeModel.modifyProjects([&](QList<ProjectTreeItem>& projects) { projects.removeLast(); });

    window.state.setMinSelectedDate(utc(2026, 12, 17));
    window.state.setMaxSelectedDate(utc(2026, 12, 18, 23, 59, 59, 999));
    window.addUsage(liveFilter, 50, utc(2026, 12, 17, 9));
    window.addUsage(liveFilter, 25, utc(2026, 12, 18, 9));
    window.addUsage(liveFilter, 1000, utc(2026, 12, 19, 0));
    window.addUsage(oldFilter, 100, utc(2026, 12, 18, 12));
    window.addUsage(outsideFilter, 500, utc(2026, 12, 18, 12));
    // A switched-off filter still counts.
    window.treeModel.selectItems({old->id()});
    window.controller->updateTreeDurations();

    const auto& tree = window.treeModel.projects();
    QCOMPARE(tree.size(), 2);
    QCOMPARE(tree[0].duration, qint64(75));
    QCOMPARE(tree[0].filters[0].duration, qint64(75));
    QCOMPARE(tree[1].duration, qint64(100));
    QCOMPARE(window.treeModel.durationTotal(), total);

    // An empty tree leaves the total as it was.
    window.treeModel.setProjects({});
    window.controller->updateTreeDurations();
    QCOMPARE(window.treeModel.durationTotal(), total);
}

void TestContentViewController::appIcons()
{
    Window window;
    window.state.setAppIcons({{QStringLiteral("org.example.Old"), QImage(15, 15, QImage::Format_ARGB32)}});
    window.controller->loadAppIcons(window.installed);
    const auto& icons = window.state.appIcons();
    QCOMPARE(icons.keys(), QList<QString>{QStringLiteral("org.example.Editor")});
    const QImage icon = icons.value(QStringLiteral("org.example.Editor"));
    QCOMPARE(icon.size(), QSize(15, 15));
    QCOMPARE(QColor(icon.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(icon.pixel(14, 14)), QColor(Qt::red));
}

void TestContentViewController::gettingStartedOpensTheShippedPage()
{
    Window window;
    RecordingOpener opener;
    UrlOpener::install(&opener);
    window.controller->openGettingStarted();
    UrlOpener::install(nullptr);
    QCOMPARE(opener.opened.size(), 1);
    const QUrl page = opener.opened.front();
    QVERIFY(page.isLocalFile());
    QCOMPARE(QFileInfo(page.toLocalFile()).fileName(), QStringLiteral("getting-started.html"));
    QVERIFY(QFileInfo::exists(page.toLocalFile()));
}

QTEST_MAIN(TestContentViewController)
#include "tst_contentviewcontroller.moc"
