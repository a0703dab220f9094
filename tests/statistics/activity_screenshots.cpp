// Grabs the activity list of a busy day into PNG files in the folder given as the first
// argument (default /tmp): the full and the compact table with the time entries shown, and
// the open context menu with its "Assign to" submenu. Needs a display (scripts/with-desktop).

#include "ActivityListFixture.h"

#include "statistics/ActivityMenu.h"
#include "statistics/ActivityView.h"
#include "storage/UsageQueries.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTableView>

#include <cstdio>

using namespace vemo;

namespace {

// The list's rows come from its loader's thread: wait for them, then let the widgets draw.
void settle(ActivityView& view)
{
    while (view.activityList().isReloading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
}

void save(const QPixmap& image, const QString& path)
{
    const bool isSaved = image.save(path);
    std::printf("%s %s (%dx%d)\n", isSaved ? "saved" : "FAILED", qPrintable(path), image.width(), image.height());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp"));
    test::ActivityListFixture f(QStringLiteral("Europe/Berlin"));
    const QStringList pages{"Inbox (3) - mail.example.org", "Pull request #42 & review", "Release notes <draft>",
                            "Weekly planning", "Search results: time tracking"};
    const QStringList urls{"https://mail.example.org/inbox", "https://code.example.org/pr/42",
                           "https://docs.example.org/notes", "", "https://search.example.org/?q=time"};
    int minute = 0;
    for (int i = 0; i < 60; ++i) {
        const int page = (i * 7) % pages.size();
        const FilterPtr& filter = page == 3 ? f.chat : f.mail;
        const qint64 duration = 20 + (i * 137) % 900;
        const QTime start(8 + minute / 60, minute % 60);
        recordUsages(*f.add(pages[page], urls[page], duration, start, filter), *f.store.context);
        minute += int(duration / 60) + 2;
    }
    f.store.context->save();

    ActivityView view(f.state, f.tree, *f.store.context, *f.store.settings);
    view.resize(1100, 720);
    f.state.setIsShowTimeEntries(true);
    view.show();
    settle(view);
    view.currentTable()->selectRow(1);
    settle(view);
    save(view.grab(), folder.filePath(QStringLiteral("vemo-activity-full.png")));

    f.state.setIsCompactColumns(true);
    f.state.setIsDetailUnified(true);
    settle(view);
    save(view.grab(), folder.filePath(QStringLiteral("vemo-activity-compact.png")));

    f.state.setIsCompactColumns(false);
    settle(view);
    view.currentTable()->selectRow(0);
    settle(view);
    QMenu* menu = makeActivityContextMenu(view.activityList(), &view);
    menu->popup(view.mapToGlobal(QPoint(300, 120)));
    settle(view);
    QAction* assign = menu->findChild<QAction*>(QStringLiteral("ActivityAssignButton"));
    menu->setActiveAction(assign);
    assign->menu()->popup(menu->mapToGlobal(menu->actionGeometry(assign).topRight()));
    settle(view);
    const QRect area = menu->geometry().united(assign->menu()->geometry()).adjusted(-20, -20, 20, 20);
    save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
         folder.filePath(QStringLiteral("vemo-activity-menu.png")));
    return 0;
}
