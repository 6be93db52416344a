// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountFiles.h"
#include "Dovecot.h"
#include "FileFaults.h"
#include "HeadlessFixture.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "crypto/THVPasswordGenerator.h"
#include "demo/DemoSetup.h"
#include "FolderSnapshot.h"
#include "model/TAccount.h"
#include "storage/AccountFile.h"

#include <QDir>
#include <QJsonObject>
#include <QMap>

namespace {

// Returns the first row whose subject begins with start. If none does, it records a non-fatal test
// failure and returns an empty object, so the caller's checks fail on default values instead of
// crashing.
QJsonObject BySubjectStart(const QJsonArray& rows, const QString& start)
{
    for (const QJsonValue& row : rows) {
        if (row.toObject().value(QStringLiteral("subject")).toString().startsWith(start))
            return row.toObject();
    }
    ADD_FAILURE() << "no message " << start.toStdString();
    return {};
}

// One account "Dovecot" for user on the dovecot fixture, in an account file with master password "Master-1".
bool WriteDovecotAccount(const QString& path, quint16 port, const QString& user)
{
    // The list owns its accounts through unique_ptr; the reference below stays valid because the
    // last element is not moved again.
    TAccountFile::TAccountList accounts;
    accounts.push_back(std::make_unique<TAccount>());
    TAccount& account = *accounts.back();
    account.AccountName = QStringLiteral("Dovecot");
    account.Pop3Server = QStringLiteral("127.0.0.1");
    account.Pop3Port = QString::number(port);
    // No TLS and plain user and password login, to match the server's plain port that the caller
    // passes in.
    account.SSLType = TSslType::None;
    account.AuthType = TAuthType::UserPass;
    account.Login = user;
    account.Password = TDovecot::Password();
    account.Enabled = true;
    return WriteProtectedAccountFile(path, QStringLiteral("Master-1"), accounts);
}

// Reads a shipped demo message. If the file cannot be opened it returns an empty array, which then
// reaches the server as an empty message.
QByteArray ReadDemo(const QString& name)
{
    QFile file(QStringLiteral(PRAVON_SOURCE_DIR "/data/demo/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(HeadlessTest, CheckOfTheDemoMailboxMarksSpamAndLeavesTheFriendAlone)
{
    const THeadlessRun run =
        Run({QStringLiteral("check"), QStringLiteral("--demo"), QStringLiteral("--json")}, {}, false);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray rows = run.Json();
    // The demo check gives exactly one row per .eml file in the demo folder, so the expected count
    // follows that folder rather than a fixed number.
    const int demoMessages = static_cast<int>(QDir(QStringLiteral(PRAVON_SOURCE_DIR "/data/demo"))
                                                  .entryList({QStringLiteral("*.eml")}, QDir::Files)
                                                  .size());
    ASSERT_EQ(rows.size(), demoMessages);
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        EXPECT_EQ(row.value(QStringLiteral("account")).toString(), DemoAccount::Name());
        EXPECT_FALSE(row.value(QStringLiteral("uid")).toString().isEmpty());
        // Rows from a mailbox check have no "file" key; the classify rows in the next test do.
        EXPECT_FALSE(row.contains(QStringLiteral("file")));
    }
    // Subjects are matched by their beginning, so the test does not rely on the order of the rows.
    const QJsonObject friendMail = BySubjectStart(rows, QStringLiteral("Weihnachtsmarkt"));
    EXPECT_TRUE(friendMail.value(QStringLiteral("friend")).toBool());
    EXPECT_FALSE(friendMail.value(QStringLiteral("spam")).toBool());
    EXPECT_TRUE(
        BySubjectStart(rows, QStringLiteral("Wichtig: Ihr Konto")).value(QStringLiteral("spam")).toBool());
    // Nothing of the demo stays behind in the user's folders.
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("appdata/HVPravon3"))));

