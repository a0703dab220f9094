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

class TreeViewTests final : public QObject {
    Q_OBJECT

private slots:
    void clicksSelectAndEnable_data();
    void clicksSelectAndEnable();
    void rightClickKeepsTheSelection();
    void clicksKeepExpansionAndSelection();
    void showAndHideArchived();
    void rebuildRestoresSelectionAndExpansion();
    void relaunchKeepsOrderExpansionAndArchive();
    void rowMenus();
    void namesArePlainText();
};

class ProjectEditorTests final : public QObject {
    Q_OBJECT

private slots:
    void nameRule_data();
    void nameRule();
    void newProject();
    void builtInProject();
    void archiveAndRename();
    void cancelChangesNothing();
    void deleteCascades();
    void failedSaveWritesTheOldValuesBack();
    void missingProject();
    void windowsFromTheTree();
};

class FilterEditorTests final : public QObject {
    Q_OBJECT

private slots:
    void inputRules_data();
    void inputRules();
    void newFilterRulesSeeTrimmedTexts_data();
    void newFilterRulesSeeTrimmedTexts();
    void marksAndPlaceholdersFollowSwitches();
    void newFilterIsStoredTrimmedOnce();
    void editKeepsValuesOutsideThePickers();
    void builtInFilter();
    void deleteCascades();
    void failedSaveWritesTheOldValuesBack();
    void chooser_data();
    void chooser();
    void chooserListsInstalledApplications();
    void prefilled();
};

class TreePathTests final : public QObject {
    Q_OBJECT

private slots:
    void newProjectAndFilterClassifyACapture();
};
