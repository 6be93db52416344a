// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountFiles.h"
#include "HeadlessFixture.h"
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "app/StartupInstance.h"
#include "crypto/THVPasswordGenerator.h"
#include "FolderSnapshot.h"
#include "model/TAccount.h"
#include "storage/AccountFile.h"

#include <QDir>
#include <QJsonObject>
#include <QSet>

namespace {

// The exact key set of each classify row: the test compares the sorted keys, so a missing or an
// extra key fails, while order does not matter.
const QStringList kMailKeys = {QStringLiteral("account"),
                               QStringLiteral("uid"),
                               QStringLiteral("file"),
                               QStringLiteral("category"),
                               QStringLiteral("image"),
                               QStringLiteral("new"),
                               QStringLiteral("spam"),
                               QStringLiteral("spam_points"),
                               QStringLiteral("rule_spam_points"),
                               QStringLiteral("foe_spam_points"),
                               QStringLiteral("extern_spam_points"),
                               QStringLiteral("bayes_points"),
                               QStringLiteral("friend"),
                               QStringLiteral("foe"),
                               QStringLiteral("extern_listed"),
                               QStringLiteral("important"),
                               QStringLiteral("protected"),
                               QStringLiteral("virus"),
                               QStringLiteral("from"),
                               QStringLiteral("from_address"),
                               QStringLiteral("from_name"),
                               QStringLiteral("to"),
                               QStringLiteral("subject"),
                               QStringLiteral("date"),
                               QStringLiteral("msgid"),
                               QStringLiteral("size"),
                               QStringLiteral("attachments"),
                               QStringLiteral("findings")};

QStringList SortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// Takes the list by value and returns a sorted copy, so a braced list can be compared to sorted
// keys directly.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// Settings that keep a test off the network: no DNS blocklists (level 5 keeps the stored switches), no
// online check.
const QByteArray kOfflineSettings =
    "[Blacklisted]\r\nActivated=0\r\n[Options]\r\nCheckOnline=0\r\nFilterLevel=5\r\n";

} // namespace

