// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's files: the message folder loader, every shipped demo message, and the prepared data folder
// read back through the real account file code.
#include "demo/DemoSetup.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "app/Settings.h"
#include "classify/SenderList.h"
#include "core/PravonCore.h"
#include "core/TextCodec.h"
#include "crypto/THVPasswordGenerator.h"
#include "demo/DemoMailbox.h"
#include "demo/DemoMessage.h"
#include "model/TAccount.h"
#include "model/TMailInformation.h"
#include "retrieval/Pop3Client.h"
#include "storage/AccountFile.h"
#include "storage/IniFile.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// Checks the demo setup end to end. DemoMessages::LoadFolder turns a folder of .eml files into
// sorted messages whose ids come from their file names. Each shipped message is decoded line by
// line and parsed as real mail. PrepareDemoDataDirectory writes an account file, a sender list and
// a settings file, and the tests read them back with the program's own readers. ProtectionIn and
// LoadAccounts are the shared helpers, and the last test logs in over POP3 to a running
// TDemoMailbox. kShippedFolder is fixed at build time from the source tree.
const QString kShippedFolder = QStringLiteral(PRAVON_SOURCE_DIR "/data/demo");

// Starts from the current user's protection context and changes only its key file, placing it
// under the given temporary folder, so the key a test uses lives inside that folder.
TUserProtectionContext ProtectionIn(const TTempDir& dir)
{
    TUserProtectionContext context = TUserProtectionContext::Current();
    context.KeyFile = dir.File(QStringLiteral("keys/user.key"));
    return context;
}

// Reads Pravon.acc from dataDir with a fresh password generator and the given protection, checking
// both the return value and FailureCode. A load that reports success but records a failure still
// fails the calling test. Because EXPECT does not stop the test, the list is returned even after a
// failed check.
TAccountFile::TAccountList LoadAccounts(const QString& dataDir, const TUserProtectionContext& protection,
                                        TRecordingUiPort& port)
{
    THVPasswordGenerator generator;
    TAccountFileSettings settings;
    settings.LiveFile = QDir(dataDir).filePath(QStringLiteral("Pravon.acc"));
    settings.Protection = protection;
    TAccountFile file(port, generator, settings);
    TAccountFile::TAccountList accounts;
    EXPECT_TRUE(file.LoadAccounts(-1, accounts));
    EXPECT_EQ(file.FailureCode(), AccountFileFailure::None);
    return accounts;
}

// Builds four files to exercise the naming rules. notes.txt is skipped because only .eml files
// count. "a eins" and "a_eins" both reduce to a_eins, so one of them gets the suffix -2. The
// result comes back ordered by id.
TEST(DemoMessagesTest, FolderIsLoadedSortedWithIdsFromFileNames)
{
    TTempDir dir;
    dir.Write(QStringLiteral("b-zwei.eml"), "Subject: b\n\nzwei\n");
    dir.Write(QStringLiteral("a eins.eml"), "Subject: a\r\n\r\neins\r\n");
    dir.Write(QStringLiteral("a_eins.eml"), "Subject: a2\r\n\r\n");
    dir.Write(QStringLiteral("notes.txt"), "not a message");
    QList<TDemoMessage> messages;
    QString error;
    ASSERT_TRUE(DemoMessages::LoadFolder(dir.Path(), &messages, &error)) << error.toStdString();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].Uidl, QByteArray("a_eins"));
    EXPECT_EQ(messages[1].Uidl, QByteArray("a_eins-2")); // reduced names stay unique
    EXPECT_EQ(messages[2].Uidl, QByteArray("b-zwei"));
    // The bare LF line endings written for b-zwei.eml come back as CRLF in Content.
    EXPECT_EQ(messages[2].Content, QByteArray("Subject: b\r\n\r\nzwei\r\n"));
}

