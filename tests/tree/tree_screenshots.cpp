// Grabs the sidebar tree, the project editor (new, the built-in project), the filter editor
// (new, prefilled, the built-in filter, an invalid expression) and the application chooser into
// PNG files in the folder given as the first argument (default /tmp).

#include "TreeTestSupport.h"

#include "shell/MainWindow.h"
#include "tree/ApplicationChooser.h"
#include "tree/FilterEditView.h"
#include "tree/ProjectEditView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

using namespace vemo;

namespace {

void save(QWidget& widget, const QString& path)
{
    widget.show();
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    const bool isSaved = widget.grab().save(path);
    std::printf("%s %s (%dx%d)\n", isSaved ? "saved" : "FAILED", qPrintable(path), widget.width(), widget.height());
}

void writeEntry(const QString& folder, const QString& id, const QString& name, const QString& icon)
{
    QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    file.open(QIODevice::WriteOnly);
    file.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + icon + "\nExec=" + id + "\n").toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("applications"));
    const QString applications = data.filePath(QStringLiteral("applications"));
    writeEntry(applications, QStringLiteral("org.example.Editor"), QStringLiteral("Text Editor"),
               QStringLiteral("accessories-text-editor"));
    writeEntry(applications, QStringLiteral("org.example.Terminal"), QStringLiteral("Terminal"),
               QStringLiteral("utilities-terminal"));
    writeEntry(applications, QStringLiteral("org.example.Browser"), QStringLiteral("Web Browser"),
               QStringLiteral("web-browser"));
    writeEntry(applications, QStringLiteral("org.example.Mail"), QStringLiteral("Mail & Calendar"),
               QStringLiteral("mail-client"));
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8());
    QApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp"));

    test::TreeViewFixture fixture(
        {{QStringLiteral("Work"), {QStringLiteral("Mail"), QStringLiteral("Code review")}},
         {QStringLiteral("Old client*"), {QStringLiteral("Legacy")}},
         {QStringLiteral("A rather long project name"), {QStringLiteral("Reading & <notes>")}}});
    fixture.view.reset();
    fixture.addUsage(QStringLiteral("Mail"), 3 * 3600 + 25 * 60);
    fixture.addUsage(QStringLiteral("Code review"), 40 * 60);
    fixture.addUsage(QStringLiteral("Legacy"), 30);
    fixture.addUsage(QStringLiteral("Reading & <notes>"), 75 * 60);
    fixture.treeModel.setIsShowArchivedProject(true);
    MainWindow window(fixture.state, *fixture.controller, fixture.treeModel);
    window.show();
    fixture.treeModel.setIsShowArchivedProject(true);
    fixture.state.toggleForceUpdate();
    QWidget* sidebar = window.treeView()->parentWidget();
    save(*sidebar, folder.filePath(QStringLiteral("tree-sidebar.png")));

    ProjectEditView newProject(
        fixture.treeModel, std::nullopt, [] {}, *fixture.context);
    save(newProject, folder.filePath(QStringLiteral("tree-project-new.png")));
    ProjectEditView others(
        fixture.treeModel, fixture.projectId(QStringLiteral("Others")), [] {}, *fixture.context);
    save(others, folder.filePath(QStringLiteral("tree-project-others.png")));

    const QUuid work = fixture.projectId(QStringLiteral("Work"));
    FilterEditView newFilter(
        fixture.treeModel, work, std::nullopt, [] {}, *fixture.context, fixture.state);
    save(newFilter, folder.filePath(QStringLiteral("tree-filter-new.png")));
    FilterEditView prefilled(
        fixture.treeModel, work,
        FilterPrefill{QStringLiteral("Text Editor"), QStringLiteral("org.example.Editor"), QStringLiteral("notes.txt"),
                      QString()},
        [] {}, *fixture.context, fixture.state);
    save(prefilled, folder.filePath(QStringLiteral("tree-filter-prefilled.png")));
    FilterEditView unassigned(
        fixture.treeModel, fixture.projectId(QStringLiteral("Others")), fixture.filterId(QStringLiteral("Unassigned")),
        [] {}, *fixture.context, fixture.state);
    save(unassigned, folder.filePath(QStringLiteral("tree-filter-unassigned.png")));
    FilterEditView invalid(
        fixture.treeModel, work, fixture.filterId(QStringLiteral("Mail")), [] {}, *fixture.context, fixture.state);
    invalid.show();
    invalid.regexToggle(0)->setChecked(true);
    invalid.expressionField(0)->setText(QStringLiteral("inbox (unread"));
    save(invalid, folder.filePath(QStringLiteral("tree-filter-invalid.png")));

    ApplicationChooser chooser;
    save(chooser, folder.filePath(QStringLiteral("tree-chooser.png")));
    return 0;
}