// Help exits with 0 and names the commands, the options and the line for exit code 3.
TEST_F(HeadlessTest, HelpNamesTheCommandsAndExitCodes)
{
    const THeadlessRun run = Run({QStringLiteral("--help")}, {}, false);
    EXPECT_EQ(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    for (const char* word : {"check", "classify", "learn", "accounts list", "--data-dir", "--password-stdin",
                             "--json", "--dry-run", "--demo", "3  Pravon läuft bereits"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
}

TEST_F(HeadlessTest, WrongCallsEndWithTheUsageCode)
{
    // Each call is malformed: no file, no --spam or --ham, both, an option classify refuses, no
    // account sub-command, no server or login, port 70000, --account without a value, an extra
    // word after check.
    const QList<QStringList> calls = {
        {QStringLiteral("classify")},
        {QStringLiteral("learn"), Demo(QStringLiteral("07-pill-spam.eml"))},
        {QStringLiteral("learn"), QStringLiteral("--spam"), QStringLiteral("--ham"), QStringLiteral("x.eml")},
        {QStringLiteral("classify"), QStringLiteral("--delete-spam"), QStringLiteral("x.eml")},
        {QStringLiteral("accounts")},
        {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Neu")},
        {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Neu"), QStringLiteral("--server"),
         QStringLiteral("pop.example.org"), QStringLiteral("--login"), QStringLiteral("a"),
         QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("check"), QStringLiteral("--account")},
        {QStringLiteral("check"), QStringLiteral("überflüssig")},
    };
    for (const QStringList& call : calls) {
        const THeadlessRun run = Run(call);
        EXPECT_EQ(run.exitCode, 2) << call.join(QLatin1Char(' ')).toStdString() << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // The data folder does not exist after any of these calls, so a refused call creates nothing.
    EXPECT_FALSE(QFileInfo::exists(DataDir()));
}

TEST_F(HeadlessTest, ClassifyPrintsOneJsonObjectPerMessageWithTheDocumentedKeys)
{
    // The settings go in before the first run so it never touches the network.
    QDir().mkpath(DataDir());
    dir.Write(QStringLiteral("data/Pravon.ini"), kOfflineSettings);
    const QStringList files = {Demo(QStringLiteral("01-anna-becker-weihnachtsmarkt.eml")),
                               Demo(QStringLiteral("07-pill-spam.eml")),
                               Demo(QStringLiteral("11-rechnung-anhang-exe.eml")),
                               Demo(QStringLiteral("20-provider-spam-markiert.eml"))};
    const THeadlessRun run = Run(QStringList{QStringLiteral("classify"), QStringLiteral("--json")} + files);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray rows = run.Json();
    // One row per input file, in the order the files were given.
    ASSERT_EQ(rows.size(), files.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        EXPECT_EQ(SortedKeys(row), Sorted(kMailKeys));
        EXPECT_EQ(row.value(QStringLiteral("file")).toString(), files.at(i));
        EXPECT_TRUE(row.value(QStringLiteral("new")).toBool());
        // The messages are new, yet the category must not start with the "(Neu)" mark.
        EXPECT_FALSE(row.value(QStringLiteral("category")).toString().startsWith(QStringLiteral("(Neu)")));
        EXPECT_GT(row.value(QStringLiteral("size")).toInteger(), 0);
    }
    const QJsonObject friendly = rows.at(0).toObject();
    EXPECT_EQ(friendly.value(QStringLiteral("from_address")).toString(),
              QStringLiteral("anna.becker@example.org"));
    EXPECT_FALSE(friendly.value(QStringLiteral("spam")).toBool());
    // The provider's spam mark meets the shipped rules.
    const QJsonObject marked = rows.at(3).toObject();
    // The fourth file carries the provider's spam mark, and the shipped rules must turn that into
    // a spam verdict with findings.
    EXPECT_TRUE(marked.value(QStringLiteral("spam")).toBool())
        << QJsonDocument(marked).toJson().toStdString();
    EXPECT_FALSE(marked.value(QStringLiteral("findings")).toArray().isEmpty());
    // An attachment with a dangerous name.
    const QJsonObject attachment = rows.at(2).toObject();
    EXPECT_FALSE(attachment.value(QStringLiteral("attachments")).toArray().isEmpty());
    EXPECT_TRUE(attachment.value(QStringLiteral("virus")).toBool())
        << QJsonDocument(attachment).toJson().toStdString();

    // The first start installed the shipped rules and signatures; the text form shows the same verdicts.
    EXPECT_TRUE(QFile::exists(Data(QStringLiteral("Pravon.rul"))));
    EXPECT_TRUE(QFile::exists(Data(QStringLiteral("Dangerous.def"))));
    // The same files without --json print text that holds the question "Wie bewertet?" and the
    // category of the marked message.
    const THeadlessRun text = Run(QStringList{QStringLiteral("classify")} + files);
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains("Wie bewertet?"));
    EXPECT_TRUE(
        text.out.contains(rows.at(3).toObject().value(QStringLiteral("category")).toString().toUtf8()));
}

TEST_F(HeadlessTest, DryRunWritesNothing)
{
    QDir().mkpath(DataDir());
    dir.Write(QStringLiteral("data/Pravon.ini"), kOfflineSettings);
    // The snapshot holds paths, content hashes and modification times, so even rewriting a file
    // with equal content would show.
    const QStringList before = FolderSnapshot(DataDir());
    // A first start with automatic learning: rules, signatures, markers and the table would all be written.
    const THeadlessRun run =
        Run({QStringLiteral("classify"), QStringLiteral("--dry-run"), QStringLiteral("--json"),
             Demo(QStringLiteral("07-pill-spam.eml")), Demo(QStringLiteral("05-phishing-bank.eml"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.Json().size(), 2);
    EXPECT_EQ(FolderSnapshot(DataDir()), before);
}

TEST_F(HeadlessTest, LearnedTableIndexIsWrittenOutsideDryRunsAndChangesNoVerdict)
{
    QDir().mkpath(DataDir());
    dir.Write(QStringLiteral("data/Pravon.ini"), kOfflineSettings);
    // A table large enough for an index, with words of the demo messages.
    QByteArray table;
    // Each word takes three lines: the word, i % 3, and 1; for i = 4 that is "wort4", 1, 1. The
    // 4000 words make the table large enough for an index.
    for (int i = 0; i < 4000; ++i)
        table += "wort" + QByteArray::number(i) + "\r\n" + QByteArray::number(i % 3) + "\r\n1\r\n";
    // Four words that occur in the demo messages, with chosen counts, so the verdicts depend on
    // the table.
    table += "Viagra\r\n0\r\n40\r\nBank\r\n2\r\n30\r\nKonto\r\n0\r\n25\r\nHallo\r\n30\r\n1\r\n";
    dir.Write(QStringLiteral("data/Pravon.afi"), table);
    const QStringList messages = {Demo(QStringLiteral("07-pill-spam.eml")),
                                  Demo(QStringLiteral("05-phishing-bank.eml")),
                                  Demo(QStringLiteral("04-bibliothek-newsletter.eml"))};
    const QStringList dryRun =
        QStringList{QStringLiteral("classify"), QStringLiteral("--dry-run"), QStringLiteral("--json")} +
        messages;
    const QStringList before = FolderSnapshot(DataDir());
    // A dry run must not create the index either.
    ASSERT_EQ(Run(dryRun).exitCode, 0);
    EXPECT_EQ(FolderSnapshot(DataDir()), before);

    // A run that may write leaves the index beside the table; the verdicts read through it are the
    // verdicts read from the table's lines.
    ASSERT_EQ(Run(QStringList{QStringLiteral("classify")} + messages).exitCode, 0);
    const QString index = Data(QStringLiteral("Pravon.afi.idx"));
    ASSERT_TRUE(QFile::exists(index));
    // The first dry run reads through the index; after the index is renamed aside the second reads
    // the table lines, and both outputs must be byte-equal.
    const THeadlessRun mapped = Run(dryRun);
    ASSERT_EQ(mapped.exitCode, 0) << mapped.err.toStdString();
    ASSERT_TRUE(QFile::rename(index, index + QStringLiteral(".aside")));
    const THeadlessRun read = Run(dryRun);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(mapped.Json().size(), 3);
    EXPECT_EQ(mapped.out, read.out);
}

TEST_F(HeadlessTest, MboxAndMaildirMessagesComeInFileOrder)
{
    QDir().mkpath(DataDir());
    dir.Write(QStringLiteral("data/Pravon.ini"), kOfflineSettings);
    // Two messages in one mbox, split at the "From " lines.
    const QString mbox = dir.Write(QStringLiteral("mail/Junk"),
                                   "From a@example.org Mon Dec 14 10:00:00 2026\n"
                                   "From: a@example.org\nSubject: eins\n\nText\n>From the desk\n\n"
                                   "From b@example.org Mon Dec 14 10:01:00 2026\n"
                                   "From: b@example.org\nSubject: zwei\n\nText\n");
    // A maildir with one message in cur and one in new, plus an empty tmp folder.
    dir.Write(QStringLiteral("mail/box/cur/1700000002.M1P1.host:2,S"),
              "From: d@example.org\nSubject: vier\n\nx\n");
    dir.Write(QStringLiteral("mail/box/new/1700000001.M1P1.host"),
              "From: c@example.org\nSubject: drei\n\nx\n");
    QDir().mkpath(dir.File(QStringLiteral("mail/box/tmp")));
    const THeadlessRun run = Run(
        {QStringLiteral("classify"), QStringLiteral("--json"), mbox, dir.File(QStringLiteral("mail/box"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray rows = run.Json();
    ASSERT_EQ(rows.size(), 4);
    // The mbox messages come first in their file order, then the maildir message from new, then
    // the one from cur.
    const QStringList subjects = {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"),
                                  QStringLiteral("vier")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows.at(i).toObject().value(QStringLiteral("subject")).toString(), subjects.at(i));
    // The second mbox message has uid "2" and names the mbox file, not a file of its own.
    EXPECT_EQ(rows.at(1).toObject().value(QStringLiteral("uid")).toString(), QStringLiteral("2"));
    EXPECT_EQ(rows.at(1).toObject().value(QStringLiteral("file")).toString(), mbox);

    // A missing input file ends the run with exit code 1 and a message on standard error.
    const THeadlessRun missing = Run({QStringLiteral("classify"), dir.File(QStringLiteral("fehlt.eml"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.err).contains(QStringLiteral("kann nicht gelesen werden")));
}

TEST_F(HeadlessTest, LearningMovesTheContentScoreAndKeepsEveryCount)
{
    QDir().mkpath(DataDir());
    // Autolearn is off, so only the explicit learn calls change the table.
    dir.Write(QStringLiteral("data/Pravon.ini"), kOfflineSettings + "[Filter]\r\nAutolearn=0\r\n");
    const QString spam = Demo(QStringLiteral("07-pill-spam.eml"));
    const QString ham = Demo(QStringLiteral("02-mama-sonntagsessen.eml"));
    const auto score = [&](const QString& file) {
        const THeadlessRun run = Run({QStringLiteral("classify"), QStringLiteral("--json"), file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.Json().at(0).toObject().value(QStringLiteral("bayes_points")).toInt();
    };
    const THeadlessRun learnSpam = Run({QStringLiteral("learn"), QStringLiteral("--spam"), spam,
                                        Demo(QStringLiteral("18-weight-loss.eml"))});
    ASSERT_EQ(learnSpam.exitCode, 0) << learnSpam.err.toStdString();
    EXPECT_TRUE(learnSpam.out.contains("2 Nachrichten als Spam gelernt"));
    const THeadlessRun learnHam = Run({QStringLiteral("learn"), QStringLiteral("--ham"), ham,
                                       Demo(QStringLiteral("19-turnverein-weihnachtsfeier.eml"))});
    ASSERT_EQ(learnHam.exitCode, 0) << learnHam.err.toStdString();
    // After learning, the spam message gets more bayes points than the ham message.
    EXPECT_GT(score(spam), score(ham));

    // Learning a message again adds no new word, but its counts change and must reach the file.
    const QByteArray table = dir.Read(QStringLiteral("data/Pravon.afi"));
    ASSERT_FALSE(table.isEmpty());
    ASSERT_EQ(Run({QStringLiteral("learn"), QStringLiteral("--spam"), spam}).exitCode, 0);
    EXPECT_NE(dir.Read(QStringLiteral("data/Pravon.afi")), table);
}

TEST_F(HeadlessTest, AccountsAreAddedListedAndRemovedWithoutPasswordsInTheOpen)
{
    const THeadlessRun add =
        Run({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("Privat"),
             QStringLiteral("--server"), QStringLiteral("pop.example.org"), QStringLiteral("--login"),
             QStringLiteral("anna"), QStringLiteral("--ssl"), QStringLiteral("tls"),
             QStringLiteral("--interval"), QStringLiteral("15"), QStringLiteral("--password-stdin")},
            "Pop-Geheimnis-42\n");
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    // Neither the password from standard input nor the login appears as plain text in the account
    // file.
    EXPECT_FALSE(dir.Read(QStringLiteral("data/Pravon.acc")).contains("Pop-Geheimnis-42"));
    EXPECT_FALSE(dir.Read(QStringLiteral("data/Pravon.acc")).contains("anna"));

    // A name that differs only in case is refused with exit code 1.
    const THeadlessRun twice =
        Run({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("privat"),
             QStringLiteral("--server"), QStringLiteral("x"), QStringLiteral("--login"), QStringLiteral("y"),
             QStringLiteral("--password-stdin")},
            "z\n");
    EXPECT_EQ(twice.exitCode, 1);

    const THeadlessRun list =
        Run({QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_FALSE(list.out.contains("Pop-Geheimnis-42"));
    const QJsonArray accounts = list.Json();
    ASSERT_EQ(accounts.size(), 1);
    const QJsonObject account = accounts.at(0).toObject();
    QStringList keys = account.keys();
    keys.sort();
    // The exact key set of a listed account; it has no password key.
    EXPECT_EQ(keys, Sorted({QStringLiteral("name"), QStringLiteral("server"), QStringLiteral("port"), QStringLiteral("port_setting"),
                            QStringLiteral("ssl_type"), QStringLiteral("auth_type"), QStringLiteral("login"),
                            QStringLiteral("interval"), QStringLiteral("active")}));
    EXPECT_EQ(account.value(QStringLiteral("name")).toString(), QStringLiteral("Privat"));
    // No --port was given, so with --ssl tls the port comes out as 995 and ssl_type as 1.
    EXPECT_EQ(account.value(QStringLiteral("port")).toInt(), 995);
    EXPECT_EQ(account.value(QStringLiteral("ssl_type")).toInt(), 1);
    EXPECT_EQ(account.value(QStringLiteral("login")).toString(), QStringLiteral("anna"));
    EXPECT_EQ(account.value(QStringLiteral("interval")).toInt(), 15);
    EXPECT_TRUE(account.value(QStringLiteral("active")).toBool());

    // Removing an unknown account ends with exit code 1.
    EXPECT_EQ(Run({QStringLiteral("accounts"), QStringLiteral("remove"), QStringLiteral("Fremd")}).exitCode,
              1);
    const THeadlessRun remove =
        Run({QStringLiteral("accounts"), QStringLiteral("remove"), QStringLiteral("Privat")});
    ASSERT_EQ(remove.exitCode, 0) << remove.err.toStdString();
    // Removing the only account deletes the account file.
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Pravon.acc"))));
    EXPECT_EQ(
        Run({QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--json")}).Json().size(), 0);
}

// A password-protected account file (type 2), as a portable copy keeps it.
TEST_F(HeadlessTest, MasterPasswordFromStandardInputWithThreeAttempts)
{
    QDir().mkpath(DataDir());
    {
        TAccountFile::TAccountList accounts;
        accounts.push_back(std::make_unique<TAccount>());
        accounts.back()->AccountName = QStringLiteral("Geschützt");
        ASSERT_TRUE(WriteProtectedAccountFile(Data(QStringLiteral("Pravon.acc")), QStringLiteral("Master$41"),
                                              accounts));
    }
    // A first good run leaves settings behind, so the failing runs have something they must not touch.
    const THeadlessRun good = Run({QStringLiteral("accounts"), QStringLiteral("list"),
                                   QStringLiteral("--json"), QStringLiteral("--password-stdin")},
                                  "falsch\nMasterA\n"); // "$41" is the byte "A", typed or not
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(good.Json().at(0).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Geschützt"));

    const QStringList before = FolderSnapshot(DataDir());
    // Three wrong lines use up the attempts and end with exit code 4; the fourth, correct line is
    // never read.
    const THeadlessRun wrong =
        Run({QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--password-stdin")},
            "eins\nzwei\ndrei\nMaster$41\n");
    EXPECT_EQ(wrong.exitCode, 4);
    EXPECT_TRUE(QString::fromUtf8(wrong.err).contains(
        QStringLiteral("Sie haben das Passwort mehrfach falsch eingegeben!")))
        << wrong.err.toStdString();
    // The message reaches the terminal without markup.
    EXPECT_FALSE(wrong.err.contains("<br>"));
    // The refused run changed nothing in the data folder.
    EXPECT_EQ(FolderSnapshot(DataDir()), before);

    // The input ends before the third attempt: the prompt counts as cancelled.
    const THeadlessRun ended = Run(
        {QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--password-stdin")}, "eins\n");
    EXPECT_EQ(ended.exitCode, 4);
    EXPECT_EQ(FolderSnapshot(DataDir()), before);

    // classify and learn need no account and never ask.
    EXPECT_EQ(Run({QStringLiteral("classify"), QStringLiteral("--dry-run"),
                   Demo(QStringLiteral("07-pill-spam.eml"))})
                  .exitCode,
              0);
}

TEST_F(HeadlessTest, RefusedWhileAnotherRunHoldsTheDataFolder)
{
    QDir().mkpath(DataDir());
    // This process holds the lock on the data folder, so the run must stop with exit code 3.
    TInstanceLock lock(RuntimeFolder());
    ASSERT_TRUE(lock.Acquire(DataDir(), false));
    const THeadlessRun run = Run({QStringLiteral("classify"), Demo(QStringLiteral("07-pill-spam.eml"))});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("läuft bereits")));
    // The folder stays empty: the refused run wrote nothing.
    EXPECT_TRUE(FolderSnapshot(DataDir()).isEmpty());
}

TEST_F(HeadlessTest, ADamagedAccountFileEndsTheRunAndStaysAsItIs)
{
    const QStringList add = {QStringLiteral("accounts"),
                             QStringLiteral("add"),
                             QStringLiteral("Neu"),
                             QStringLiteral("--server"),
                             QStringLiteral("pop.example.org"),
                             QStringLiteral("--login"),
                             QStringLiteral("neu"),
                             QStringLiteral("--password-stdin")};
    // Three damaged forms: empty, plain text, and a file cut off in the middle of a key.
    const QByteArray files[] = {"", "Das ist keine Kontodatei.\n",
                                "[Security]\r\nVersion=300\r\nType=0\r\nEncryptedMas"};
    for (const QByteArray& damaged : files) {
        dir.Write(QStringLiteral("data/Pravon.acc"), damaged);
        // Listing and adding both stop with exit code 4 and leave the damaged file byte for byte
        // as it was.
        for (const QStringList& args :
             {QStringList{QStringLiteral("accounts"), QStringLiteral("list")}, add}) {
            SCOPED_TRACE((args.join(QLatin1Char(' ')) + QStringLiteral(" on ") + QString::fromUtf8(damaged))
                             .toStdString());
            const THeadlessRun run = Run(args, "geheim\n");
            EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("ist ungültig!")))
                << run.err.toStdString();
            EXPECT_EQ(dir.Read(QStringLiteral("data/Pravon.acc")), damaged);
        }
    }
}

TEST_F(HeadlessTest, AccountValuesWithALineBreakAreRefused)
{
    // A value with a line break could add lines to the account file, such as a new section.
    const QString forged = QStringLiteral("e\n[Base]\nNumAccounts=0");
    const QStringList base = {QStringLiteral("accounts"), QStringLiteral("add")};
    // The break is tried in the name, as a carriage return in the server and in the login; each is
    // refused with exit code 2 and no account file is created.
    const QList<QStringList> calls = {
        base + QStringList{forged, QStringLiteral("--server"), QStringLiteral("pop.example.org"),
                           QStringLiteral("--login"), QStringLiteral("anna")},
        base + QStringList{QStringLiteral("Privat"), QStringLiteral("--server"),
                           QStringLiteral("pop\r.example.org"), QStringLiteral("--login"),
                           QStringLiteral("anna")},
        base + QStringList{QStringLiteral("Privat"), QStringLiteral("--server"),
                           QStringLiteral("pop.example.org"), QStringLiteral("--login"), forged},
    };
    for (const QStringList& call : calls) {
        const THeadlessRun run = Run(call + QStringList{QStringLiteral("--password-stdin")}, "geheim\n");
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("Zeilenumbruch")))
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Pravon.acc"))));
    }
}
