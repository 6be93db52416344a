// SPDX-License-Identifier: GPL-3.0-or-later
// One master-password check (50,000 + 1,000 SHA-512 rounds) against OpenSSL's raw SHA-512 speed over the
// same number of 64-byte hashes. Run: cmake -DPRAVON_BUILD_BENCH=ON, build bench_crypto, run it.
#include "crypto/KeyDerivation.h"
#include "crypto/StringCipher.h"
#include "crypto/THVPasswordGenerator.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <openssl/sha.h>

namespace {

constexpr int kRounds = KeyDerivation::kPasswordIterations + KeyDerivation::kCheckIterations;

double RawSha512Seconds(int rounds)
{
    std::array<unsigned char, SHA512_DIGEST_LENGTH> digest{};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        SHA512(digest.data(), digest.size(), digest.data());
    benchmark::DoNotOptimize(digest);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PasswordCheck(benchmark::State& state)
{
    const QByteArray salt = "AbCdEfGh12345678!?Xy";
    const QByteArray checkSalt = "Xy?!87654321hGfEdCbA";
    double checkSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray key =
            DeriveKey("Geheim123", salt, KeyDerivation::kPasswordIterations, KeyDerivation::kKeyLength);
        benchmark::DoNotOptimize(DeriveCheckValue(key, checkSalt));
        checkSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        rawSeconds += RawSha512Seconds(kRounds);
        state.ResumeTiming();
    }
    state.counters["sha512_per_s"] =
        benchmark::Counter(static_cast<double>(kRounds), benchmark::Counter::kIsIterationInvariantRate);
    // Time of the same number of raw SHA-512 calls divided by the check's time, measured alternately.
    state.counters["speed_vs_raw_sha512"] = checkSeconds > 0 ? rawSeconds / checkSeconds : 0;
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

// The same number of SHA-512 calls over a 64-byte digest, straight through OpenSSL: the ratio of the two
// "sha512_per_s" counters shows the derivation's overhead (it should be close to 1).
void BM_RawSha512(benchmark::State& state)
{
    std::array<unsigned char, SHA512_DIGEST_LENGTH> digest{};
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i)
            SHA512(digest.data(), digest.size(), digest.data());
        benchmark::DoNotOptimize(digest);
    }
    state.counters["sha512_per_s"] =
        benchmark::Counter(static_cast<double>(kRounds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawSha512)->Unit(benchmark::kMillisecond);

void BM_EncryptString(benchmark::State& state)
{
    const QByteArray key(100, 'k');
    const QByteArray plain(static_cast<qsizetype>(state.range(0)), 'p');
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptString(plain, key));
}
BENCHMARK(BM_EncryptString)->Arg(16)->Arg(100);

void BM_GenerateSalt(benchmark::State& state)
{
    THVPasswordGenerator generator;
    generator.GenerateSalt();
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.GenerateSalt());
}
BENCHMARK(BM_GenerateSalt)->Unit(benchmark::kMillisecond);

} // namespace
