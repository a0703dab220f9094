#include "TreeTests.h"
#include "TreeTestSupport.h"

#include "../capture/CaptureTestSupport.h"
#include "model/SharedState.h"
#include "storage/ActivityQueries.h"
#include "tree/FilterEditView.h"
#include "tree/ProjectEditView.h"
#include "widgets/FloatingWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace vemo;
using namespace vemo::test;

namespace {

QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The editor of the open window with this title.
template <typename View>
View* openEditor(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<FloatingWindow*>(widget);
        if (window && window->isVisible() && window->windowTitle() == title)
            return qobject_cast<View*>(window->content());
    }
    return nullptr;
}

} // namespace

// From the root row's menu a project, from its row a filter for an application with a title
// expression; a capture of that application then counts under the filter.
void TreePathTests::newProjectAndFilterClassifyACapture()
{
    TreeViewFixture fixture({});
    const QString entryPath = fixture.directory.filePath(QStringLiteral("org.example.Tool.desktop"));
    QFile entry(entryPath);
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    entry.close();
    EditorServices services;
    services.chooseApplication = [entryPath](QWidget*) { return std::optional<QString>(entryPath); };
    services.applicationIcon = [](const QString&) { return std::optional<QIcon>(); };
    fixture.view = std::make_unique<ProjectTreeView>(fixture.treeModel, fixture.state, *fixture.context,
                                                     *fixture.settings, services);
    fixture.view->show();

    std::unique_ptr<QMenu> menu(fixture.view->makeMenu(fixture.row(QStringLiteral("Projects"))));
    actionNamed(menu.get(), QStringLiteral("New Project"))->trigger();
    auto* projectEditor = openEditor<ProjectEditView>(QStringLiteral("New Project"));
    QVERIFY(projectEditor);
    projectEditor->nameField()->setText(QStringLiteral("Client"));
    projectEditor->saveButton()->click();
    QCoreApplication::processEvents();
    QVERIFY(fixture.row(QStringLiteral("Client")).isValid());

    menu.reset(fixture.view->makeMenu(fixture.row(QStringLiteral("Client"))));
    actionNamed(menu.get(), QStringLiteral("New Filter"))->trigger();
    auto* filterEditor = openEditor<FilterEditView>(QStringLiteral("New Filter"));
    QVERIFY(filterEditor);
    filterEditor->selectButton()->click();
    filterEditor->tagNameField()->setText(QStringLiteral("Design"));
    filterEditor->expressionField(0)->setText(QStringLiteral("mockup"));
    QVERIFY(filterEditor->saveButton()->isEnabled());
    filterEditor->saveButton()->click();
    QCoreApplication::processEvents();
    const QModelIndex design = fixture.row(QStringLiteral("Design"));
    QVERIFY(design.isValid());
    QCOMPARE(design.parent().data().toString(), QStringLiteral("Client"));

    // Two minutes in front, then the capture ends as at quit.
    FakeProbe probe;
    FakeCatalog catalog;
    FakeRunner runner;
    CaptureEngine engine(probe, catalog, runner, *fixture.settings);
    FrontWindow window;
    window.windowId = 7;
    window.title = QStringLiteral("mockup v2 - Tool");
    window.wmClassClass = QStringLiteral("Tool");
    catalog.byWmClass.insert(window.wmClassClass, AppEntry{QStringLiteral("org.example.Tool"), QStringLiteral("Tool"), {}});
    probe.window = window;
    installedAppBundleIds() = QStringList{QStringLiteral("org.example.Tool")};
    // One sample per timer interval; the capture's duration counts them.
    const qint64 interval = qint64(fixture.settings->timerInterval() * 1000);
    for (qint64 elapsed = 0; elapsed <= 120 * 1000; elapsed += interval) {
        engine.captureTick(*fixture.context);
        fixture.clock.advance(interval);
    }
    engine.endAllCaptures(*fixture.context);

    installedAppBundleIds().clear();
    const auto activities = fetchActivities(fixture.state.minSelectedDate(), fixture.state.maxSelectedDate(), *fixture.context);
    QCOMPARE(activities.size(), size_t(1));
    QCOMPARE(activities.front()->filterId(), design.data(ProjectTreeItemModel::IdRole).toUuid());

    fixture.state.toggleForceUpdate();
    QCOMPARE(fixture.row(QStringLiteral("Design")).data(ProjectTreeItemModel::DurationTextRole).toString(),
             QStringLiteral(" 2m "));
    QCOMPARE(fixture.row(QStringLiteral("Client")).data(ProjectTreeItemModel::DurationTextRole).toString(),
             QStringLiteral(" 2m "));
}