    // One account by name, in any letter case; an unknown name is an error.
    const THeadlessRun one =
        Run({QStringLiteral("check"), QStringLiteral("--demo"), QStringLiteral("--json"),
             QStringLiteral("--verbose"), QStringLiteral("--account"), DemoAccount::Name().toUpper()},
            {}, false);
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(one.Json().size(), demoMessages);
    // With "--verbose", progress lines go to standard error and leave the JSON on standard output
    // untouched.
    EXPECT_TRUE(QString::fromUtf8(one.err).contains(QStringLiteral("Prüfe Konto"))) << one.err.toStdString();
    // The queued new-mail sound is named, not played: the shipped default chime.
    EXPECT_TRUE(QString::fromUtf8(one.err).contains(QStringLiteral("Sound: "))) << one.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(one.err).contains(QStringLiteral("Sound/nmG.wav")));
    // Every run on a new demo folder took its own lock; none is left behind.
    EXPECT_TRUE(QDir(RuntimeFolder()).entryList({QStringLiteral("Pravon-*")}, QDir::Dirs).isEmpty());
    const THeadlessRun unknown = Run({QStringLiteral("check"), QStringLiteral("--demo"),
                                      QStringLiteral("--account"), QStringLiteral("Fremd")},
                                     {}, false);
    // An unknown account name fails with exit code 1 and names the account in the error.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(
        QString::fromUtf8(unknown.err).contains(QStringLiteral("Es gibt kein Konto mit dem Namen Fremd")));
}

