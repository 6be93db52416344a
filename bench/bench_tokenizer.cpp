// SPDX-License-Identifier: GPL-3.0-or-later
// Speed and memory of the content filter: loading and saving a large learned table, scoring and learning.
#include "classify/ContentFilter.h"
#include "model/TMailInformation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {
// Builds a learned-table text with three CRLF-terminated lines per token: the name "token"
// followed by i * 7919, then i % 13, then i % 5 + 1. For i = 2 the lines are "token15838", "2" and
// "3".
QByteArray TableBytes(int tokens)
{
    QByteArray content;
    // The 24 bytes per token fit the largest records. At i near 300000 the name has 5 + 10 digits,
    // so 15 + 2 bytes of CRLF, plus "12\r\n" and "5\r\n", gives 24.
    content.reserve(tokens * 24);
    for (int i = 0; i < tokens; ++i) {
        content += "token";
        // The product needs 64 bits: i * 7919 passes the int range once i exceeds about 271000,
        // which the 300000-token table reaches.
        content += QByteArray::number(qint64(i) * 7919);
        content += "\r\n";
        content += QByteArray::number(i % 13);
        content += "\r\n";
        content += QByteArray::number(i % 5 + 1);
        content += "\r\n";
    }
    return content;
}

// Bytes currently allocated from the heap.
double HeapBytes()
{
    // With glibc, uordblks counts the bytes in use in the heap arenas and hblkhd the bytes in
    // separately mapped blocks. The sum takes in both small and large allocations.
    return double(mallinfo2().uordblks) + double(mallinfo2().hblkhd);
}

// One directory lives for the whole process and is shared by every benchmark, so each table file
// is written only once.
const QTemporaryDir& TempDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString TableFile(int tokens)
{
    const QString path = QDir(TempDir().path()).filePath(QStringLiteral("table%1.afi").arg(tokens));
    // The file is written only when it is absent, so later calls with the same count reuse it. If
    // opening fails, the path is still returned and the load reads nothing.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(TableBytes(tokens));
    }
    return path;
}

TMailInformation SampleMail(int seed)
{
    TMailInformation mail;
    mail.Subject = QStringLiteral("Angebot %1: Sparen Sie jetzt bei Ihrer Bestellung").arg(seed);
    QString body;
    for (int line = 0; line < 60; ++line)
        body +=
            QStringLiteral("<p>Liebe Kundin, lieber Kunde, besuchen Sie http://www.example%1.com/angebot/%2 "
                           "oder schreiben Sie an info%2@example.de &amp; sparen Sie token%3 heute.</p>\r\n")
                .arg(seed)
                .arg(line)
                .arg((seed * 31 + line) * 7919);
    mail.Body = body;
    return mail;
}
} // namespace

static void BM_LoadTable(benchmark::State& state)
{
    const int tokens = static_cast<int>(state.range(0));
    const QString path = TableFile(tokens);
    double memory = 0;
    // The heap growth of a single load is measured, and the value kept is the one from the last
    // iteration.
    for (auto _ : state) {
        const double before = HeapBytes();
        TZNTokenizer t;
        t.LoadFromFile(path);
        memory = HeapBytes() - before;
        benchmark::DoNotOptimize(t.NumWordsLearned());
        // Clearing the table runs with timing paused, so only the load is timed.
        state.PauseTiming();
        t.ResetLearned();
        state.ResumeTiming();
    }
    state.counters["tokens"] = tokens;
    state.counters["heap_MB"] = memory / (1024.0 * 1024.0);
    state.counters["file_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}
// Three fixed iterations, because each load of 300000 tokens takes a long time.
BENCHMARK(BM_LoadTable)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SaveTable(benchmark::State& state)
{
    TZNTokenizer t;
    // The table is loaded once, outside the loop, and each iteration writes it over the same
    // output file.
    t.LoadFromFile(TableFile(static_cast<int>(state.range(0))));
    const QString out = QDir(TempDir().path()).filePath(QStringLiteral("saved.afi"));
    for (auto _ : state)
        benchmark::DoNotOptimize(t.SaveToFile(out));
}
BENCHMARK(BM_SaveTable)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_JudgeMail(benchmark::State& state)
{
    TContentFilter filter;
    // TableFile caches the file, so this reuses the table written for the load benchmarks.
    filter.Tokenizer().LoadFromFile(TableFile(300000));
    const TMailInformation mail = SampleMail(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.Judge(mail));
    state.SetItemsProcessed(state.iterations());
    // The size counts QString characters, not encoded bytes.
    state.SetBytesProcessed(state.iterations() * (mail.Body.size() + mail.Subject.size()));
}
BENCHMARK(BM_JudgeMail)->Unit(benchmark::kMicrosecond);

static void BM_LearnMail(benchmark::State& state)
{
    TContentFilter filter;
    int seed = 0;
    for (auto _ : state) {
        // A fresh seed per iteration adds new tokens each time, and the flag alternates by parity.
        // The learned table therefore keeps growing across iterations.
        ++seed;
        benchmark::DoNotOptimize(filter.LearnMail(SampleMail(seed), seed % 2 == 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LearnMail)->Unit(benchmark::kMicrosecond);

static void BM_NormalizeText(benchmark::State& state)
{
    const TMailInformation mail = SampleMail(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(TZNTokenizer::NormalizeText(mail.Body));
    // Doubled because QString holds UTF-16, which takes two bytes per character.
    state.SetBytesProcessed(state.iterations() * mail.Body.size() * 2);
}
BENCHMARK(BM_NormalizeText);
