#include "ModelTests.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int failures = 0;
    for (auto run : {runValueTypeTests, runSettingsTests, runProjectTreeTests})
        failures += run(argc, argv);
    return failures;
}
