#include "ActivityListFixture.h"

#include "model/DayWindow.h"
#include "platform/UrlOpener.h"
#include "statistics/ActivityMenu.h"
#include "storage/ActivityQueries.h"
#include "storage/ProjectQueries.h"
#include "storage/UsageQueries.h"
#include "tree/FilterEditView.h"
#include "widgets/FloatingWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace vemo;
using test::ActivityListFixture;

namespace {

struct RecordingOpener final : UrlOpener {
    QList<QUrl> opened;
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

// The menu's entries as "objectName" or "objectName (disabled)", in order.
QStringList entries(QMenu* menu)
{
    QStringList result;
    for (QAction* action : menu->actions())
        result << action->objectName() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    return result;
}

QAction* entry(QMenu* menu, const QString& name) { return menu->findChild<QAction*>(name); }

// The saved TagUsage seconds of one day by tag name, AppUsage and WebUsage by filter name.
struct DayTotals {
    QMap<QString, qint64> tags;
    QMap<QString, qint64> apps;
    QMap<QString, qint64> webs;
};

DayTotals totalsOn(ActivityListFixture& f, int dayOffset)
{
    const auto day = dayWindowOfDate(QDate(2026, 12, 18).addDays(dayOffset));
    const QHash<QUuid, QString> names{{f.mail->id(), "Mail"}, {f.chat->id(), "Chat"}, {f.news->id(), "News"}};
    DayTotals totals;
    for (const auto& usage : fetchTagUsages(day->start, day->end, *f.store.context))
        if (usage->duration() != 0)
            totals.tags[names.value(usage->filterId())] += usage->duration();
    for (const auto& usage : fetchAppUsages(day->start, day->end, *f.store.context))
        if (usage->duration() != 0)
            totals.apps[names.value(usage->filterId())] += usage->duration();
    for (const auto& usage : fetchWebUsages(day->start, day->end, *f.store.context))
        if (usage->duration() != 0)
            totals.webs[names.value(usage->filterId())] += usage->duration();
    return totals;
}

void recordAll(ActivityListFixture& f, const QList<ActivityPtr>& activities)
{
    for (const ActivityPtr& activity : activities)
        recordUsages(*activity, *f.store.context);
    f.store.context->save();
}

void selectTitles(ActivityListFixture& f, const QStringList& titles)
{
    QSet<QUuid> ids;
    for (const ActivityItem& row : f.rows())
        if (titles.contains(row.title))
            ids.insert(row.id);
    f.list.setTableRowSelections(ids);
}

} // namespace

class ActivityActionsTest : public QObject {
    Q_OBJECT

private slots:
    void menuEntries_data();
    void menuEntries();
    void assignSubmenuListsTheTree();
    void createFilterOpensAPrefilledEditor();
    void switchesFlipTheirState();
    void assignRebuildsEveryDayTouched();
    void assignToAMissingFilterOnlyReloads();
    void deleteRebuildsWithoutTheDeleted();
    void noSpanNoRebuild();
    void copy_data();
    void copy();
    void openOnlyWebAddresses();
};

void ActivityActionsTest::menuEntries_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("expected");
    const QString unify = QStringLiteral("ActivityUnifyToggle");
    const QString compact = QStringLiteral("ActivityCompactToggle");
    QTest::newRow("none") << QStringList{} << QStringList{unify, compact};
    QTest::newRow("one with url") << QStringList{"web"}
                                  << QStringList{"ActivityAssignButton", "ActivityCreateFilterButton",
                                                 "ActivityOpenButton", "ActivityCopyButton", unify, compact,
                                                 "ActivityDeleteButton"};
    QTest::newRow("one without url") << QStringList{"editor"}
                                     << QStringList{"ActivityAssignButton", "ActivityCreateFilterButton",
                                                    "ActivityOpenButton (disabled)", "ActivityCopyButton", unify,
                                                    compact, "ActivityDeleteButton"};
    QTest::newRow("two with urls") << QStringList{"web", "web2"}
                                   << QStringList{"ActivityAssignButton", "ActivityCreateFilterButton (disabled)",
                                                  "ActivityOpenButton", "ActivityCopyButton (disabled)", unify,
                                                  compact, "ActivityDeleteButton"};
    QTest::newRow("two, one without url") << QStringList{"web", "editor"}
                                          << QStringList{"ActivityAssignButton",
                                                         "ActivityCreateFilterButton (disabled)",
                                                         "ActivityOpenButton (disabled)",
                                                         "ActivityCopyButton (disabled)", unify, compact,
                                                         "ActivityDeleteButton"};
}

