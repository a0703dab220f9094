#include "TreeTests.h"
#include "TreeTestSupport.h"

#include "storage/ActivityQueries.h"
#include "storage/ProjectQueries.h"
#include "support/StdoutCapture.h"
#include "tree/ProjectEditView.h"
#include "widgets/FloatingWindow.h"

#include <QCheckBox>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <SQLiteCpp/Database.h>

using namespace vemo;
using namespace vemo::test;

namespace {

const QList<TreeSpec> kTree{{QStringLiteral("Work"), {QStringLiteral("Mail")}}, {QStringLiteral("Home"), {}}};

struct EditorFixture : TreeViewFixture {
    EditorFixture() : TreeViewFixture(kTree) {}
    std::unique_ptr<ProjectEditView> editor(std::optional<QUuid> projectId)
    {
        EditorServices services;
        services.usageEvents = &events;
        auto view = std::make_unique<ProjectEditView>(treeModel, projectId, [this] { ++closes; }, *context, services);
        view->loadProject();
        return view;
    }
    ProjectPtr stored(const QString& name)
    {
        const auto projects = context->fetch<Project>();
        for (const ProjectPtr& project : *projects) {
            if (project->projectName() == name)
                return project;
        }
        return nullptr;
    }
    RecordingEventSender events;
    int closes = 0;
};

} // namespace

void ProjectEditorTests::nameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isValid");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("30 letters") << repeated(QStringLiteral("a"), 30) << true;
    QTest::newRow("31 letters") << repeated(QStringLiteral("a"), 31) << false;
    QTest::newRow("30 letters with combining marks") << repeated(QStringLiteral("e\u0301\u0323"), 30) << true;
    QTest::newRow("31 letters with combining marks") << repeated(QStringLiteral("e\u0301"), 31) << false;
    QTest::newRow("30 flags") << repeated(QStringLiteral("\U0001F1EF\U0001F1F5"), 30) << true;
    QTest::newRow("30 emoji with skin tones") << repeated(QStringLiteral("\U0001F44D\U0001F3FD"), 30) << true;
    QTest::newRow("30 families") << repeated(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), 30) << true;
    QTest::newRow("31 families") << repeated(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 31) << false;
    QTest::newRow("three blanks") << QStringLiteral("   ") << true;
}

void ProjectEditorTests::nameRule()
{
    QFETCH(QString, name);
    QFETCH(bool, isValid);
    EditorFixture fixture;
    auto editor = fixture.editor(std::nullopt);
    editor->nameField()->setText(name);
    QCOMPARE(editor->isValidName(), isValid);
    QCOMPARE(editor->saveButton()->isEnabled(), isValid);
}

void ProjectEditorTests::newProject()
{
    EditorFixture fixture;
    auto editor = fixture.editor(std::nullopt);
    QVERIFY(!editor->archiveToggle()->isEnabled());
    QVERIFY(editor->deleteButton()->isHidden());
    QCOMPARE(fixture.events.sent, QStringList{"Open Project Editor"});

    editor->nameField()->setText(QStringLiteral("   "));
    editor->saveButton()->click();

    QCOMPARE(fixture.closes, 1);
    const ProjectTreeItem& item = fixture.treeModel.projects().last();
    QCOMPARE(item.name, QStringLiteral("   "));
    QVERIFY(item.isExpanded && item.isToggled && !item.isArchived && item.filters.isEmpty());
    QCOMPARE(item.duration, 0);
    const ProjectPtr stored = fixture.stored(QStringLiteral("   "));
    QVERIFY(stored);
    QCOMPARE(stored->id(), item.id);
    // Inserted, not saved.
    QVERIFY(fixture.context->hasChanges());
}

void ProjectEditorTests::builtInProject()
{
    EditorFixture fixture;
    const ProjectPtr others = fixture.stored(QStringLiteral("Others"));
    auto editor = fixture.editor(others->id());
    QCOMPARE(editor->nameField()->text(), QStringLiteral("Others"));
    QVERIFY(!editor->archiveToggle()->isEnabled());
    QVERIFY(editor->deleteButton()->isHidden());

    editor->nameField()->setText(QStringLiteral("Misc"));
    editor->saveButton()->click();
    QCOMPARE(others->projectName(), QStringLiteral("Misc"));
    QCOMPARE(fixture.treeModel.projects()[0].name, QStringLiteral("Misc"));
    QVERIFY(others->isNameChangeOnly());
}

