#pragma once

// The test classes of the shell's windows; tst_main.cpp runs them one after another.
int runMainWindowTests(int argc, char** argv);
int runDatePickerTests(int argc, char** argv);
int runSettingsViewTests(int argc, char** argv);
