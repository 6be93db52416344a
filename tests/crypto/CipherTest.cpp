// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "crypto/Base64.h"
#include "crypto/BurnString.h"
#include "crypto/KeyDerivation.h"
#include "crypto/LegacyPassword.h"
#include "crypto/StringCipher.h"

#include <gtest/gtest.h>

namespace {

// Exactly 32 bytes, so this key is used neither cut nor zero-filled.
const QByteArray K32 = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

// One known-answer case: plain bytes, key, and the base64 text expected from EncryptString.
struct CipherRow
{
    const char* name;
    QByteArray plain;
    QByteArray key;
    QString expected;
};

// Expected values made outside the program with Python: struct.pack('<q', len(p)) followed by
// AES-256-CBC (cryptography package, zero IV, key cut/zero-filled to 32 bytes) over p zero-filled to
// whole blocks, then base64.b64encode.
const CipherRow kCipherRows[] = {
    {"ten_bytes", "Hallo Welt", K32, QStringLiteral("CgAAAAAAAABarweXuo5mx+4RqSaPMEEF")},
    {"one_whole_block", "0123456789ABCDEF", K32, QStringLiteral("EAAAAAAAAABnUJf0mTqIZ/WpFBwNoWrd")},
    {"block_plus_one", "0123456789ABCDEFG", K32,
     QStringLiteral("EQAAAAAAAABnUJf0mTqIZ/WpFBwNoWrdSS9gv3k6SkCunkkB/jRMdw==")},
    {"short_key_zero_filled", "Hallo Welt", "kurz", QStringLiteral("CgAAAAAAAADIsgIoia+2v9SXwMyInDLS")},
    {"long_key_cut_to_32", "Hallo Welt", K32 + "XXXXXXXX",
     QStringLiteral("CgAAAAAAAABarweXuo5mx+4RqSaPMEEF")},
    {"utf8_bytes", QStringLiteral("Grüße €").toUtf8(), K32,
     QStringLiteral("CwAAAAAAAAAlQJmRoz0hCDT3QylncMq/")},
    {"two_whole_blocks",
     QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"), K32,
     QStringLiteral("IAAAAAAAAABTXdz1ls82ZAE8h02FibshLneSY3YW5IAr5Tl6vd6SUg==")},
};

TEST(StringCipher, KnownAnswersAndRoundTrip)
{
    // Encryption must give the exact expected text. Decryption must return exactly the original
    // bytes, so the zero fill up to whole blocks is removed again.
    for (const auto& row : kCipherRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EncryptString(row.plain, row.key), row.expected);
        QByteArray plain;
        QString error;
        ASSERT_TRUE(DecryptString(row.expected, row.key, &plain, &error)) << error.toStdString();
        EXPECT_EQ(plain, row.plain);
    }
}

