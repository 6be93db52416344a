// SPDX-License-Identifier: GPL-3.0-or-later
// ParseLines over the SpamAssassin public corpus, beside GMime's bare parse of the same messages.
// Fetch the corpus first: scripts/fetch_bench_corpus.sh (folder given by PRAVON_BENCH_CORPUS, default
// build/bench-corpus-eml).
#include "core/TextCodec.h"
#include "mime/MimeDecoder.h"
#include "model/TMailInformation.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {
// Bytes[i] and Lines[i] hold the same message. TotalBytes is the raw size summed over all
// messages, giving both benchmarks the same bytes-per-second base.
struct TCorpus
{
    QList<QByteArray> Bytes;
    QList<QStringList> Lines; // as the POP3 client hands them over
    qsizetype TotalBytes = 0;
};

const TCorpus& Corpus()
{
    // The static is built once, on the first call, which happens before any timed loop. Only *.eml
    // files are read, in name order, and unreadable files are skipped.
    static const TCorpus corpus = [] {
        TCorpus c;
        const QByteArray configured = qgetenv("PRAVON_BENCH_CORPUS");
        const QDir dir(configured.isEmpty() ? QStringLiteral("build/bench-corpus-eml")
                                            : QString::fromLocal8Bit(configured));
        for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            // Lines are decoded here, ahead of the benchmarks, so BM_ParseLines times only the
            // TMailInformation construction.
            c.Lines.append(TextCodec::DecodeFileLines(bytes));
            c.Bytes.append(bytes);
            c.TotalBytes += bytes.size();
        }
        return c;
    }();
    return corpus;
}

void BM_ParseLines(benchmark::State& state)
{
    const TCorpus& corpus = Corpus();
    if (corpus.Lines.isEmpty()) {
        state.SkipWithError("no corpus: run scripts/fetch_bench_corpus.sh");
        return;
    }
    for (auto _ : state) {
        for (const QStringList& lines : corpus.Lines) {
            TMailInformation mail(lines, QStringLiteral("U"), false);
            // Using MsgID keeps the parse result alive so the construction cannot be optimized
            // away.
            benchmark::DoNotOptimize(mail.MsgID);
        }
    }
    state.SetItemsProcessed(state.iterations() * corpus.Lines.size());
    state.SetBytesProcessed(state.iterations() * corpus.TotalBytes);
}

void BM_GMimeBareParse(benchmark::State& state)
{
    const TCorpus& corpus = Corpus();
    if (corpus.Bytes.isEmpty()) {
        state.SkipWithError("no corpus: run scripts/fetch_bench_corpus.sh");
        return;
    }
    for (auto _ : state) {
        for (const QByteArray& bytes : corpus.Bytes)
            benchmark::DoNotOptimize(TMimeDecoder::BareParse(bytes));
    }
    state.SetItemsProcessed(state.iterations() * corpus.Bytes.size());
    state.SetBytesProcessed(state.iterations() * corpus.TotalBytes);
}

BENCHMARK(BM_ParseLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GMimeBareParse)->Unit(benchmark::kMillisecond);

// Console output plus the messages-per-second figures, to print their ratio at the end.
class TRateReporter : public benchmark::ConsoleReporter
{
public:
    // Keeps each benchmark's last items_per_second under its name for main to compare.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                Rates[run.benchmark_name()] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Rates;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // operator[] yields 0 for a benchmark that was skipped or filtered out, and the ratio line
    // then stays unprinted.
    const double ours = reporter.Rates["BM_ParseLines"];
    const double bare = reporter.Rates["BM_GMimeBareParse"];
    std::printf("corpus: %lld messages\n", static_cast<long long>(Corpus().Bytes.size()));
    if (ours > 0 && bare > 0)
        std::printf("ParseLines: %.0f messages/s, GMime bare parse: %.0f messages/s, ratio %.2f\n", ours,
                    bare, ours / bare);
    return 0;
}
