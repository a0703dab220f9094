#include "TreeTests.h"
#include "TreeTestSupport.h"

#include "storage/ProjectQueries.h"
#include "support/StdoutCapture.h"
#include "platform/DesktopEntries.h"
#include "tree/ApplicationChooser.h"
#include "tree/FilterEditView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <SQLiteCpp/Database.h>

using namespace vemo;
using namespace vemo::test;

namespace {

const QList<TreeSpec> kTree{{QStringLiteral("Work"), {QStringLiteral("Mail")}}};

struct FilterFixture : TreeViewFixture {
    FilterFixture() : TreeViewFixture(kTree) {}
    std::unique_ptr<FilterEditView> editor(std::optional<QUuid> filterId, const QString& chosenPath = QString())
    {
        EditorServices services;
        services.usageEvents = &events;
        services.chooseApplication = [chosenPath](QWidget*) -> std::optional<QString> {
            if (chosenPath.isEmpty())
                return std::nullopt;
            return chosenPath;
        };
        services.applicationIcon = [](const QString& bundleId) -> std::optional<QIcon> {
            if (bundleId != QLatin1String("app"))
                return std::nullopt;
            QPixmap pixmap(32, 32);
            pixmap.fill(Qt::red);
            return QIcon(pixmap);
        };
        auto view = std::make_unique<FilterEditView>(treeModel, projectId(QStringLiteral("Work")), filterId,
                                                     [this] { ++closes; }, *context, state, services);
        view->loadFilter();
        return view;
    }
    FilterPtr mail() { return fetchFilter(filterId(QStringLiteral("Mail")), *context); }
    FilterPtr storedTagged(const QString& tagName)
    {
        const auto filters = context->fetch<Filter>();
        for (const FilterPtr& filter : *filters) {
            if (filter->tagName() == tagName)
                return filter;
        }
        return nullptr;
    }
    // A new editor with an application chosen.
    std::unique_ptr<FilterEditView> newEditor()
    {
        auto view = editor(std::nullopt, desktopFile(QStringLiteral("app"), QStringLiteral("Application")));
        view->selectApplication();
        return view;
    }
    QString desktopFile(const QString& id, const QString& type)
    {
        const QString path = directory.filePath(id + QStringLiteral(".desktop"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("[Desktop Entry]\nType=" + type.toUtf8() + "\nName=App\nName[de]=Anwendung\nExec=app\n");
        return path;
    }
    RecordingEventSender events;
    int closes = 0;
};

} // namespace

void FilterEditorTests::inputRules_data()
{
    QTest::addColumn<QString>("tagName");
    QTest::addColumn<bool>("hasApplication");
    QTest::addColumn<int>("longField"); // -1: none; else the expression field holding 501 characters
    QTest::addColumn<bool>("isValid");

    const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F466");
    QTest::newRow("50 letters") << repeated(QStringLiteral("a"), 50) << true << -1 << true;
    QTest::newRow("51 letters") << repeated(QStringLiteral("a"), 51) << true << -1 << false;
    QTest::newRow("50 families") << repeated(family, 50) << true << -1 << true;
    QTest::newRow("51 families") << repeated(family, 51) << true << -1 << false;
    QTest::newRow("50 thumbs with tones") << repeated(QStringLiteral("\U0001F44D\U0001F3FF"), 50) << true << -1 << true;
    QTest::newRow("empty") << QString() << true << -1 << false;
    QTest::newRow("blanks only") << QStringLiteral(" \t\u3000") << true << -1 << false;
    QTest::newRow("no application") << QStringLiteral("Tag") << false << -1 << false;
    for (int field = 0; field < 4; ++field)
        QTest::addRow("501 in expression %d", field) << QStringLiteral("Tag") << true << field << false;
}

void FilterEditorTests::inputRules()
{
    QFETCH(QString, tagName);
    QFETCH(bool, hasApplication);
    QFETCH(int, longField);
    QFETCH(bool, isValid);
    FilterFixture fixture;
    auto editor = hasApplication ? fixture.newEditor() : fixture.editor(std::nullopt);
    editor->tagNameField()->setText(tagName);
    for (int field = 0; field < 4; ++field) {
        const QString mark = QStringLiteral("e\u0301");
        editor->expressionField(field)->setText(repeated(mark, field == longField ? 501 : 500));
    }
    QCOMPARE(editor->isInputValid(), isValid);
    QCOMPARE(editor->saveButton()->isEnabled(), isValid);
}

void FilterEditorTests::newFilterRulesSeeTrimmedTexts_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("isValid");