void ProjectEditorTests::archiveAndRename()
{
    EditorFixture fixture;
    const ProjectPtr work = fixture.stored(QStringLiteral("Work"));
    const QList<FilterTreeItem> filters = fixture.treeModel.projects()[1].filters;
    auto editor = fixture.editor(work->id());
    QVERIFY(editor->archiveToggle()->isEnabled());
    QVERIFY(!editor->deleteButton()->isHidden());
    fixture.clock.advance(60 * 1000);

    editor->nameField()->setText(QStringLiteral("Job"));
    editor->archiveToggle()->setChecked(true);
    editor->saveButton()->click();

    QVERIFY(!fixture.context->hasChanges());
    QCOMPARE(work->projectName(), QStringLiteral("Job"));
    QVERIFY(work->isArchived());
    QCOMPARE(work->updatedAt(), fixture.clock.now());
    const ProjectTreeItem& item = fixture.treeModel.projects()[1];
    QCOMPARE(item.name, QStringLiteral("Job"));
    QVERIFY(item.isArchived);
    QCOMPARE(item.filters, filters);
    // Hidden while archived projects are not shown.
    QVERIFY(fixture.view->isRowHidden(1, fixture.view->itemModel()->rootIndex()));
    QCOMPARE(fixture.closes, 1);
}

void ProjectEditorTests::cancelChangesNothing()
{
    EditorFixture fixture;
    const ProjectPtr work = fixture.stored(QStringLiteral("Work"));
    const QList<ProjectTreeItem> before = fixture.treeModel.projects();
    auto editor = fixture.editor(work->id());
    editor->nameField()->setText(QStringLiteral("Other"));
    editor->cancelButton()->click();
    QCOMPARE(fixture.closes, 1);
    QCOMPARE(work->projectName(), QStringLiteral("Work"));
    QCOMPARE(fixture.treeModel.projects(), before);
    QVERIFY(!fixture.context->hasChanges());
}

void ProjectEditorTests::deleteCascades()
{
    EditorFixture fixture;
    const ProjectPtr work = fixture.stored(QStringLiteral("Work"));
    const QUuid mail = fixture.filterId(QStringLiteral("Mail"));
    // A filter of the project deleted before keeps its usages until the project goes.
    auto gone = std::make_shared<Filter>(work->id(), QStringLiteral("Gone"), QStringLiteral("App"), QStringLiteral("app"),
                                         false);
    fixture.context->insert(gone);
    const QDateTime now = fixture.clock.now();
    auto activity = std::make_shared<Activity>(work->id(), mail, QStringLiteral("App"), QStringLiteral("app"),
                                               QStringLiteral("t"), QString(), QString(), 60, now, now);
    auto tagUsage = std::make_shared<TagUsage>(60, work->id(), mail, now);
    auto appUsage = std::make_shared<AppUsage>(60, gone->id(), QStringLiteral("App"), QStringLiteral("app"), now);
    auto webUsage = std::make_shared<WebUsage>(60, mail, QStringLiteral("example.org"), now);
    fixture.context->insert(activity);
    fixture.context->insert(tagUsage);
    fixture.context->insert(appUsage);
    fixture.context->insert(webUsage);
    gone->setIsDeleted(true);
    fixture.context->save();
    fixture.clock.advance(1000);
    const QDateTime deletedAt = fixture.clock.now();

    auto editor = fixture.editor(work->id());
    editor->deleteButton()->click();

    QCOMPARE(fixture.closes, 1);
    QVERIFY(work->isDeleted());
    QCOMPARE(work->updatedAt(), deletedAt);
    QVERIFY(fetchFilter(mail, *fixture.context)->isDeleted());
    QVERIFY(activity->isDeleted());
    QVERIFY(tagUsage->isDeleted());
    QVERIFY(appUsage->isDeleted());
    QVERIFY(webUsage->isDeleted());
    QCOMPARE(appUsage->updatedAt(), deletedAt);
    QCOMPARE(fixture.projectId(QStringLiteral("Work")), QUuid());
    QVERIFY(!fixture.context->hasChanges());
}

