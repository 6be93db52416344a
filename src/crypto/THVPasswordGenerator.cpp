// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/THVPasswordGenerator.h"

#include "crypto/LazyOpenssl.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

namespace {

// 51 rounds of 20-byte SHA-1 digests overwrite bytes 0 to 1019 of the 1024-byte pool.
constexpr int kHashRounds = 51;
// Largest number of bytes one AddEntropy call takes; longer values are cut to their first 32
// bytes.
constexpr int kMaxEntropyChunk = 32;

// Feeds the raw object bytes of a value, up to 32 of them.
template <typename T> void AddValue(THVPasswordGenerator& generator, const T& value)
{
    generator.AddEntropy(&value, static_cast<int>(sizeof value));
}

// A clock that cannot be read leaves ts zeroed, and those zeros are fed.
void AddClock(THVPasswordGenerator& generator, clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    AddValue(generator, ts);
}

} // namespace

THVPasswordGenerator::THVPasswordGenerator()
{
    // One collection per second, but only after SetTimerEnabled(true) starts the timer.
    FEntropyTimer.setInterval(1000);
    QObject::connect(&FEntropyTimer, &QTimer::timeout, [this] { CollectSystemEntropy(); });
}

THVPasswordGenerator::~THVPasswordGenerator()
{
    FEntropyTimer.stop();
    // Not OPENSSL_cleanse: every run ends here, and a run that never used cryptography would load
    // libcrypto only for this.
    explicit_bzero(FPool.data(), FPool.size());
}

// True for ASCII punctuation other than 0x23 and 0x24, and for the listed single bytes.
bool THVPasswordGenerator::IsSpecial(unsigned char b)
{
    const bool punctuation = (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) ||
                             (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
    if (punctuation)
        return b != 0x23 && b != 0x24;
    switch (b) {
    case 0x80:
    case 0xA7:
    case 0xB0:
    case 0xB4:
    case 0xC4:
    case 0xD6:
    case 0xDC:
    case 0xDF:
    case 0xE4:
    case 0xF6:
    case 0xFC:
        return true;
    default:
        return false;
    }
}

void THVPasswordGenerator::ShufflePool()
{
    // Position 1023 is never drawn, as in the original pool.
    for (int n = 0; n < kPoolSize; ++n) {
        const uint32_t i = FRandom.Next(kPoolSize - 1);
        const uint32_t j = FRandom.Next(kPoolSize - 1);
        std::swap(FPool[i], FPool[j]);
    }
}

void THVPasswordGenerator::AddEntropy(const void* data, int count)
{
    // Negative counts become 0. When the chunk would run past the pool end, writing starts again
    // at position 0.
    count = std::clamp(count, 0, kMaxEntropyChunk);
    if (FFillPosition + count > kPoolSize)
        FFillPosition = 0;
    std::memcpy(FPool.data() + FFillPosition, data, static_cast<size_t>(count));
    FFillPosition += count;
    ShufflePool();
    unsigned char digest[SHA_DIGEST_LENGTH];
    // Each round hashes the whole pool including the digests of earlier rounds and writes its
    // digest into the next 20-byte slot, so the hashes build on each other.
    for (int k = 0; k < kHashRounds; ++k) {
        SHA1(FPool.data(), FPool.size(), digest);
        std::memcpy(FPool.data() + k * SHA_DIGEST_LENGTH, digest, SHA_DIGEST_LENGTH);
    }
    OPENSSL_cleanse(digest, sizeof digest);
}

void THVPasswordGenerator::SeedPool()
{
    // The generator is seeded from the clock in milliseconds, cut to 32 bits.
    FRandom.SetSeed(static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()));
    for (int n = 0; n < kPoolSize; ++n) {
        // Next(255) yields 0 to 254; each byte goes through a full AddEntropy, so seeding shuffles
        // and rehashes the pool 1024 times.
        const unsigned char byte = static_cast<unsigned char>(FRandom.Next(255));
        AddEntropy(&byte, 1);
    }
    // Set before the collection below, which sets it too.
    FSeeded = true;
    CollectSystemEntropy();
}

