#pragma once

#include <QObject>

// The test classes of the tree area; tst_main.cpp runs them one after another.

class TreeModelTests final : public QObject {
    Q_OBJECT

private slots:
    void passesTheModelTester();
    void valueChangesKeepTheRows();
    void movesKeepOffsetsOfHiddenItems_data();
    void movesKeepOffsetsOfHiddenItems();
    void filterMovesStayInTheirProject();
    void refusedDrops_data();
    void refusedDrops();
    void editsFollowWithoutReset();
};
