// SPDX-License-Identifier: GPL-3.0-or-later
// One check of an account with 2,000 new messages: log in, STAT, LIST, UIDL, fetch every message, build
// its record and classify it with all stages, QUIT. The server is the dovecot that bench/compare_check.py
// starts and fills (address in PRAVON_BENCH_POP3_*); the script prints the result beside the raw client
// figure of bench_pop3 on the same mailbox.
#include "core/PravonCore.h"
#include "core/QuietUiPort.h"
#include "retrieval/CheckCycle.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

QString Env(const char* name, const char* fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

void CheckAll(benchmark::State& state, bool contentFilter, bool pipelining = true)
{
    static int argc = 1;
    static char name[] = "bench_check";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const QString port = qEnvironmentVariable("PRAVON_BENCH_POP3_PORT");
    if (port.isEmpty()) {
        state.SkipWithError("run bench/compare_check.py, which starts the server");
        return;
    }
    TQuietUiPort ui;
    TPravonCore core(ui);
    core.Options.CheckOnline = false;
    core.Options.BlacklistActivated = false; // no DNS on a benchmark machine
    core.Options.AIFilter = contentFilter;   // on: whole messages below "MaxSize" and the content filter
    core.Check.Pop3.Pipelining = pipelining; // off: one command at a time even where the server pipelines
    TAccount& account = core.AddAccount();
    account.AccountName = QStringLiteral("Bench");
    account.Pop3Server = Env("PRAVON_BENCH_POP3_HOST", "localhost");
    account.Pop3Port = port;
    account.Login = Env("PRAVON_BENCH_POP3_USER", "bench");
    account.Password = Env("PRAVON_BENCH_POP3_PASSWORD", "");
    account.AuthType = TAuthType::UserPass;
    account.Enabled = true;

    int64_t messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetAccount(core, 1);
        core.FSeenIndex.clear();
        core.FMailEvents.clear();
        state.ResumeTiming();
        const int captured = CheckAccount(core, 1, true);
        if (captured <= 0) {
            state.SkipWithError(account.Status.toStdString().c_str());
            return;
        }
        messages += captured;
    }
    state.SetItemsProcessed(messages);
}

void BM_CheckAccountTop(benchmark::State& state)
{
    CheckAll(state, false);
}
void BM_CheckAccountContentFilter(benchmark::State& state)
{
    CheckAll(state, true);
}

// The same check without sending commands ahead (bench/compare_pipelining.py runs both behind a delay).
void BM_CheckAccountTopOneByOne(benchmark::State& state)
{
    CheckAll(state, false, false);
}

BENCHMARK(BM_CheckAccountTop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CheckAccountTopOneByOne)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CheckAccountContentFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