// The same messages with the same data: from files and from the server, the verdicts are the same.
TEST_F(HeadlessTest, ClassifyAndCheckAgree)
{
    const THeadlessRun check =
        Run({QStringLiteral("check"), QStringLiteral("--demo"), QStringLiteral("--json")}, {}, false);
    ASSERT_EQ(check.exitCode, 0) << check.err.toStdString();

    QString error;
    // The user key of the child's configuration folder, never the tester's own.
    TUserProtectionContext protection = TUserProtectionContext::Current();
    protection.KeyFile = dir.File(QStringLiteral("config/Kalvo/user.key"));
    protection.ProgramFileName = QStringLiteral("Pravon");
    // Prepares the data directory as the demo does, so the classify run below judges with the same
    // settings and lists as the demo check.
    ASSERT_TRUE(PrepareDemoDataDirectory(DataDir() + QLatin1Char('/'), 1, QStringLiteral("x"), &error,
                                         QStringLiteral("Pravon"), protection))
        << error.toStdString();
    // The files are sorted by name; the server rows are still looked up by subject, not by index.
    QStringList files;
    for (const QString& name : QDir(QStringLiteral(PRAVON_SOURCE_DIR "/data/demo"))
                                   .entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
        files.append(Demo(name));
    const THeadlessRun classify =
        Run(QStringList{QStringLiteral("classify"), QStringLiteral("--json")} + files);
    ASSERT_EQ(classify.exitCode, 0) << classify.err.toStdString();

    const QJsonArray fromServer = check.Json();
    const QJsonArray fromFiles = classify.Json();
    ASSERT_EQ(fromServer.size(), fromFiles.size());
    for (int i = 0; i < fromFiles.size(); ++i) {
        const QJsonObject file = fromFiles.at(i).toObject();
        // The file row's full subject serves as the prefix to look up the matching server row.
        const QJsonObject server =
            BySubjectStart(fromServer, file.value(QStringLiteral("subject")).toString());
        // Only the verdict and content fields are compared; account, uid and file differ by source
        // by design and are left out.
        for (const char* key : {"category", "image", "spam", "spam_points", "bayes_points", "friend", "virus",
                                "size", "msgid", "findings"})
            EXPECT_EQ(file.value(QLatin1String(key)), server.value(QLatin1String(key)))
                << key << " " << file.value(QStringLiteral("file")).toString().toStdString();
    }
}

// A real server, an account file protected by a master password (type 2) and the password on stdin.
TEST_F(HeadlessTest, CheckAgainstDovecotWithMasterPasswordOnStandardInput)
{
    QString reason;
    TDovecot* server = TDovecot::Shared(&reason);
    // Without a Dovecot server available, the test is skipped instead of failing.
    if (!server)
        GTEST_SKIP() << reason.toStdString();
    const QString user = QStringLiteral("headless-check");
    // The order of the three messages sets their positions: row 0 is the friend's message and row
    // 2 the provider-marked spam, as checked below.
    ASSERT_TRUE(server->FillMailbox(user,
                                    {ReadDemo(QStringLiteral("01-anna-becker-weihnachtsmarkt.eml")),
                                     ReadDemo(QStringLiteral("07-pill-spam.eml")),
                                     ReadDemo(QStringLiteral("20-provider-spam-markiert.eml"))},
                                    &reason))
        << reason.toStdString();

    QDir().mkpath(DataDir());
    // Fixed CRLF settings keep the verdicts independent of the tester's own configuration; the
    // whitelist file holds the sender of the first message, which is why row 0 must be marked as a
    // friend.
    dir.Write(QStringLiteral("data/Pravon.ini"),
              "[Blacklisted]\r\nActivated=0\r\n[Options]\r\nCheckOnline=0\r\nFilterLevel=3\r\n");
    dir.Write(QStringLiteral("data/Pravon.wlf"), "anna.becker@example.org\r\n");
    ASSERT_TRUE(WriteDovecotAccount(Data(QStringLiteral("Pravon.acc")), server->PlainPort(), user));

    const THeadlessRun check =
        Run({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("--password-stdin")},
            "Master-1\n");
    ASSERT_EQ(check.exitCode, 0) << check.err.toStdString();
    // The mailbox password stored in the account file must never be printed, even though the run
    // decrypts it.
    EXPECT_FALSE(check.err.contains(TDovecot::Password().toUtf8()));
    const QJsonArray rows = check.Json();
    ASSERT_EQ(rows.size(), 3);
    // Rows come back in server order, so row i carries the UIDL of message i + 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows.at(i).toObject().value(QStringLiteral("uid")).toString(),
                  TDovecot::MessageUidl(i + 1));
    EXPECT_TRUE(rows.at(0).toObject().value(QStringLiteral("friend")).toBool());
    EXPECT_TRUE(rows.at(2).toObject().value(QStringLiteral("spam")).toBool());

    // Three wrong master passwords: exit code 4 and not one file changed.
    const QStringList before = FolderSnapshot(DataDir());
    // Three wrong lines come first; the right password on the fourth line must not be reached,
    // because the third failure already ends the run with code 4.
    const THeadlessRun wrong =
        Run({QStringLiteral("check"), QStringLiteral("--password-stdin")}, "a\nb\nc\nMaster-1\n");
    EXPECT_EQ(wrong.exitCode, 4) << wrong.err.toStdString();
    // Comparing the folder before and after shows that the failed attempts wrote nothing.
    EXPECT_EQ(FolderSnapshot(DataDir()), before);

    // "--delete-spam" deletes what the list shows as spam; the friend's message stays on the server.
    const THeadlessRun deleting = Run({QStringLiteral("check"), QStringLiteral("--delete-spam"),
                                       QStringLiteral("--json"), QStringLiteral("--password-stdin")},
                                      "Master-1\n");
    ASSERT_EQ(deleting.exitCode, 0) << deleting.err.toStdString();
    int spam = 0;
    // Summing the booleans counts the spam rows, so the expected number left on the server follows
    // from the verdicts of this run.
    for (const QJsonValue& row : deleting.Json())
        spam += row.toObject().value(QStringLiteral("spam")).toBool();
    ASSERT_GE(spam, 1);
    const THeadlessRun after =
        Run({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("--password-stdin")},
            "Master-1\n");
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    const QJsonArray left = after.Json();
    // Only the non-spam messages remain, and the friend's message keeps UIDL 1 in first place.
    EXPECT_EQ(left.size(), 3 - spam);
    EXPECT_EQ(left.at(0).toObject().value(QStringLiteral("uid")).toString(), TDovecot::MessageUidl(1));
}

