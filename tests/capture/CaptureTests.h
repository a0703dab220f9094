#pragma once

// The test classes of the capture area; tst_main.cpp runs them one after another.
namespace vemo::test {
int runSamplingTests(int argc, char** argv);
int runMergeTests(int argc, char** argv);
int runRecordingTests(int argc, char** argv);
int runJournalTests(int argc, char** argv);
} // namespace vemo::test