// Covers three failures: a folder that does not exist, a folder without any .eml file, and a
// message one byte over kMaxMessageSize. Each returns false and leaves a German message in error.
TEST(DemoMessagesTest, UnusableFoldersAreRefused)
{
    QList<TDemoMessage> messages;
    QString error;
    EXPECT_FALSE(DemoMessages::LoadFolder(QStringLiteral("/nonexistent/demo"), &messages, &error));
    // The missing-folder message is compared in full, path included, while the other two are only
    // searched for a key phrase.
    EXPECT_EQ(error, QStringLiteral("Der Ordner mit den Demo-Nachrichten fehlt: /nonexistent/demo"));

    TTempDir empty;
    EXPECT_FALSE(DemoMessages::LoadFolder(empty.Path(), &messages, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("keine Demo-Nachrichten"))) << error.toStdString();

    TTempDir big;
    big.Write(QStringLiteral("big.eml"), QByteArray(DemoMessages::kMaxMessageSize + 1, 'x'));
    EXPECT_FALSE(DemoMessages::LoadFolder(big.Path(), &messages, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("zu groß"))) << error.toStdString();
}

// The extension is dropped whatever its case, so .EML goes too. Letters, digits and '-' stay,
// while ü, ß and each space become one underscore each, so "Grüße an alle" gives Gr__e_an_alle.
// Ids are cut to 64 bytes, and a name that is only an extension gives "_".
TEST(DemoMessagesTest, UidlIsPrintableAndBounded)
{
    EXPECT_EQ(DemoMessages::UidlForFileName(QStringLiteral("01-anna.eml")), QByteArray("01-anna"));
    EXPECT_EQ(DemoMessages::UidlForFileName(QStringLiteral("Grüße an alle.EML")),
              QByteArray("Gr__e_an_alle"));
    EXPECT_EQ(DemoMessages::UidlForFileName(QString(100, u'x')).size(), 64);
    EXPECT_EQ(DemoMessages::UidlForFileName(QStringLiteral(".eml")), QByteArray("_"));
}

// Reads the real demo folder in the source tree, so a broken or oversized .eml added there fails
// this test; at least three messages must ship.
TEST(DemoMessagesTest, EveryShippedMessageParses)
{
    QList<TDemoMessage> messages;
    QString error;
    ASSERT_TRUE(DemoMessages::LoadFolder(kShippedFolder, &messages, &error)) << error.toStdString();
    EXPECT_GE(messages.size(), 3);
    // Subjects folded over several encoded words; 05 splits "bestätigen" inside its umlaut.
    const QHash<QByteArray, QString> folded = {
        {"04-bibliothek-newsletter",
         QStringLiteral("Newsletter Dezember: Lesungen und Öffnungszeiten zwischen den Jahren")},
        {"05-phishing-bank",
         QStringLiteral("Wichtig: Ihr Konto wurde gesperrt – bitte bestätigen Sie Ihre Daten")},
        {"06-phishing-paket", QStringLiteral("📦 Ihre Sendung konnte nicht zugestellt werden!!!")},
        {"09-lotto-gewinn", QStringLiteral("Gewinnbenachrichtigung: Sie haben 250.000 € gewonnen!!!")},
        {"17-kredit-ohne-schufa", QStringLiteral("Kredit ohne Schufa – Sofortzusage bis 5.000 €!!!")},
        {"19-turnverein-weihnachtsfeier",
         QStringLiteral("Einladung zur Weihnachtsfeier – „Turnhalle wird Festsaal“")},
    };
    // Each message reaches TMailInformation in the form of stored mail lines: split on LF, any
    // trailing CR dropped, each line decoded by TextCodec::DecodeFileLine. ParseLines then fills
    // From, Subject and Date.
    for (const TDemoMessage& message : std::as_const(messages)) {
        SCOPED_TRACE(message.Uidl.constData());
        TMailInformation mail;
        for (const QByteArray& line : message.Content.split('\n')) {
            QByteArray trimmed = line;
            if (trimmed.endsWith('\r'))
                trimmed.chop(1);
            mail.RawMail.append(TextCodec::DecodeFileLine(trimmed));
        }
        mail.ParseLines();
        EXPECT_FALSE(mail.From.trimmed().isEmpty());
        EXPECT_FALSE(mail.FromAddress().isEmpty());
        EXPECT_FALSE(mail.Subject.trimmed().isEmpty());
        // Messages outside the table only need a non-empty subject; listed ones must decode to the
        // exact text, which catches wrong joining of the encoded words.
        if (folded.contains(message.Uidl)) {
            EXPECT_EQ(mail.Subject, folded.value(message.Uidl));
        }
        EXPECT_FALSE(mail.Date.trimmed().isEmpty());
        // Invented messages only: every address lies in a domain reserved for examples.
        const QString from = mail.FromAddress().toLower();
        // The address is lowercased first, so mixed-case domains pass, and it is printed when the
        // check fails.
        EXPECT_TRUE(
            from.endsWith(QStringLiteral(".example")) || from.endsWith(QStringLiteral("example.com")) ||
            from.endsWith(QStringLiteral("example.org")) || from.endsWith(QStringLiteral("example.net")) ||
            from.endsWith(QStringLiteral(".test")) || from.endsWith(QStringLiteral(".invalid")))
            << from.toStdString();
    }
}