// A full disk during "--delete-spam": the copy fails and nothing is deleted.
TEST_F(HeadlessTest, DeleteSpamWithoutRoomForTheCopyDeletesNothing)
{
    QString reason;
    TDovecot* server = TDovecot::Shared(&reason);
    if (!server)
        GTEST_SKIP() << reason.toStdString();
    const QString user = QStringLiteral("headless-full-disk");
    QByteArray spam = ReadDemo(QStringLiteral("07-pill-spam.eml"));
    // The body starts after the first empty line, which separates it from the headers; it is
    // appended again and again until the message reaches 512 KiB (524288 bytes).
    const QByteArray body = spam.mid(spam.indexOf("\n\n") + 2);
    while (spam.size() < 512 * 1024)
        spam += body;
    ASSERT_TRUE(server->FillMailbox(
        user, {ReadDemo(QStringLiteral("01-anna-becker-weihnachtsmarkt.eml")), spam}, &reason))
        << reason.toStdString();
    QDir().mkpath(DataDir());
    dir.Write(
        QStringLiteral("data/Pravon.ini"),
        "[Blacklisted]\r\nActivated=0\r\n[Options]\r\nCheckOnline=0\r\nFilterLevel=3\r\nKillSecure=1\r\n");
    ASSERT_TRUE(WriteDovecotAccount(Data(QStringLiteral("Pravon.acc")), server->PlainPort(), user));
    const QStringList checkJson = {QStringLiteral("check"), QStringLiteral("--json"),
                                   QStringLiteral("--password-stdin")};
    const THeadlessRun first = Run(checkJson, "Master-1\n");
    // A first check without deletion confirms two messages with the large one as spam, so the
    // later failure can only come from the limit.
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(first.Json().size(), 2);
    ASSERT_TRUE(first.Json().at(1).toObject().value(QStringLiteral("spam")).toBool());

    // Room for every file the program keeps, not for the copy of the large message.
    qint64 largest = 0;
    for (const QFileInfo& info : QDir(DataDir()).entryInfoList(QDir::Files))
        largest = std::max(largest, info.size());
    // The limit is the largest data file plus 16 KiB, for example 40000 + 16384 = 56384 bytes:
    // enough to rewrite any existing file, too little for the large message.
    const rlim_t limit = static_cast<rlim_t>(largest + 16 * 1024);
    // If the limit did not stay below the spam message's size, the copy could succeed and the test
    // would prove nothing.
    ASSERT_LT(limit, static_cast<rlim_t>(spam.size()));
    THeadlessRun deleting;
    {
        const TFileSizeLimit fullDisk(limit); // the program inherits it
        deleting = Run(
            {QStringLiteral("check"), QStringLiteral("--delete-spam"), QStringLiteral("--password-stdin")},
            "Master-1\n");
    }
    // A failed copy ends the run with code 1, reports that zero messages were deleted, and says
    // that the message cannot be saved.
    EXPECT_EQ(deleting.exitCode, 1) << deleting.err.toStdString();
    EXPECT_TRUE(deleting.err.contains("0 Nachrichten gelöscht.")) << deleting.err.toStdString();
    EXPECT_TRUE(deleting.err.contains("kann nicht gespeichert werden")) << deleting.err.toStdString();
    // Hidden files count too, so no partial copy may be left in MailDB.
    EXPECT_TRUE(QDir(Data(QStringLiteral("MailDB"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Pravon.dic must not have been created by the failed run either.
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Pravon.dic"))));
    const THeadlessRun after = Run(checkJson, "Master-1\n");
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(after.Json().size(), 2); // both messages are still on the server
}
