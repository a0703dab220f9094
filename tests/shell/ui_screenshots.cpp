// Grabs the main window at its default size (with the getting-started hint, then with two
// projects in the Stats section), the settings window, the date-range window and the tray
// icon into PNG files in the folder given as the first argument (default /tmp).

#include "UiTestSupport.h"

#include "model/Records.h"
#include "platform/LoginItem.h"
#include "shell/DatePickerView.h"
#include "shell/MainWindow.h"
#include "shell/SettingsView.h"
#include "shell/TrayItem.h"
#include "widgets/FloatingWindow.h"
#include "widgets/MenuItems.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <memory>

using namespace vemo;

namespace {

void save(QWidget& widget, const QString& path)
{
    // Layout requests travel up one widget per round of posted events.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    const bool isSaved = widget.grab().save(path);
    std::printf("%s %s (%dx%d)\n", isSaved ? "saved" : "FAILED", qPrintable(path), widget.width(), widget.height());
}

class NoLoginItem final : public LoginItem {
public:
    std::optional<QString> registerItem() override { return std::nullopt; }
    std::optional<QString> unregisterItem() override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp"));
    test::ShellFixture fixture(test::wallClock(QStringLiteral("Europe/Berlin"), 2024, 3, 5, 10),
                               QStringLiteral("Europe/Berlin"));

    MainWindow window(fixture.state, *fixture.controller, fixture.treeModel);
    window.show();
    save(window, folder.filePath(QStringLiteral("vemo-main-window.png")));

    fixture.context->insert(std::make_shared<Project>(QStringLiteral("Work"), false));
    fixture.controller->rebuildProjectTree();
    fixture.state.setSingleSelection(menuItems().back().id);
    fixture.state.setMinSelectedDate(test::wallClock(QStringLiteral("Europe/Berlin"), 2024, 3, 1));
    save(window, folder.filePath(QStringLiteral("vemo-main-window-stats.png")));

    NoLoginItem loginItem;
    SettingsView settings(*fixture.settings, loginItem);
    settings.show();
    save(settings, folder.filePath(QStringLiteral("vemo-settings.png")));

    window.openDatePicker();
    FloatingWindow* picker = window.datePickerWindow();
    picker->activateWindow();
    save(*picker, folder.filePath(QStringLiteral("vemo-date-range.png")));

    // The tray icon as two common tray sizes ask for it.
    for (const int side : {22, 32}) {
        for (const int value : {100, 7}) {
            const QString path = folder.filePath(QStringLiteral("vemo-tray-%1-%2.png").arg(side).arg(value));
            const bool isSaved = makeTrayIcon(TrayItem::labelText(value)).pixmap(QSize(side, side)).save(path);
            std::printf("%s %s\n", isSaved ? "saved" : "FAILED", qPrintable(path));
        }
    }
    return 0;
}
