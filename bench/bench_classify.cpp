// SPDX-License-Identifier: GPL-3.0-or-later
// The whole classification pipeline (ClassifyMail, all stages, DNS off) over the SpamAssassin public corpus,
// beside bogofilter's classification rate on the same messages in the same run.
//
//   scripts/fetch_bench_corpus.sh && build/bench/bench/bench_classify
//
// Every second message (by file name) trains the content filter and bogofilter, so both judge the other
// half with a learned table of realistic size. Messages are taken as a check captures them: the whole
// message below "MaxSize" octets, else the header and the first 100 body lines. Shipped rules and
// signatures are loaded. Pravon must reach three times bogofilter's rate; the program says so at the end and
// exits with 3 when it does not.
#include "app/headless/MessageCapture.h"
#include "classify/Classifier.h"
#include "classify/RulesFile.h"
#include "core/PravonCore.h"
#include "core/QuietUiPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {
struct TSample
{
    QString Path;
    bool Spam = false;
    QStringList Lines;
};

QString CorpusDir()
{
    const QByteArray configured = qgetenv("PRAVON_BENCH_CORPUS");
    return configured.isEmpty() ? QStringLiteral("build/bench-corpus-eml")
                                : QString::fromLocal8Bit(configured);
}

struct TBench
{
    TQuietUiPort Port;
    TPravonCore Core{Port};
    QList<TSample> Training, Testing;
    double PravonRate = 0;

    bool Setup()
    {
        TOptions& o = Core.Options;
        o.Log = false;
        o.Autolearn = false; // the table stays the same for every round
        o.BlocklistServers.clear();
        const QString sourceData =
            QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../data/");
        RulesFile::LoadRulesFile(sourceData + QStringLiteral("BaseRules.rul"), &Core.FRules);
        Core.Classifier().FSignatures.LoadFromFile(sourceData + QStringLiteral("Redistribute.def"));

        // Every second message trains, the others are judged; each is taken as a check captures it.
        int count = 0;
        MessageFiles::ReadMessages(
            {CorpusDir()},
            [&](TFileMessage&& message) {
                const bool spam = QFileInfo(message.File).fileName().startsWith(QStringLiteral("spam"));
                (count++ % 2 == 0 ? Training : Testing)
                    .append({message.File, spam, MessageCapture::CapturedLines(message, o)});
                return true;
            },
            [](const QString&) {});
        for (const TSample& sample : std::as_const(Training))
            Core.ContentFilter.LearnMail(TMailInformation(sample.Lines, QStringLiteral("T"), true),
                                         !sample.Spam);
        Core.AddAccount().AccountName = QStringLiteral("Bench");
        return !Testing.isEmpty();
    }
};

TBench& Bench()
{
    static TBench bench;
    return bench;
}

void BM_ClassifyMail(benchmark::State& state)
{
    TBench& b = Bench();
    TAccount& account = *b.Core.AccountByNumber(1);
    std::vector<TMailInformation> pristine;
    for (const TSample& sample : std::as_const(b.Testing))
        pristine.emplace_back(sample.Lines, sample.Path, true);
    int spam = 0;
    for (auto _ : state) {
        state.PauseTiming();
        account.Mails.Clear();
        for (const TMailInformation& mail : pristine)
            account.Mails.Add(mail);
        b.Core.FMailEvents.clear();
        b.Core.FPendingDeletes.clear();
        state.ResumeTiming();
        for (int i = 0; i < account.Mails.Count(); ++i)
            b.Core.Classifier().ClassifyMail(0, i, Stage::All, true);
        state.PauseTiming();
        spam = 0;
        const TOptions& o = b.Core.Options;
        for (int i = 0; i < account.Mails.Count(); ++i) {
            VerdictLabel(*account.Mails.Items(i), o.SpamPointLimit, o.BayesLimit, o.AIFilter);
            spam += account.Mails.Items(i)->Spam ? 1 : 0;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * account.Mails.Count());
    state.counters["spam_found"] = spam;
    state.counters["messages"] = account.Mails.Count();
    int spamSamples = 0;
    for (const TSample& sample : std::as_const(b.Testing))
        spamSamples += sample.Spam ? 1 : 0;
    state.counters["spam_in_corpus"] = spamSamples;
}

// bogofilter learns the training half in bulk, then classifies the test half in one process (timed).
double BogofilterRate(const TBench& b)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("bogofilter"));
    if (program.isEmpty())
        return 0;
    QTemporaryDir home;
    const auto run = [&](const QStringList& arguments, const QStringList& files) {
        QProcess process;
        process.start(program, QStringList{QStringLiteral("-d"), home.path()} + arguments + files);
        process.waitForFinished(-1);
        return process.exitStatus() == QProcess::NormalExit;
    };
    QStringList spam, ham, test;
    for (const TSample& s : b.Training)
        (s.Spam ? spam : ham).append(s.Path);
    for (const TSample& s : b.Testing)
        test.append(s.Path);
    if (!run({QStringLiteral("-s"), QStringLiteral("-B")}, spam) ||
        !run({QStringLiteral("-n"), QStringLiteral("-B")}, ham))
        return 0;
    QElapsedTimer clock;
    clock.start();
    if (!run({QStringLiteral("-B")}, test))
        return 0;
    return test.size() / (clock.nsecsElapsed() / 1e9);
}

class TRateReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                Bench().PravonRate = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!Bench().Setup()) {
        std::fprintf(stderr, "no corpus in %s: run scripts/fetch_bench_corpus.sh\n", qPrintable(CorpusDir()));
        return 1;
    }
    benchmark::RegisterBenchmark("BM_ClassifyMail", BM_ClassifyMail)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    TRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bogofilter = BogofilterRate(Bench());
    std::printf("\n%-44s %10.0f messages/s\n", "Pravon ClassifyMail (all stages, DNS off)",
                Bench().PravonRate);
    if (bogofilter <= 0) {
        std::printf("bogofilter not found or failed (apt install bogofilter)\n");
        return 0;
    }
    std::printf("%-44s %10.0f messages/s\n", "bogofilter -B (whole process)", bogofilter);
    constexpr double kGoal = 3.0;
    const bool fastEnough = Bench().PravonRate >= kGoal * bogofilter;
    std::printf("ratio %.2f: %s\n", Bench().PravonRate / bogofilter,
                fastEnough ? "at least three times bogofilter's rate"
                           : "BELOW three times bogofilter's rate");
    benchmark::Shutdown();
    return fastEnough ? 0 : 3;
}
