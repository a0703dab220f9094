#pragma once

// The test classes of the model area; tst_main.cpp runs them one after another.
int runValueTypeTests(int argc, char** argv);
int runSettingsTests(int argc, char** argv);
int runProjectTreeTests(int argc, char** argv);
