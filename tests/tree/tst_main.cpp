#include "TreeTests.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

template <typename T>
int run(int argc, char** argv)
{
    T tests;
    return QTest::qExec(&tests, argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever runs these, the user's own settings and files stay untouched.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QApplication app(argc, argv);
    int status = 0;
    status |= run<TreeModelTests>(argc, argv);
    status |= run<TreeViewTests>(argc, argv);
    status |= run<ProjectEditorTests>(argc, argv);
    status |= run<FilterEditorTests>(argc, argv);
    status |= run<TreePathTests>(argc, argv);
    return status;
}