void THVPasswordGenerator::CollectSystemEntropy()
{
    // Linux stand-ins for the original's window, clipboard, process and memory figures.
    AddValue(*this, getpid());
    AddValue(*this, getppid());
    AddValue(*this, static_cast<long>(syscall(SYS_gettid)));
    AddValue(*this, pthread_self());
    AddValue(*this, getuid());
    AddClock(*this, CLOCK_REALTIME);
    AddClock(*this, CLOCK_MONOTONIC);
    AddClock(*this, CLOCK_BOOTTIME);
    AddClock(*this, CLOCK_PROCESS_CPUTIME_ID);
    AddClock(*this, CLOCK_THREAD_CPUTIME_ID);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    AddValue(*this, usage.ru_utime);
    AddValue(*this, usage.ru_stime);
    AddValue(*this, usage.ru_maxrss);
    AddValue(*this, usage.ru_minflt);
    AddValue(*this, usage.ru_majflt);
    AddValue(*this, usage.ru_nvcsw);
    AddValue(*this, usage.ru_nivcsw);
    getrusage(RUSAGE_THREAD, &usage);
    AddValue(*this, usage.ru_utime);
    AddValue(*this, usage.ru_stime);
    struct sysinfo info
    {
    };
    sysinfo(&info);
    AddValue(*this, info.uptime);
    AddValue(*this, info.loads);
    AddValue(*this, info.freeram);
    AddValue(*this, info.bufferram);
    AddValue(*this, info.sharedram);
    AddValue(*this, info.freeswap);
    AddValue(*this, info.procs);
    const int stackProbe = 0;
    // The address of a local variable, which depends on the stack position of this call.
    AddValue(*this, &stackProbe);
    AddValue(*this, static_cast<const void*>(FPool.data()));
    AddValue(*this, QDateTime::currentMSecsSinceEpoch());
    AddValue(*this, FRandom.Seed());
    AddClock(*this, CLOCK_MONOTONIC);
    // Keys must never rest on guessable state alone.
    unsigned char kernel[kMaxEntropyChunk];
    size_t got = 0;
    // Retries when interrupted by a signal and stops on any other error; whatever arrived,
    // possibly nothing, is added.
    while (got < sizeof kernel) {
        const ssize_t n = getrandom(kernel + got, sizeof kernel - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;
    }
    AddEntropy(kernel, static_cast<int>(got));
    OPENSSL_cleanse(kernel, sizeof kernel);
    FSeeded = true;
}

void THVPasswordGenerator::SetTimerEnabled(bool enabled)
{
    FTimerEnabled = enabled;
    if (enabled)
        FEntropyTimer.start();
    else
        FEntropyTimer.stop();
}

QByteArray THVPasswordGenerator::GeneratePassword(int count, const TPasswordOptions& options)
{
    // The first generation seeds the pool if nothing else has yet.
    if (!FSeeded)
        SeedPool();
    // A custom set of two or more characters takes precedence over all class flags.
    const bool custom = options.CustomSet.size() >= 2;
    const bool anyClass =
        options.Upper || options.Lower || options.Digits || options.Special || options.Any || options.Raw;
    if (count <= 0 || (!anyClass && !custom))
        return {};

    QByteArray result;
    // Reserves room for the characters plus roughly one separator per interval.
    result.reserve(count + (options.SeparatorInterval > 0 ? count / options.SeparatorInterval : 0));
    int produced = 0;
    int run = 0;
    int j = 0;
    while (produced < count) {
        // A separator goes in after each full run of SeparatorInterval characters and is not
        // counted in count; it appears only when more characters follow, so 6 characters at
        // interval 3 read "abc-def".
        if (options.Separator != 0 && options.SeparatorInterval > 0 && run == options.SeparatorInterval) {
            result.append(options.Separator);
            run = 0;
            continue;
        }
        if (custom || options.Raw) {
            // Raw and custom output read the pool in order from position 0 on each call; a custom
            // character is the pool byte modulo the set size.
            const unsigned char b = FPool[static_cast<size_t>(j % kPoolSize)];
            ++j;
            result.append(custom ? options.CustomSet[b % options.CustomSet.size()] : static_cast<char>(b));
        } else {
            unsigned char b = 0;
            for (;;) {
                // Draws random pool positions until the byte fits a chosen class; Any accepts the
                // first byte drawn.
                b = FPool[FRandom.Next(kPoolSize - 1)];
                if ((options.Upper && b >= 'A' && b <= 'Z') || (options.Lower && b >= 'a' && b <= 'z') ||
                    (options.Special && IsSpecial(b)) || (options.Digits && b >= '0' && b <= '9') ||
                    options.Any)
                    break;
            }
            result.append(static_cast<char>(b));
        }
        ++produced;
        ++run;
    }
    // Stirs the pool and adds fresh system state after every password, so the next call reads a
    // changed pool.
    ShufflePool();
    CollectSystemEntropy();
    return result;
}