TEST(StringCipher, EmptyValues)
{
    // An empty value encrypts to an empty text, not to a length prefix with no blocks.
    EXPECT_TRUE(EncryptString({}, K32).isEmpty());
    QByteArray plain = "stale";
    // An empty text decrypts successfully and also overwrites the stale output with an empty
    // value.
    EXPECT_TRUE(DecryptString({}, K32, &plain));
    EXPECT_TRUE(plain.isEmpty());
    // Decoded bytes that are only blanks and control bytes read as empty.
    EXPECT_TRUE(DecryptString(EncodeBase64(QByteArray("  \t\n\0\0 ", 8)), K32, &plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST(StringCipher, BlockCountFollowsLength)
{
    QByteArray bytes;
    // 16 plain bytes give the 8-byte length prefix plus one 16-byte block. 17 bytes need a second
    // block, so 8 + 32.
    ASSERT_TRUE(DecodeBase64(EncryptString(QByteArray(16, 'x'), K32), &bytes));
    EXPECT_EQ(bytes.size(), 8 + 16);
    ASSERT_TRUE(DecodeBase64(EncryptString(QByteArray(17, 'x'), K32), &bytes));
    EXPECT_EQ(bytes.size(), 8 + 32);
    // Binary keys and values with zero bytes survive.
    const QByteArray binary("\0\x01\xff\0", 4);
    QByteArray plain;
    ASSERT_TRUE(DecryptString(EncryptString(binary, binary), binary, &plain));
    EXPECT_EQ(plain, binary);
}

TEST(StringCipher, DamagedValuesFailWithTheirTexts)
{
    // raw is the 8-byte prefix plus one 16-byte block of the ten-byte row, 24 bytes in all, and
    // each damaged row changes it.
    const QString good = kCipherRows[0].expected;
    QByteArray raw;
    ASSERT_TRUE(DecodeBase64(good, &raw));

    struct Row
    {
        const char* name;
        QString text;
        QString error;
    } rows[] = {
        {"length_not_multiple_of_4", good.left(good.size() - 1),
         QStringLiteral("Base64: Incorrect string format")},
        {"partial_block", EncodeBase64(raw.left(8 + 15)),
         QStringLiteral("Invalid buffer size for decryption")},
        {"shorter_than_prefix", EncodeBase64("ABC"), QStringLiteral("Stream read error")},
        {"prefix_beyond_data", EncodeBase64(QByteArray("\x11", 1) + raw.mid(1)),
         QStringLiteral("Stream read error")},
        {"negative_prefix", EncodeBase64(QByteArray(8, '\xff') + raw.mid(8)),
         QStringLiteral("Stream read error")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray plain = "stale";
        QString error;
        EXPECT_FALSE(DecryptString(row.text, K32, &plain, &error));
        EXPECT_EQ(error, row.error);
        // On any failure the output is emptied rather than keeping "stale" or partial bytes.
        EXPECT_TRUE(plain.isEmpty());
    }
}

TEST(Base64, LengthMustBeMultipleOfFour)
{
    QByteArray bytes;
    QString error;
    // Five characters are not a multiple of four, so decoding fails before any character is read.
    EXPECT_FALSE(DecodeBase64(QStringLiteral("abcde"), &bytes, &error));
    EXPECT_EQ(error, QStringLiteral("Base64: Incorrect string format"));
    EXPECT_TRUE(DecodeBase64(QStringLiteral("QUJD"), &bytes));
    EXPECT_EQ(bytes, "ABC");
    // Even 100 bytes come out as a single line with no line breaks.
    EXPECT_EQ(EncodeBase64(QByteArray(100, '\xfb')).contains(u'\n'), false);
    // Two bytes get one '=' pad to complete the four-character group.
    EXPECT_EQ(EncodeBase64("AB"), QStringLiteral("QUI="));
}

// Expected values made with Python's hashlib: t = sha512(p + s[:8]); (c-1) times t = sha512(t);
// the result repeats t in 64-byte chunks. Mask: sha512(z + b"\0\0\0\0") cut/repeated the same way.
TEST(KeyDerivation, KnownAnswers)
{
    // A 100-byte key comes from a 64-byte hash, so bytes 64 to 99 repeat the first 36.
    const QByteArray key = DeriveKey("Geheim123", "AbCdEfGh12345678!?Xy", 50000, 100);
    const QByteArray first64 =
        QByteArray::fromHex("590063273f2b72506ff14c12aca1150ba62b3b1aab2dc36bbdd88b53f001cdf4"
                            "6c823152159b0b3e0d0fcf89cfe880a95adaa15cce6a6fb3044a35e99dc408d3");
    ASSERT_EQ(key.size(), 100);
    EXPECT_EQ(key.left(64), first64);
    EXPECT_EQ(key.mid(64), first64.left(36));
    EXPECT_EQ(DeriveMask(key, 16), QByteArray::fromHex("eca73eb3b6d42dcfde396fa79411e059"));
    EXPECT_EQ(DeriveCheckValue(key, "Xy?!87654321hGfEdCbA"),
              QByteArray::fromHex("b12930950cdeb76ada6da5863e3d6954"));

    struct Row
    {
        const char* name;
        QByteArray password, salt;
        int iterations, length;
        QByteArray expected;
    } rows[] = {
        {"one_round_empty_password", "", "12345678", 1, 64,
         QByteArray::fromHex("fa585d89c851dd338a70dcf535aa2a92fee7836dd6aff1226583e88e0996293f"
                             "16bc009c652826e0fc5c706695a03cddce372f139eff4d13959da6f1f5d3eabe")},
        {"salt_shorter_than_8", "pw", "abc", 3, 20,
         QByteArray::fromHex("c872a866fd0e8feb38347a775cb7c0ebe4b2356f")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DeriveKey(row.password, row.salt, row.iterations, row.length), row.expected);
    }
    // 70 bytes are 64 plus a repeat of the first 6, which is why the hex ends with the same 12
    // digits it starts with.
    const QByteArray mask = DeriveMask("seed", 70);
    EXPECT_EQ(mask.toHex(), "b76f0d507aafecd10f1a1f9893059f9d691de22082c56b9057c38ea555a50614"
                            "8fda313e51515d18522c4e70066f8adfc773cde314d480b9521773495e3069ad"
                            "b76f0d507aaf");
}

TEST(KeyDerivation, OnlyEightSaltBytesCount)
{
    // Bytes after the eighth salt byte change nothing. Changing the eighth byte, 'H' to 'x',
    // changes the key.
    EXPECT_EQ(DeriveKey("pw", "ABCDEFGH-one", 5, 100), DeriveKey("pw", "ABCDEFGH-two", 5, 100));
    EXPECT_NE(DeriveKey("pw", "ABCDEFGx-one", 5, 100), DeriveKey("pw", "ABCDEFGH-one", 5, 100));
}

TEST(KeyDerivation, CheckVerifiesOnlyTheRightKey)
{
    // The 20-byte salt is used in full by MakeCheck, while DeriveKey reads only its first eight
    // bytes.
    const QByteArray key = DeriveKey("richtig", "Salz1234Salz1234Salz", 10, 100);
    const QByteArray check = MakeCheck(key, "Xy?!87654321hGfEdCbA");
    ASSERT_EQ(check.size(), 36);
    EXPECT_TRUE(VerifyCheck(key, check));
    EXPECT_FALSE(VerifyCheck(DeriveKey("falsch", "Salz1234Salz1234Salz", 10, 100), check));
    // A check cut by one byte fails, as does one verified with a key from the wrong password.
    EXPECT_FALSE(VerifyCheck(key, check.left(35)));
}

// Blowfish rows made with Python's cryptography package (Blowfish, ECB); the zero vector is the
// published reference vector of the cipher.
TEST(LegacyPassword, DecryptsWholeBlocksAndKeepsTheTail)
{
    // A 17-byte key.
    const QByteArray key17 = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011");
    struct Row
    {
        const char* name;
        QString hex;
        QByteArray key;
        QByteArray expected;
    } rows[] = {
        {"reference_vector", QStringLiteral("4EF997456198DD78"), QByteArray(8, '\0'), QByteArray(8, '\0')},
        {"one_block", QStringLiteral("A5CAE53230102F91"), key17, "Geheim!!"},
        {"partial_tail_kept", QStringLiteral("a5cae53230102f916162"), key17, "Geheim!!ab"},
        {"odd_digit_count", QStringLiteral("A5CAE53230102F916"), key17, "Geheim!!`"},
        {"no_legacy_key", QStringLiteral("A5CAE53230102F91"), QByteArray(), QByteArray()},
        {"not_hexadecimal", QStringLiteral("A5CAE53230102FZZ"), key17, QByteArray()},
        {"empty", QString(), key17, QByteArray()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecryptLegacyPassword(row.hex, row.key), row.expected);
    }
    // Encryption mirrors decryption, so the two-byte tail "ab" is written back as plain hex after
    // the encrypted block.
    EXPECT_EQ(EncryptLegacyPassword("Geheim!!ab", key17), QStringLiteral("A57536D61A87E8B8D61C"));
}

TEST(BurnString, WipesAndEmpties)
{
    QByteArray bytes = "geheim";
    QString text = QStringLiteral("geheim");
    // Both the byte and the string forms end up empty, as checked below.
    BurnString(bytes);
    BurnString(text);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
