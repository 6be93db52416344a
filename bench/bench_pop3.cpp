// SPDX-License-Identifier: GPL-3.0-or-later
// One check's worth of POP3 traffic: log in, then TOP n 100 for every message, then QUIT, over plain TCP
// and over TLS. The server is the dovecot that bench/compare_pop3.py starts and fills; it passes the
// address in PRAVON_BENCH_POP3_* and the CA in PRAVON_CA_FILE. The script runs Python's poplib on the
// same mailbox for comparison.
#include "retrieval/Pop3Client.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

QString Env(const char* name, const char* fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

void TopAll(benchmark::State& state, bool tls)
{
    const QString port = qEnvironmentVariable(tls ? "PRAVON_BENCH_POP3S_PORT" : "PRAVON_BENCH_POP3_PORT");
    if (port.isEmpty()) {
        state.SkipWithError("run bench/compare_pop3.py, which starts the server");
        return;
    }
    int64_t messages = 0;
    int64_t octets = 0;
    for (auto _ : state) {
        TPop3Client client;
        client.Settings.Host = Env("PRAVON_BENCH_POP3_HOST", "localhost");
        client.Settings.Port = static_cast<quint16>(port.toUInt());
        client.Settings.TlsMode = tls ? TSslType::ImplicitTls : TSslType::None;
        client.Settings.Login = Env("PRAVON_BENCH_POP3_USER", "bench");
        client.Settings.Password = Env("PRAVON_BENCH_POP3_PASSWORD", "");
        QString error;
        int count = 0;
        qint64 size = 0;
        if (!client.Connect(&error) || !client.Stat(&count, &size, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        QStringList lines;
        for (int n = 1; n <= count; ++n) {
            if (!client.Top(n, 100, &lines, &error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            for (const QString& line : lines)
                octets += line.size() + 2;
            benchmark::DoNotOptimize(lines);
        }
        client.Disconnect();
        messages += count;
    }
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(octets);
}

void BM_Pop3TopAllPlain(benchmark::State& state)
{
    TopAll(state, false);
}
void BM_Pop3TopAllTls(benchmark::State& state)
{
    TopAll(state, true);
}

BENCHMARK(BM_Pop3TopAllPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pop3TopAllTls)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