void ActivityActionsTest::menuEntries()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, expected);
    ActivityListFixture f;
    f.add(QStringLiteral("web"), QStringLiteral("https://example.org/"), 30, QTime(9, 0));
    f.add(QStringLiteral("web2"), QStringLiteral("https://example.org/2"), 20, QTime(9, 1));
    f.add(QStringLiteral("editor"), {}, 10, QTime(9, 2));
    f.list.updateDataSet();
    selectTitles(f, selected);
    std::unique_ptr<QMenu> menu(makeActivityContextMenu(f.list));
    QCOMPARE(entries(menu.get()), expected);
    if (QAction* remove = entry(menu.get(), QStringLiteral("ActivityDeleteButton")))
        QCOMPARE(remove->text(), QStringLiteral("Delete"));
    if (QAction* create = entry(menu.get(), QStringLiteral("ActivityCreateFilterButton"))) {
        QCOMPARE(create->text(), QStringLiteral("Create filter to"));
        QCOMPARE(create->menu() != nullptr, selected.size() == 1);
    }
}

void ActivityActionsTest::assignSubmenuListsTheTree()
{
    ActivityListFixture f;
    f.add(QStringLiteral("web"), {}, 30, QTime(9, 0));
    f.tree.modifyProjects([](QList<ProjectTreeItem>& projects) {
        ProjectTreeItem archived;
        archived.name = QStringLiteral("R&D");
        archived.isArchived = true;
        FilterTreeItem filter;
        filter.name = QStringLiteral("A&B");
        archived.filters << filter;
        ProjectTreeItem empty;
        empty.name = QStringLiteral("Empty");
        projects << archived << empty;
    });
    f.list.updateDataSet();
    selectTitles(f, {"web"});
    std::unique_ptr<QMenu> menu(makeActivityContextMenu(f.list));
    QMenu* assign = entry(menu.get(), QStringLiteral("ActivityAssignButton"))->menu();
    QStringList texts;
    for (QAction* action : assign->actions())
        texts << action->text() + (action->objectName().isEmpty() ? QString() : "=" + action->objectName());
    QCOMPARE(texts, (QStringList{"Work", "Mail=AssignToMail", "Chat=AssignToChat", "Home", "News=AssignToNews",
                                 "R&&D", "A&&B=AssignToA&B", "Empty"}));
}

void ActivityActionsTest::createFilterOpensAPrefilledEditor()
{
    ActivityListFixture f;
    f.add(QStringLiteral("Inbox (3)"), QStringLiteral("https://mail.example.org/"), 30, QTime(9, 0));
    f.tree.modifyProjects([](QList<ProjectTreeItem>& projects) {
        ProjectTreeItem archived;
        archived.name = QStringLiteral("R&D");
        archived.isArchived = true;
        projects << archived;
    });
    f.list.updateDataSet();
    selectTitles(f, {"Inbox (3)"});
    std::unique_ptr<QMenu> menu(makeActivityContextMenu(f.list));
    QMenu* create = entry(menu.get(), QStringLiteral("ActivityCreateFilterButton"))->menu();
    QStringList texts;
    for (QAction* action : create->actions())
        texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (heading)"));
    QCOMPARE(texts, (QStringList{"Projects (heading)", "Work", "Home", "R&&D"}));

    create->actions().at(2)->trigger();
    QPointer<FloatingWindow> window;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* floating = qobject_cast<FloatingWindow*>(widget); floating && floating->isVisible())
            window = floating;
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("New Filter"));
    auto* editor = qobject_cast<FilterEditView*>(window->content());
    QVERIFY(editor);
    QCOMPARE(editor->expressionField(0)->text(), QStringLiteral("Inbox (3)"));
    QCOMPARE(editor->expressionField(1)->text(), QStringLiteral("https://mail.example.org/"));
    QCOMPARE(fetchFilters(*f.store.context).size(), size_t(3));

    editor->tagNameField()->setText(QStringLiteral("Letters"));
    QSignalSpy reloads(&f.state, &ContentViewState::forceUpdateChanged);
    editor->saveButton()->click();
    QCoreApplication::processEvents();
    QVERIFY(!window || !window->isVisible());
    QCOMPARE(reloads.size(), 1);
    FilterPtr created;
    for (const FilterPtr& filter : fetchFilters(*f.store.context))
        if (filter->tagName() == QStringLiteral("Letters"))
            created = filter;
    QVERIFY(created);
    QCOMPARE(created->projectId(), f.home->id());
    QCOMPARE(created->appName(), f.mail->appName());
    QCOMPARE(created->appBundleId(), f.mail->appBundleId());
    QCOMPARE(created->matchExpressionOfTitle(), QStringLiteral("Inbox (3)"));
    QCOMPARE(created->matchExpressionOfUrl(), QStringLiteral("https://mail.example.org/"));
    QVERIFY(f.store.settings->savedProjectTree().value_or(QByteArray()).contains("Letters"));
}

