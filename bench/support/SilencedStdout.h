#pragma once

namespace vemo::bench {

// Sends standard output to /dev/null while it lives, so that the lines a measured path prints
// stay out of the report.
class SilencedStdout {
public:
    SilencedStdout();
    ~SilencedStdout();
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int m_saved;
};

} // namespace vemo::bench