// Prepares a data folder for port 4711 and password "Pass wort!" and reads each file back with the
// program's own classes. These are the account file, the friends list Pravon.wlf and Pravon.ini,
// and then the full settings load of TPravonCore.
TEST(DemoSetupTest, PreparedFolderHoldsOneActiveDemoAccount)
{
    TTempDir dir;
    const TUserProtectionContext protection = ProtectionIn(dir);
    const QString dataDir = dir.File(QStringLiteral("data"));
    QString error;
    ASSERT_TRUE(PrepareDemoDataDirectory(dataDir, 4711, QStringLiteral("Pass wort!"), &error,
                                         QStringLiteral("Pravon"), protection))
        << error.toStdString();

    TRecordingUiPort port;
    const TAccountFile::TAccountList accounts = LoadAccounts(dataDir, protection, port);
    EXPECT_TRUE(port.dialogs.empty()); // no password asked, no error shown
    ASSERT_EQ(accounts.size(), 1u);
    const TAccount& account = *accounts.front();
    EXPECT_EQ(account.AccountName, QStringLiteral("Demo-Postfach"));
    EXPECT_EQ(account.Pop3Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(account.Pop3Port, QStringLiteral("4711"));
    // The demo account is local and plain: no SSL, user and password login, with the port kept as
    // text.
    EXPECT_EQ(account.SSLType, TSslType::None);
    EXPECT_EQ(account.AuthType, TAuthType::UserPass);
    EXPECT_EQ(account.Login, QStringLiteral("demo"));
    EXPECT_EQ(account.Password, QStringLiteral("Pass wort!"));
    EXPECT_TRUE(account.Enabled);

    // The password is stored encrypted only.
    QFile accountFile(QDir(dataDir).filePath(QStringLiteral("Pravon.acc")));
    ASSERT_TRUE(accountFile.open(QIODevice::ReadOnly));
    // Only the exact bytes of the password are searched for in the whole file.
    EXPECT_FALSE(accountFile.readAll().contains("Pass wort!"));

    TSenderList friends;
    ASSERT_TRUE(friends.LoadFromFile(QDir(dataDir).filePath(QStringLiteral("Pravon.wlf"))));
    EXPECT_TRUE(friends.Matches(QStringLiteral("Anna.Becker@example.org")));

    TIniFile settings(QDir(dataDir).filePath(QStringLiteral("Pravon.ini")));
    ASSERT_TRUE(settings.Load());
    // Passing true as the default means these checks pass only when the file really stores false
    // for CheckOnline and Blacklisted/Activated; FirstStart must not be written at all.
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("Options"), QStringLiteral("CheckOnline"), true));
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("Blacklisted"), QStringLiteral("Activated"), true));
    EXPECT_FALSE(settings.ValueExists(QStringLiteral("General"), QStringLiteral("FirstStart")));

    // Loaded as the program loads it, the protection level keeps the DNS blocklists off: the demo needs
    // no network.
    TRecordingUiPort corePort;
    TPravonCore core(corePort);
    // QDir::path drops any trailing slash, so one is appended here.
    core.Dirs.DataDir = QDir(dataDir).path() + QLatin1Char('/');
    core.Dirs.ProgramName = QStringLiteral("Pravon");
    // The settings file is opened before LoadSettings runs, and the test stops if it cannot be
    // opened.
    ASSERT_TRUE(OpenSettingsFile(core));
    LoadSettings(core);
    EXPECT_FALSE(core.Options.BlacklistActivated);
    EXPECT_FALSE(core.Options.CheckOnline);
    // Friend/foe checking and the AI filter stay enabled, so the demo still classifies mail with
    // the network options off.
    EXPECT_TRUE(core.Options.FriendFoe);
    EXPECT_TRUE(core.Options.AIFilter);
}

