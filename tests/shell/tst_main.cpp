#include "UiTests.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int failures = 0;
    for (auto run : {runMainWindowTests, runDatePickerTests, runSettingsViewTests})
        failures += run(argc, argv);
    return failures;
}