void ActivityActionsTest::switchesFlipTheirState()
{
    ActivityListFixture f;
    std::unique_ptr<QMenu> menu(makeActivityContextMenu(f.list));
    QAction* unify = entry(menu.get(), QStringLiteral("ActivityUnifyToggle"));
    QVERIFY(unify->isCheckable());
    QVERIFY(!unify->isChecked());
    unify->trigger();
    QVERIFY(f.state.isDetailUnified());
    std::unique_ptr<QMenu> again(makeActivityContextMenu(f.list));
    QVERIFY(entry(again.get(), QStringLiteral("ActivityUnifyToggle"))->isChecked());
    entry(again.get(), QStringLiteral("ActivityCompactToggle"))->trigger();
    QVERIFY(f.state.isCompactColumns());
}

void ActivityActionsTest::assignRebuildsEveryDayTouched()
{
    ActivityListFixture f;
    f.state.setMinSelectedDate(dayWindowOfDate(QDate(2026, 12, 16))->start);
    f.state.setMaxSelectedDate(dayWindowOfDate(QDate(2026, 12, 20))->end);
    const QString url = QStringLiteral("https://mail.example.org/");
    const auto first = f.add(QStringLiteral("Inbox"), url, 100, QTime(10, 0), f.mail);
    first->setStartAt(f.at(QTime(10, 0), -2));
    first->setEndAt(f.at(QTime(10, 1, 40), -2));
    const auto last = f.add(QStringLiteral("Inbox"), url, 50, QTime(9, 0), f.mail);
    last->setStartAt(f.at(QTime(9, 0), 2));
    last->setEndAt(f.at(QTime(9, 0, 50), 2));
    const auto staying =
        f.add(QStringLiteral("Late"), {}, 1200, QTime(23, 50), f.mail, f.at(QTime(0, 10), 1));
    recordAll(f, {first, last, staying});
    f.state.setIsDetailUnified(true);
    selectTitles(f, {"Inbox"});
    QCOMPARE(f.list.activitySelections(), (QList<QUuid>{first->id(), last->id()}));

    std::unique_ptr<QMenu> menu(makeActivityContextMenu(f.list));
    QSignalSpy reloads(&f.state, &ContentViewState::forceUpdateChanged);
    entry(menu.get(), QStringLiteral("AssignToNews"))->trigger();

    QCOMPARE(reloads.size(), 1);
    QVERIFY(f.list.tableRowSelections().isEmpty());
    QCOMPARE(first->filterId(), f.news->id());
    QCOMPARE(last->projectId(), f.home->id());
    QCOMPARE(staying->filterId(), f.mail->id());
    const DayTotals day16 = totalsOn(f, -2);
    QCOMPARE(day16.tags, (QMap<QString, qint64>{{"News", 100}}));
    QCOMPARE(day16.apps, (QMap<QString, qint64>{{"News", 100}}));
    QCOMPARE(day16.webs, (QMap<QString, qint64>{{"News", 100}}));
    QCOMPARE(totalsOn(f, 0).tags, (QMap<QString, qint64>{{"Mail", 1200}}));
    QCOMPARE(totalsOn(f, 2).tags, (QMap<QString, qint64>{{"News", 50}}));
    QCOMPARE(totalsOn(f, 2).webs, (QMap<QString, qint64>{{"News", 50}}));
    QVERIFY(!f.store.context->hasChanges());
}