// A folder whose Pravon.acc already holds accounts is refused. Its bytes stay unchanged and no
// Pravon.ini is written, so a data folder in use is left as it is.
TEST(DemoSetupTest, FolderWithAccountsIsNotTouched)
{
    TTempDir dir;
    const QByteArray existing = "[Base]\r\nNumAccounts=3\r\n";
    dir.Write(QStringLiteral("Pravon.acc"), existing);
    QString error;
    EXPECT_FALSE(PrepareDemoDataDirectory(dir.Path(), 4711, QStringLiteral("x"), &error,
                                          QStringLiteral("Pravon"), ProtectionIn(dir)));
    EXPECT_TRUE(error.contains(QStringLiteral("leeren Ordner"))) << error.toStdString();
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.acc")), existing);
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.ini")));
}

// Start loads the shipped folder, serves it on a port other than 0 and prepares a data folder
// ending in '/'. The login then uses the account read back from that folder, so the stored host,
// port, login and password must be ones the server accepts.
TEST(DemoMailboxTest, PreparedAccountReachesTheRunningServer)
{
    TTempDir keys;
    TDemoMailbox mailbox;
    mailbox.Protection = ProtectionIn(keys);
    QString error;
    ASSERT_TRUE(mailbox.Start(kShippedFolder, &error)) << error.toStdString();
    ASSERT_NE(mailbox.Port(), 0);
    ASSERT_TRUE(mailbox.DataDir().endsWith(u'/'));

    TRecordingUiPort port;
    const TAccountFile::TAccountList accounts = LoadAccounts(mailbox.DataDir(), mailbox.Protection, port);
    ASSERT_EQ(accounts.size(), 1u);

    TPop3Client client(port);
    client.Settings.Host = accounts.front()->Pop3Server;
    client.Settings.Port = static_cast<quint16>(accounts.front()->Pop3Port.toUInt());
    client.Settings.AuthType = accounts.front()->AuthType;
    client.Settings.Login = accounts.front()->Login;
    client.Settings.Password = accounts.front()->Password;
    // Both timeouts are in milliseconds, 20000 being 20 seconds.
    client.Settings.ConnectTimeoutMs = 20000;
    client.Settings.ReadTimeoutMs = 20000;
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
    int count = 0;
    qint64 size = 0;
    ASSERT_TRUE(client.Stat(&count, &size, &error)) << error.toStdString();
    // STAT must count exactly as many messages as there are .eml files in the shipped folder, so
    // every file was served and none was dropped.
    EXPECT_EQ(count, QDir(kShippedFolder).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
    client.Disconnect();

    const QString dataDir = mailbox.DataDir();
    // Stop halts the server but leaves the prepared data folder on disk.
    mailbox.Stop();
    EXPECT_FALSE(mailbox.Server()->IsRunning());
    EXPECT_TRUE(QDir(dataDir).exists());
}

} // namespace
