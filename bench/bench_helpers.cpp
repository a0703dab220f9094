// Cost of the filter match that the capture engine runs for every filter of an application at
// every ended capture, and how long a runaway pattern holds the thread before it is cut off.
#include "model/SharedHelpers.h"
#include "support/SilencedStdout.h"

#include <benchmark/benchmark.h>

namespace {

const QString title = QStringLiteral("Pull request #4312: Fix the merge of open captures · vemo/vemo - Web Browser");
const QString japaneseTitle =
    QStringLiteral("プルリクエスト #4312: 開いているキャプチャの統合を直す · vemo - ウェブブラウザ");

void BM_FirstRegexMatchCached(benchmark::State& state)
{
    const QString pattern = QStringLiteral("(?i)pull request #[0-9]+");
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::firstRegexMatch(pattern, title));
}
BENCHMARK(BM_FirstRegexMatchCached);

// The same as the capture engine runs it, charged to a recording's budget.
void BM_FirstRegexMatchCachedWithBudget(benchmark::State& state)
{
    const QString pattern = QStringLiteral("(?i)pull request #[0-9]+");
    vemo::MatchBudget budget(std::chrono::hours(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::firstRegexMatch(pattern, title, &budget));
}
BENCHMARK(BM_FirstRegexMatchCachedWithBudget);

// A match whose bounds lie between non-Latin letters, so that the character rules are asked.
void BM_FirstRegexMatchBesideNonLatin(benchmark::State& state)
{
    const QString pattern = QStringLiteral("キャプチャ");
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::firstRegexMatch(pattern, japaneseTitle));
}
BENCHMARK(BM_FirstRegexMatchBesideNonLatin);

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
    // Every cut-off prints its error line.
    const vemo::bench::SilencedStdout silenced;
    for (auto _ : state)
        benchmark::DoNotOptimize(vemo::firstRegexMatch(QStringLiteral("(a+)+b"), text));
}
BENCHMARK(BM_FirstRegexMatchRunawayCutOff)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
