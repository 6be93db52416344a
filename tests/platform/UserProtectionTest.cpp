// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserProtection.h"

#include "PrintTo.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Puts the key file in a subdirectory of a fresh temporary directory, so the first ProtectForUser
// has to create that directory too. The user id and program name are the values the second test
// changes to show that a blob is bound to them.
TUserProtectionContext MakeContext(const TTempDir& dir)
{
    TUserProtectionContext context;
    context.KeyFile = dir.File(QStringLiteral("Kalvo/user.key"));
    context.UserId = 1000;
    context.ProgramFileName = QStringLiteral("Pravon");
    return context;
}

TEST(UserProtection, RoundTripCreatesPrivateKey)
{
    TTempDir dir;
    const auto context = MakeContext(dir);
    // The length is given explicitly so the leading NUL and the 0xff byte stay part of the secret;
    // without a size, QByteArray would stop at the NUL and hold nothing.
    const QByteArray secret("\0master\xff", 8);
    QString error;
    const QString blob = ProtectForUser(secret, context, &error);
    ASSERT_FALSE(blob.isEmpty()) << error.toStdString();
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(context.KeyFile).constData(), &info), 0);
    // Protecting creates the key file with owner-only read and write permissions and exactly 32
    // bytes long.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QFile(context.KeyFile).size(), 32);
    EXPECT_NE(ProtectForUser(secret, context), blob); // fresh nonce each time

    QByteArray plain;
    // Unprotecting must give back all 8 bytes unchanged, the NUL included.
    ASSERT_TRUE(UnprotectForUser(blob, context, &plain, &error)) << error.toStdString();
    EXPECT_EQ(plain, secret);
}

TEST(UserProtection, BoundToUserProgramKeyAndIntegrity)
{
    TTempDir dir;
    const auto context = MakeContext(dir);
    const QString blob = ProtectForUser("master key", context);
    ASSERT_FALSE(blob.isEmpty());

    auto renamed = context;
    renamed.ProgramFileName = QStringLiteral("Pravon2");
    auto otherUser = context;
    otherUser.UserId = 1001;
    TTempDir otherDir;
    auto otherKey = MakeContext(otherDir);
    // Creates a second, different key in another directory, so otherKey points at a real key that
    // simply does not match the blob.
    ProtectForUser("x", otherKey); // creates a different key
    auto noKey = context;
    noKey.KeyFile = dir.File(QStringLiteral("missing.key"));

    QByteArray raw = QByteArray::fromBase64(blob.toLatin1());
    // Decodes the blob, flips the lowest bit of the byte 20 positions from the end and re-encodes
    // it. The text is still valid Base64, but its content no longer matches.
    raw[raw.size() - 20] = static_cast<char>(raw[raw.size() - 20] ^ 1);
    const QString damaged = QString::fromLatin1(raw.toBase64());

    // Each row pairs a context and a blob with a fragment expected in the German error text.
    // Renaming the program, changing the user and a missing key file each get their own message,
    // while another key, a flipped bit, a truncated blob and non-Base64 input all report damage.
    struct Row
    {
        const char* name;
        TUserProtectionContext context;
        QString blob;
        const char* errorPart;
    } rows[] = {
        {"renamed_program", renamed, blob, "anderen Programmnamen"},
        {"other_user", otherUser, blob, "anderen Benutzer"},
        {"other_key", otherKey, blob, "beschädigt"},
        {"missing_key", noKey, blob, "fehlt"},
        {"damaged_value", context, damaged, "beschädigt"},
        {"truncated", context, blob.left(8), "beschädigt"},
        {"not_base64", context, QStringLiteral("abc"), "beschädigt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Preset to a non-empty value so the test sees that a failing call clears the output
        // rather than leaving old content in it.
        QByteArray plain = "stale";
        QString error;
        EXPECT_FALSE(UnprotectForUser(row.blob, row.context, &plain, &error));
        EXPECT_TRUE(plain.isEmpty());
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.errorPart))) << error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(noKey.KeyFile)); // reading never creates a key
}

} // namespace

// Two programs started at the same moment for the first time: neither may read the other's key half
// written, and both must end up with the one key.
TEST(UserProtection, StartsAtTheSameMomentShareOneWholeKey)
{
    // Repeats 40 times with a fresh directory each round, giving the race between first starts
    // many chances to show up; in each round six threads call ProtectForUser before any key
    // exists.
    for (int round = 0; round < 40; ++round) {
        TTempDir dir;
        const auto context = MakeContext(dir);
        constexpr int kStarts = 6;
        std::vector<QString> blobs(kStarts);
        std::vector<QString> errors(kStarts);
        std::vector<std::thread> starts;
        for (int i = 0; i < kStarts; ++i)
            starts.emplace_back([&, i] { blobs[i] = ProtectForUser("geheim", context, &errors[i]); });
        for (std::thread& start : starts)
            start.join();
        for (int i = 0; i < kStarts; ++i) {
            ASSERT_FALSE(blobs[i].isEmpty()) << errors[i].toStdString();
            QByteArray plain;
            // A blob that fails here was sealed with a key that a concurrent start later replaced,
            // or with one read while half written.
            ASSERT_TRUE(UnprotectForUser(blobs[i], context, &plain)) << "start " << i << " used another key";
            EXPECT_EQ(plain, "geheim");
        }
        // Counting hidden files too, the directory must end with user.key alone, with no temporary
        // or lock file left behind by any start.
        EXPECT_EQ(QDir(dir.File(QStringLiteral("Kalvo"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("user.key")});
    }
}