void ActivityActionsTest::assignToAMissingFilterOnlyReloads()
{
    ActivityListFixture f;
    const auto activity = f.add(QStringLiteral("web"), {}, 30, QTime(9, 0));
    recordAll(f, {activity});
    f.news->setIsDeleted(true);
    f.store.context->save();
    f.list.updateDataSet();
    selectTitles(f, {"web"});
    QSignalSpy reloads(&f.state, &ContentViewState::forceUpdateChanged);
    f.list.assignSelection(f.list.activitySelections(), f.news->id());
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(activity->filterId(), f.mail->id());
    QCOMPARE(totalsOn(f, 0).tags, (QMap<QString, qint64>{{"Mail", 30}}));
}

void ActivityActionsTest::deleteRebuildsWithoutTheDeleted()
{
    ActivityListFixture f;
    const auto gone = f.add(QStringLiteral("gone"), QStringLiteral("https://mail.example.org/"), 40, QTime(9, 0));
    const auto kept = f.add(QStringLiteral("kept"), QStringLiteral("https://mail.example.org/"), 25, QTime(9, 5));
    recordAll(f, {gone, kept});
    f.list.updateDataSet();
    selectTitles(f, {"gone"});
    std::unique_ptr<QMenu> menu(makeActivityContextMenu(f.list));
    entry(menu.get(), QStringLiteral("ActivityDeleteButton"))->trigger();
    QVERIFY(gone->isDeleted());
    QVERIFY(!kept->isDeleted());
    const DayTotals day = totalsOn(f, 0);
    QCOMPARE(day.tags, (QMap<QString, qint64>{{"Mail", 25}}));
    QCOMPARE(day.apps, (QMap<QString, qint64>{{"Mail", 25}}));
    QCOMPARE(day.webs, (QMap<QString, qint64>{{"Mail", 25}}));
    QCOMPARE(f.titles(), QStringList{"kept"});
}

void ActivityActionsTest::noSpanNoRebuild()
{
    ActivityListFixture f;
    const auto activity = f.add(QStringLiteral("web"), {}, 30, QTime(9, 0));
    recordAll(f, {activity});
    // A total that a rebuild of the day would correct.
    fetchTagUsages(dayWindowOfDate(QDate(2026, 12, 18))->start, dayWindowOfDate(QDate(2026, 12, 18))->end,
                   *f.store.context)
        .front()
        ->setDuration(999);
    f.store.context->save();
    f.list.assignSelection({QUuid::createUuid()}, f.chat->id());
    QCOMPARE(totalsOn(f, 0).tags, (QMap<QString, qint64>{{"Mail", 999}}));
}

void ActivityActionsTest::copy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("copied");
    QTest::newRow("with url") << "https://example.org/a" << "<b>Inbox</b>\nhttps://example.org/a";
    QTest::newRow("without url") << "" << "<b>Inbox</b>\n";
}

void ActivityActionsTest::copy()
{
    QFETCH(QString, url);
    QFETCH(QString, copied);
    ActivityListFixture f;
    f.add(QStringLiteral("<b>Inbox</b>"), url, 30, QTime(9, 0));
    f.add(QStringLiteral("other"), {}, 20, QTime(9, 1));
    f.list.updateDataSet();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    selectTitles(f, {"<b>Inbox</b>", "other"});
    f.list.copySelection();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    selectTitles(f, {"<b>Inbox</b>"});
    std::unique_ptr<QMenu> menu(makeActivityContextMenu(f.list));
    entry(menu.get(), QStringLiteral("ActivityCopyButton"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void ActivityActionsTest::openOnlyWebAddresses()
{
    ActivityListFixture f;
    const QStringList urls{"https://example.org/a", "HTTP://Example.org/b", "file:///etc/passwd",
                           "javascript:alert(1)", "http://", "not a url at all", "mailto:a@example.org"};
    for (int i = 0; i < urls.size(); ++i)
        f.add(QStringLiteral("t%1").arg(i), urls[i], 100 - i, QTime(9, i));
    f.list.updateDataSet();
    QSet<QUuid> all;
    for (const ActivityItem& row : f.rows())
        all.insert(row.id);
    f.list.setTableRowSelections(all);
    RecordingOpener opener;
    UrlOpener::install(&opener);
    f.list.openSelectedUrls();
    UrlOpener::install(nullptr);
    QCOMPARE(opener.opened, (QList<QUrl>{QUrl("https://example.org/a"), QUrl("http://example.org/b")}));
}

QTEST_MAIN(ActivityActionsTest)
#include "tst_activityactions.moc"
