// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "crypto/THVPasswordGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// True for ASCII letters, ASCII digits and any byte IsSpecial accepts; the salt checks test every
// drawn byte against it, so a salt byte outside these classes fails the test.
bool InSaltAlphabet(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
           THVPasswordGenerator::IsSpecial(b);
}

// Counting over all 256 byte values pins the special set to exactly 41 members, so adding or
// dropping one byte fails; the spot checks then name bytes just outside the set and bytes inside
// it, both ASCII and from 0x80 up.
TEST(PasswordGenerator, SpecialSetIsTheWindows1252Bytes)
{
    int count = 0;
    // An int counter is needed here: an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b)
        count += THVPasswordGenerator::IsSpecial(static_cast<unsigned char>(b)) ? 1 : 0;
    EXPECT_EQ(count, 30 + 11);
    for (unsigned char b : {0x23, 0x24, 0x20, 0xC3})
        EXPECT_FALSE(THVPasswordGenerator::IsSpecial(b)) << int(b);
    for (unsigned char b : {0x21, 0x40, 0x5C, 0x7E, 0x80, 0xA7, 0xB0, 0xB4, 0xDF, 0xFC})
        EXPECT_TRUE(THVPasswordGenerator::IsSpecial(b)) << int(b);
}

// A new generator is not seeded; the first GenerateMasterKey seeds it on demand, and two keys
// drawn one after the other must differ.
TEST(PasswordGenerator, SaltsAndMasterKeys)
{
    THVPasswordGenerator generator;
    EXPECT_FALSE(generator.Seeded());
    const QByteArray key1 = generator.GenerateMasterKey();
    EXPECT_TRUE(generator.Seeded());
    const QByteArray key2 = generator.GenerateMasterKey();
    EXPECT_EQ(key1.size(), 100);
    EXPECT_NE(key1, key2);

    // Collects the salts so the class checks below run over all of them together rather than over
    // one 20-byte salt.
    QByteArray all;
    for (int i = 0; i < 20; ++i) {
        const QByteArray salt = generator.GenerateSalt();
        ASSERT_EQ(salt.size(), 20);
        for (char c : salt)
            EXPECT_TRUE(InSaltAlphabet(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
        all += salt;
    }
    // 400 draws cover every class of the alphabet.
    const auto has = [&](auto test) {
        // True when at least one collected byte passes the given test; the cast keeps bytes from
        // 0x80 up at 128 to 255, so IsSpecial and the range checks see the same values as in the
        // alphabet check.
        return std::any_of(all.begin(), all.end(),
                           [&](char c) { return test(static_cast<unsigned char>(c)); });
    };
    EXPECT_TRUE(has([](unsigned char b) { return b >= 'A' && b <= 'Z'; }));
    EXPECT_TRUE(has([](unsigned char b) { return b >= 'a' && b <= 'z'; }));
    EXPECT_TRUE(has([](unsigned char b) { return b >= '0' && b <= '9'; }));
    EXPECT_TRUE(has([](unsigned char b) { return THVPasswordGenerator::IsSpecial(b); }));

    // Two generators never agree, even when created at the same moment.
    THVPasswordGenerator other;
    EXPECT_NE(other.GenerateMasterKey(), generator.GenerateMasterKey());
}

// Default-constructed options give an empty password, and so does a custom set of one character
// below.
TEST(PasswordGenerator, Options)
{
    THVPasswordGenerator generator;
    EXPECT_TRUE(generator.GeneratePassword(10, TPasswordOptions()).isEmpty());

    TPasswordOptions digits;
    digits.Digits = true;
    digits.Separator = '-';
    digits.SeparatorInterval = 4;
    // 12 digits with a separator after every 4 give 12 + 2 = 14 bytes: digits at 0-3, '-' at 4,
    // digits at 5-8, '-' at 9, digits at 10-13; no separator follows the last group.
    const QByteArray grouped = generator.GeneratePassword(12, digits);
    ASSERT_EQ(grouped.size(), 14);
    EXPECT_EQ(grouped[4], '-');
    EXPECT_EQ(grouped[9], '-');
    for (int i : {0, 1, 2, 3, 5, 13})
        EXPECT_TRUE(grouped[i] >= '0' && grouped[i] <= '9');

    TPasswordOptions custom;
    custom.CustomSet = "xy";
    const QByteArray fromSet = generator.GeneratePassword(30, custom);
    EXPECT_EQ(fromSet.size(), 30);
    // Every one of the 30 bytes comes from the custom set, so the two counts add up to the full
    // length.
    EXPECT_EQ(fromSet.count('x') + fromSet.count('y'), 30);

    TPasswordOptions oneChar;
    oneChar.CustomSet = "x";
    EXPECT_TRUE(generator.GeneratePassword(5, oneChar).isEmpty());
}

// No key is drawn here, so Seeded can only turn true through the timer while events are processed.
TEST(PasswordGenerator, EntropyTimerSeedsThePool)
{
    THVPasswordGenerator generator;
    generator.SetTimerEnabled(true);
    EXPECT_TRUE(generator.TimerEnabled());
    QElapsedTimer clock;
    clock.start();
    // WaitForMoreEvents blocks for up to 100 ms until an event arrives, so the loop neither spins
    // nor runs far past the 20 s limit.
    while (!generator.Seeded() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(generator.Seeded());
    generator.SetTimerEnabled(false);
    EXPECT_FALSE(generator.TimerEnabled());
}

} // namespace
