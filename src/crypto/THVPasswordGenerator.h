// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/RuntimeRandom.h"

#include <QByteArray>
#include <QTimer>
#include <array>

// Character options of GeneratePassword.
struct TPasswordOptions
{
    bool Upper = false;
    bool Lower = false;
    bool Digits = false;
    bool Special = false;
    bool Any = false;
    bool Raw = false;
    QByteArray CustomSet; // used when it holds at least two characters
    char Separator = 0;
    int SeparatorInterval = 0;

    static TPasswordOptions MasterKey()
    {
        TPasswordOptions o;
        o.Raw = true;
        return o;
    }
    static TPasswordOptions Salt()
    {
        TPasswordOptions o;
        o.Upper = o.Lower = o.Digits = o.Special = true;
        return o;
    }
};

// The random generator for master keys and salts: a 1024-byte pool stirred with SHA-1, fed from system
// state every second and, on every collection, with 32 bytes from the kernel's generator.
class THVPasswordGenerator
{
public:
    static constexpr int kPoolSize = 1024;

    THVPasswordGenerator();
    ~THVPasswordGenerator();
    THVPasswordGenerator(const THVPasswordGenerator&) = delete;
    THVPasswordGenerator& operator=(const THVPasswordGenerator&) = delete;

    // count characters (or raw bytes) as the options say; empty when no character class is chosen.
    QByteArray GeneratePassword(int count, const TPasswordOptions& options);
    QByteArray GenerateMasterKey() { return GeneratePassword(100, TPasswordOptions::MasterKey()); }
    QByteArray GenerateSalt() { return GeneratePassword(20, TPasswordOptions::Salt()); }

    // Copies up to 32 bytes into the pool, shuffles it and rehashes it.
    void AddEntropy(const void* data, int count);
    void CollectSystemEntropy();
    void SetTimerEnabled(bool enabled);
    bool TimerEnabled() const { return FTimerEnabled; }
    bool Seeded() const { return FSeeded; }

    // The special set: ASCII punctuation except "#" and "$", and eleven Windows-1252 letters and signs.
    static bool IsSpecial(unsigned char byte);

private:
    void SeedPool();
    void ShufflePool();

    bool FSeeded = false;
    std::array<unsigned char, kPoolSize> FPool{};
    int FFillPosition = 0;
    TRuntimeRandom FRandom;
    QTimer FEntropyTimer;
    bool FTimerEnabled = false;
};