    // "abc\ " escapes its blank; trimmed, the pattern ends in a lone backslash.
    QTest::newRow("new, trailing escaped blank") << true << QStringLiteral("abc\\ ") << false;
    QTest::newRow("stored, trailing escaped blank") << false << QStringLiteral("abc\\ ") << true;
    QTest::newRow("new, padded valid") << true << QStringLiteral("  ab+  ") << true;
    QTest::newRow("new, invalid") << true << QStringLiteral("(") << false;
}

void FilterEditorTests::newFilterRulesSeeTrimmedTexts()
{
    QFETCH(bool, isNew);
    QFETCH(QString, pattern);
    QFETCH(bool, isValid);
    FilterFixture fixture;
    auto editor = isNew ? fixture.newEditor() : fixture.editor(fixture.filterId(QStringLiteral("Mail")));
    editor->tagNameField()->setText(QStringLiteral("Tag"));
    editor->regexToggle(0)->setChecked(true);
    editor->expressionField(0)->setText(pattern);
    QCOMPARE(editor->isValidRegexAll(), isValid);
    QCOMPARE(editor->saveButton()->isEnabled(), isValid);
    QCOMPARE(editor->invalidMark(0)->isHidden(), isValid);
}

void FilterEditorTests::marksAndPlaceholdersFollowSwitches()
{
    FilterFixture fixture;
    auto editor = fixture.newEditor();
    QCOMPARE(editor->expressionField(0)->placeholderText(), QStringLiteral("single keyword"));
    QCOMPARE(editor->expressionField(2)->placeholderText(), QString());
    QVERIFY(!editor->expressionField(2)->isEnabled());
    for (int rule = 0; rule < 4; ++rule)
        editor->expressionField(rule)->setText(QStringLiteral("("));
    for (int rule = 0; rule < 4; ++rule)
        QVERIFY(editor->invalidMark(rule)->isHidden());

    editor->regexToggle(1)->setChecked(true);
    editor->regexToggle(2)->setChecked(true);
    QCOMPARE(editor->expressionField(1)->placeholderText(), QStringLiteral("regular expression"));
    QCOMPARE(editor->expressionField(2)->placeholderText(), QStringLiteral("regular expression"));
    QVERIFY(editor->expressionField(2)->isEnabled());
    QVERIFY(editor->invalidMark(0)->isHidden());
    QVERIFY(!editor->invalidMark(1)->isHidden());
    QVERIFY(!editor->invalidMark(2)->isHidden());
    QVERIFY(!editor->isValidRegexAll());

    // One edit looks at all four rows.
    editor->regexToggle(2)->setChecked(false);
    editor->expressionField(1)->setText(QStringLiteral("a"));
    QVERIFY(editor->isValidRegexAll());
    QVERIFY(editor->invalidMark(1)->isHidden() && editor->invalidMark(2)->isHidden());
    QCOMPARE(editor->expressionField(2)->text(), QStringLiteral("("));
}

void FilterEditorTests::newFilterIsStoredTrimmedOnce()
{
    FilterFixture fixture;
    auto editor = fixture.newEditor();
    QCOMPARE(editor->appBundleId(), QStringLiteral("app"));
    editor->tagNameField()->setText(QStringLiteral("  Code \n"));
    editor->expressionField(0)->setText(QStringLiteral(" main.cpp "));
    editor->ratingPicker()->setCurrentIndex(7);
    emit editor->ratingPicker()->activated(7);
    editor->saveButton()->click();
    QCOMPARE(editor->tagNameField()->text(), QStringLiteral("  Code \n"));

    QCOMPARE(fixture.closes, 1);
    const FilterPtr stored = fixture.storedTagged(QStringLiteral("Code"));
    QVERIFY(stored);
    QCOMPARE(stored->matchExpressionOfTitle(), QStringLiteral("main.cpp"));
    QCOMPARE(stored->rating(), 70);
    QCOMPARE(stored->projectId(), fixture.projectId(QStringLiteral("Work")));
    QVERIFY(fixture.context->hasChanges());
    QVERIFY(fixture.state.appIcons().contains(QStringLiteral("app")));
    QCOMPARE(fixture.state.appIcons().value(QStringLiteral("app")).size(), QSize(15, 15));
    // The main window's rebuild on the new stored filter comes after the editor's own row.
    QCoreApplication::processEvents();
    QCOMPARE(filterNames(fixture.treeModel, 1), (QStringList{"Mail", "Code"}));
}

void FilterEditorTests::editKeepsValuesOutsideThePickers()
{
    FilterFixture fixture;
    const FilterPtr mail = fixture.mail();
    mail->setRating(55);
    mail->setLogicalOperator(7);
    fixture.context->save();
    fixture.clock.advance(1000);
    auto editor = fixture.editor(mail->id());
    QCOMPARE(fixture.events.sent, QStringList{"Open Filter Editor"});
    QCOMPARE(editor->tagNameField()->text(), QStringLiteral("Mail"));
    editor->tagNameField()->setText(QStringLiteral(" Post "));
    editor->saveButton()->click();

    QVERIFY(!fixture.context->hasChanges());
    QCOMPARE(mail->tagName(), QStringLiteral(" Post "));
    QCOMPARE(mail->rating(), 55);
    QCOMPARE(mail->logicalOperator(), 7);
    QCOMPARE(mail->updatedAt(), fixture.clock.now());
    QCOMPARE(mail->projectId(), fixture.projectId(QStringLiteral("Work")));
    QCOMPARE(filterNames(fixture.treeModel, 1), QStringList{" Post "});
}

void FilterEditorTests::builtInFilter()
{
    FilterFixture fixture;
    auto editor = fixture.editor(fixture.filterId(QStringLiteral("Unassigned")));
    QVERIFY(editor->tagNameField()->isEnabled());
    QVERIFY(editor->ratingPicker()->isEnabled());
    QVERIFY(!editor->selectButton()->isEnabled());
    QVERIFY(!editor->operatorPicker()->isEnabled());
    for (int rule = 0; rule < 4; ++rule)
        QVERIFY(!editor->expressionField(rule)->isEnabled() && !editor->regexToggle(rule)->isEnabled());
    QVERIFY(editor->deleteButton()->isHidden());
}

void FilterEditorTests::deleteCascades()
{
    FilterFixture fixture;
    const FilterPtr mail = fixture.mail();
    const QDateTime now = fixture.clock.now();
    auto activity = std::make_shared<Activity>(mail->projectId(), mail->id(), QStringLiteral("App"), QStringLiteral("app"),
                                               QStringLiteral("t"), QString(), QString(), 60, now, now);
    auto tagUsage = std::make_shared<TagUsage>(60, mail->projectId(), mail->id(), now);
    auto appUsage = std::make_shared<AppUsage>(60, mail->id(), QStringLiteral("App"), QStringLiteral("app"), now);
    auto webUsage = std::make_shared<WebUsage>(60, mail->id(), QStringLiteral("example.org"), now);
    fixture.context->insert(activity);
    fixture.context->insert(tagUsage);
    fixture.context->insert(appUsage);
    fixture.context->insert(webUsage);
    fixture.context->save();
    fixture.clock.advance(1000);

    auto editor = fixture.editor(mail->id());
    editor->deleteButton()->click();

    QCOMPARE(fixture.closes, 1);
    QVERIFY(mail->isDeleted() && activity->isDeleted() && tagUsage->isDeleted() && appUsage->isDeleted() &&
            webUsage->isDeleted());
    QCOMPARE(webUsage->updatedAt(), fixture.clock.now());
    QVERIFY(filterNames(fixture.treeModel, 1).isEmpty());
    QVERIFY(!fixture.context->hasChanges());
}

void FilterEditorTests::failedSaveWritesTheOldValuesBack()
{
    FilterFixture fixture;
    const FilterPtr mail = fixture.mail();
    auto editor = fixture.editor(mail->id());
    editor->tagNameField()->setText(QStringLiteral("Post"));
    {
        SQLite::Database blocker(fixture.storePath().toStdString(), SQLite::OPEN_READWRITE);
        blocker.exec("BEGIN IMMEDIATE");
        StdoutCapture output;
        editor->saveButton()->click();
        QCOMPARE(output.lines().size(), 1);
        blocker.exec("ROLLBACK");
    }
    QCOMPARE(fixture.closes, 1);
    QCOMPARE(filterNames(fixture.treeModel, 1), QStringList{"Mail"});
    QVERIFY(fixture.state.appIcons().isEmpty());
    QVERIFY(fixture.context->save());
    fixture.reopen();
    QCOMPARE(fetchFilter(mail->id(), *fixture.context)->tagName(), QStringLiteral("Mail"));
}

void FilterEditorTests::chooser_data()
{
    QTest::addColumn<QString>("type"); // empty: the chooser is cancelled
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("bundleId");

    QTest::newRow("application") << "Application" << "App" << "tool";
    QTest::newRow("a link") << "Link" << "Mail app" << "mail";
    QTest::newRow("cancelled") << "" << "Mail app" << "mail";
}

void FilterEditorTests::chooser()
{
    QFETCH(QString, type);
    QFETCH(QString, appName);
    QFETCH(QString, bundleId);
    FilterFixture fixture;
    const FilterPtr mail = fixture.mail();
    mail->setAppName(QStringLiteral("Mail app"));
    mail->setAppBundleId(QStringLiteral("mail"));
    mail->setMatchExpressionOfTitle(QStringLiteral("inbox"));
    auto editor = fixture.editor(mail->id(), type.isEmpty() ? QString() : fixture.desktopFile(QStringLiteral("tool"), type));
    editor->selectApplication();
    QCOMPARE(editor->appName(), appName);
    QCOMPARE(editor->appBundleId(), bundleId);
    QCOMPARE(editor->applicationNameLabel()->text(), appName);
    QCOMPARE(editor->tagNameField()->text(), QStringLiteral("Mail"));
    QCOMPARE(editor->expressionField(0)->text(), QStringLiteral("inbox"));
}

void FilterEditorTests::chooserListsInstalledApplications()
{
    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("applications/sub"));
    const auto write = [&](const QString& file, const QByteArray& type, const QByteArray& name) {
        QFile entry(data.filePath(QStringLiteral("applications/") + file));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=" + type + "\nName=" + name + "\nExec=x\n");
    };
    write(QStringLiteral("zed.desktop"), "Application", "Zed");
    write(QStringLiteral("sub/alpha.desktop"), "Application", "Alpha");
    write(QStringLiteral("site.desktop"), "Link", "A site");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    ApplicationChooser chooser;