// The edit must not wait in the context for an unrelated save to write it later.
void ProjectEditorTests::failedSaveWritesTheOldValuesBack()
{
    EditorFixture fixture;
    const ProjectPtr work = fixture.stored(QStringLiteral("Work"));
    const QDateTime updatedAt = work->updatedAt();
    const QList<ProjectTreeItem> before = fixture.treeModel.projects();
    auto editor = fixture.editor(work->id());
    editor->nameField()->setText(QStringLiteral("Job"));
    editor->archiveToggle()->setChecked(true);
    fixture.clock.advance(1000);
    {
        SQLite::Database blocker(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
        blocker.exec("BEGIN IMMEDIATE");
        StdoutCapture output;
        editor->saveButton()->click();
        const QStringList lines = output.lines();
        QCOMPARE(lines.size(), 1);
        blocker.exec("ROLLBACK");
    }
    QCOMPARE(fixture.closes, 1);
    QCOMPARE(fixture.treeModel.projects(), before);
    QVERIFY(fixture.context->save());
    fixture.reopen();
    const ProjectPtr reread = fetchProject(work->id(), *fixture.context);
    QCOMPARE(reread->projectName(), QStringLiteral("Work"));
    QVERIFY(!reread->isArchived());
    QCOMPARE(reread->updatedAt(), updatedAt);
}

void ProjectEditorTests::missingProject()
{
    EditorFixture fixture;
    const QList<ProjectTreeItem> before = fixture.treeModel.projects();
    auto editor = fixture.editor(QUuid::createUuid());
    QCOMPARE(editor->nameField()->text(), QString());
    QCOMPARE(fixture.events.sent, QStringList{"Open Project Editor"});
    editor->nameField()->setText(QStringLiteral("x"));
    editor->saveButton()->click();
    editor->deleteButton()->click();
    QCOMPARE(fixture.closes, 2);
    QCOMPARE(fixture.treeModel.projects(), before);
    QVERIFY(!fixture.context->hasChanges());
}

// The tree's windows: titles, placement from the pointer, and a close action that saves the
// tree and reloads; the window's own close button does neither.
void ProjectEditorTests::windowsFromTheTree()
{
    EditorFixture fixture;
    const QPoint pointer(200, 250);
    QCursor::setPos(pointer);
    QPointer<FloatingWindow> created = fixture.view->openProjectWindow(std::nullopt);
    QCOMPARE(created->windowTitle(), QStringLiteral("New Project"));
    QCOMPARE(created->objectName(), QStringLiteral("EditProjectWindow"));
    // Its lower-left corner 10 right of the pointer and 105 below it (Qt's y grows downwards).
    QCOMPARE(created->geometry().left(), 210);
    QCOMPARE(created->geometry().bottom() + 1, 355);
    QPointer<FloatingWindow> edited = fixture.view->openProjectWindow(fixture.projectId(QStringLiteral("Work")));
    QCOMPARE(edited->windowTitle(), QStringLiteral("Edit Project"));
    QPointer<FloatingWindow> filter = fixture.view->openFilterWindow(fixture.projectId(QStringLiteral("Work")), std::nullopt);
    QCOMPARE(filter->windowTitle(), QStringLiteral("New Filter"));
    QVERIFY(filter->objectName().isEmpty());
    QCOMPARE(filter->geometry().left(), 210);
    QCOMPARE(filter->geometry().bottom() + 1, 475);
    filter->close();
    // Near the screen's corner the window moves in.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(screen.bottomRight() - QPoint(5, 5));
    QPointer<FloatingWindow> cornered = fixture.view->openFilterWindow(fixture.projectId(QStringLiteral("Work")), std::nullopt);
    QVERIFY(screen.contains(cornered->geometry()));
    cornered->close();

    fixture.settings->setSavedProjectTree(QByteArray("[]"));
    const bool forceUpdate = fixture.state.forceUpdate();
    edited->close();
    QCoreApplication::processEvents();
    QVERIFY(!edited);
    QCOMPARE(*fixture.settings->savedProjectTree(), QByteArray("[]"));
    QCOMPARE(fixture.state.forceUpdate(), forceUpdate);

    auto* editor = qobject_cast<ProjectEditView*>(created->content());
    editor->nameField()->setText(QStringLiteral("New"));
    editor->saveButton()->click();
    QCoreApplication::processEvents();
    QVERIFY(!created);
    QVERIFY(fixture.settings->savedProjectTree()->contains("\"New\""));
    QCOMPARE(fixture.state.forceUpdate(), !forceUpdate);
}
