#include "CaptureTests.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int failures = 0;
    for (auto run : {vemo::test::runSamplingTests, vemo::test::runMergeTests, vemo::test::runRecordingTests,
                     vemo::test::runJournalTests})
        failures += run(argc, argv);
    return failures;
}
