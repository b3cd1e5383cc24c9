// The worst pages for the parsers at the 1 MiB page cap: a PornoTube answer
// of nothing but '&', MetaCafe player variables of "a&" repeated, and a
// stream address of "%2F" repeated. Each should take well under 20 ms.

#include "sites/PageCuts.h"
#include "sites/UnescapeUrl.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

constexpr qsizetype kPage = 1 << 20;

void PornoTubeAnswerOfAmpersands(benchmark::State& state)
{
    const QString answer(kPage, u'&');
    for (auto _ : state)
        benchmark::DoNotOptimize(CutPornoTubeAnswer(answer));
}

void MetaCafeVariablesOfPairs(benchmark::State& state)
{
    const QString head = QStringLiteral(
        "<title>Clip</title><param name=\"flashvars\" value=\"mediaURL=http%3A%2F%2Fv.example%2Fa.flv&");
    const QString page = head + QStringLiteral("a&").repeated((kPage - head.size()) / 2) +
                         QStringLiteral("\"/>");
    for (auto _ : state)
        benchmark::DoNotOptimize(CutMetaCafePage(page));
}

void EscapedSlashes(benchmark::State& state)
{
    const QString url = QStringLiteral("%2F").repeated(kPage / 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(UnescapeUrl(url));
}

}  // namespace

BENCHMARK(PornoTubeAnswerOfAmpersands)->Unit(benchmark::kMillisecond);
BENCHMARK(MetaCafeVariablesOfPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(EscapedSlashes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
