#include "TreeTests.h"

#include <QApplication>
#include <QtTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TreeModelTests tests;
        status |= QTest::qExec(&tests, argc, argv);
    }
    return status;
}
