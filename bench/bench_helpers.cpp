// Cost of the filter match that the capture engine runs for every filter of an application at
// every ended capture, and how long a runaway pattern holds the thread before it is cut off.
#include "model/SharedHelpers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString title = QStringLiteral("Pull request #4312: Fix the merge of open captures · vemo/vemo - Web Browser");

void BM_FirstRegexMatchCached(benchmark::State& state)
{
    const QString pattern = QStringLiteral("(?i)pull request #[0-9]+");
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::firstRegexMatch(pattern, title));
}
BENCHMARK(BM_FirstRegexMatchCached);

// What every match would cost if each compiled its pattern afresh.
void BM_CompilePattern(benchmark::State& state)
{
    const QString pattern = QStringLiteral("(?i)pull request #[0-9]+");
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::isValidRegex(pattern));
}
BENCHMARK(BM_CompilePattern);

void BM_FirstRegexMatchRunawayCutOff(benchmark::State& state)
{
    const QString text = QString(40, u'a') + u'c';
    // Every cut-off prints its error line; keep it out of the report.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, STDOUT_FILENO);
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::firstRegexMatch(QStringLiteral("(a+)+b"), text));
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(sink);
    ::close(saved);
}
BENCHMARK(BM_FirstRegexMatchRunawayCutOff)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
