#include "support/SilencedStdout.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vemo::bench {

SilencedStdout::SilencedStdout()
{
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, STDOUT_FILENO);
    ::close(sink);
}

SilencedStdout::~SilencedStdout()
{
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
}

} // namespace vemo::bench