    QCOMPARE(chooser.windowTitle(), QStringLiteral("Select Application"));
    QCOMPARE(chooser.list()->count(), 2);
    QCOMPARE(chooser.list()->item(0)->text(), QStringLiteral("Alpha"));
    QCOMPARE(chooser.list()->item(1)->text(), QStringLiteral("Zed"));
    chooser.list()->setCurrentRow(0);
    chooser.accept();
    const std::optional<AppEntry> chosen = readDesktopEntryFile(chooser.chosenPath());
    qputenv("XDG_DATA_DIRS", dataDirs);
    QVERIFY(chosen);
    QCOMPARE(chosen->bundleId, QStringLiteral("sub-alpha"));
    QCOMPARE(chosen->name, QStringLiteral("Alpha"));
}

void FilterEditorTests::prefilled()
{
    FilterFixture fixture;
    EditorServices services;
    services.applicationIcon = [](const QString&) { return std::optional<QIcon>(); };
    FilterEditView editor(fixture.treeModel, fixture.projectId(QStringLiteral("Work")),
                          FilterPrefill{QStringLiteral("<i>Term</i>"), QStringLiteral("term"), QStringLiteral("a(b"),
                                        QStringLiteral("x.org")},
                          [] {}, *fixture.context, fixture.state, services);
    editor.loadFilter();
    QCOMPARE(editor.applicationNameLabel()->text(), QStringLiteral("<i>Term</i>"));
    QCOMPARE(editor.applicationNameLabel()->textFormat(), Qt::PlainText);
    QVERIFY(!editor.applicationLabel()->pixmap().isNull());
    QCOMPARE(editor.tagNameField()->text(), QString());
    QCOMPARE(editor.tagNameField()->placeholderText(), QStringLiteral("(Required)"));
    QCOMPARE(editor.expressionField(0)->text(), QStringLiteral("a(b"));
    QVERIFY(!editor.regexToggle(0)->isChecked() && !editor.regexToggle(1)->isChecked());
    QVERIFY(editor.isValidRegexAll());
    QVERIFY(editor.deleteButton()->isHidden());
}
