// vemo-minimal-window: an empty Qt main window of the size of Vemo's, the yardstick of
// scripts/measure-startup: what any Qt program pays to show such a window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1200, 760);
    window.show();
    return application.exec();
}
