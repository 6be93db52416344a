// SPDX-License-Identifier: GPL-3.0-or-later
// The headless program where a hostile or unlucky user meets it: unknown words, no display, outside text
// with control characters, failed accounts, a full disk at exit, special files, locks of killed runs,
// signals, damaged files.
#include "AccountFiles.h"
#include "FakePop3Server.h"
#include "FolderSnapshot.h"
#include "HeadlessFixture.h"
#include "PrintTo.h"
#include "app/StartupInstance.h"
#include "model/TAccount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct TAccountRow
{
    QString Name;
    QString Port;
    TSslType Ssl = TSslType::None;
    QString Server = QStringLiteral("pop.example.org");
};

// The accounts of a protected account file with master password "Master-1".
void WriteAccounts(const QString& path, const std::vector<TAccountRow>& rows)
{
    // Any earlier file is removed first, so each call, including repeated calls in one test's
    // loop, leaves an account file with only the given rows.
    QFile::remove(path);
    TAccountFile::TAccountList accounts;
    for (const TAccountRow& row : rows) {
        // The list owns each account through a unique_ptr, so the reference a points at the heap
        // object and stays valid even when the vector grows.
        accounts.push_back(std::make_unique<TAccount>());
        TAccount& a = *accounts.back();
        a.AccountName = row.Name;
        a.Pop3Server = row.Server;
        a.Pop3Port = row.Port;
        a.SSLType = row.Ssl;
        // All rows share this login and password; only name, server, port setting and TLS type
        // differ between accounts.
        a.Login = QStringLiteral("anna");
        a.Password = QStringLiteral("geheim");
        a.Enabled = true;
    }
    // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test
    // still goes on and meets whatever file exists.
    ASSERT_TRUE(WriteProtectedAccountFile(path, QStringLiteral("Master-1"), accounts));
}

// Yields a local port with no listener: listening on port 0 lets the system choose a free port,
// and the server is destroyed on return, so a connection to that port is refused.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when the server goes
}

} // namespace

TEST_F(HeadlessTest, AWordThatIsNoCommandIsRefusedAndNoDisplayIsSaid)
{
    // Each row gives the arguments, the expected exit code and a piece of text stderr must
    // contain: 2 for words that are no command or a misplaced word, 1 for the window without a
    // display.
    const struct
    {
        const char* name;
        QStringList args;
        int exitCode;
        const char* says;
    } rows[] = {
        {"unknown word", {QStringLiteral("frobnicate")}, 2, "Unbekannter Befehl: frobnicate"},
        {"command to come",
         {QStringLiteral("sichern"), QStringLiteral("/tmp/x")},
         2,
         "Unbekannter Befehl: sichern"},
        {"word after an option", {QStringLiteral("--verbose"), QStringLiteral("frobnicate")}, 2, "Aufruf:"},
        {"the window without display", {}, 1, "keinen Bildschirm"},
        {"the demo window without display", {QStringLiteral("--demo")}, 1, "scripts/run.sh"},
    };
    for (const auto& row : rows) {
        // No --data-dir is appended, so the option row sees exactly "--verbose frobnicate" and the
        // window rows get no arguments at all; Environment removes every display variable, so the
        // window cannot open.
        const THeadlessRun run = Run(row.args, {}, false);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << ": " << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(QString::fromUtf8(row.says)))
            << row.name << ": " << run.err.toStdString();
    }
    // None of the refused runs may create the program's folder under the appdata folder that
    // Environment passes as PRAVON_APPDATA.
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("appdata/HVPravon3"))));
}

TEST_F(HeadlessTest, AccountListGivesThePortUsedAndTheStoredSetting)
{
    // The folder must exist before the account file is written into it.
    QDir().mkpath(DataDir());
    // Three port settings meet three TLS types: "Auto" with implicit TLS, an empty setting with
    // STARTTLS, and an explicit 1995.
    WriteAccounts(Data(QStringLiteral("Pravon.acc")),
                  {{QStringLiteral("Auto TLS"), QStringLiteral("Auto"), TSslType::ImplicitTls},
                   {QStringLiteral("Leer"), QString(), TSslType::StartTls},
                   {QStringLiteral("Eigener"), QStringLiteral("1995"), TSslType::ImplicitTls}});
    // The master password reaches the program on stdin; Run closes stdin after writing it.
    const THeadlessRun list = Run({QStringLiteral("accounts"), QStringLiteral("list"),
                                   QStringLiteral("--json"), QStringLiteral("--password-stdin")},
                                  "Master-1\n");
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray rows = list.Json();
    ASSERT_EQ(rows.size(), 3);
    const struct
    {
        int port;
        const char* setting;
    } expected[] = {{995, "Auto"}, {110, ""}, {1995, "1995"}};
    // The rows are expected in the order the accounts were written.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = rows.at(i).toObject();
        EXPECT_EQ(o.value(QStringLiteral("port")).toInt(), expected[i].port) << i;
        EXPECT_EQ(o.value(QStringLiteral("port_setting")).toString(), QString::fromUtf8(expected[i].setting))
            << i;
    }
}

TEST_F(HeadlessTest, ControlCharactersOfMessagesNeverReachTheTerminalRaw)
{
    // ESC in a raw From, ESC and CSI (U+009B) inside an encoded Subject, CR in the middle.
    dir.Write(QStringLiteral("mail/evil.eml"), "From: \"Bank\x1b[2J\" <a@b.example>\r\n"
                                               "To: c@d.example\r\n"
                                               "Subject: =?UTF-8?B?" +
                                                   QByteArray("OK\x1b[32m Gepr\xc3\xbc"
                                                              "ft\xc2\x9b"
                                                              "1m\rVirus")
                                                       .toBase64() +
                                                   "?=\r\n"
                                                   "Date: Tue, 15 Dec 2026 09:00:00 +0100\r\n\r\nText\r\n");
    const QString mail = dir.File(QStringLiteral("mail/evil.eml"));

    // Text output is checked byte by byte first, because the readable line below covers only the
    // Subject, and the ESC of the raw From must be gone as well.
    const THeadlessRun text = Run({QStringLiteral("classify"), QStringLiteral("--dry-run"), mail});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_FALSE(text.out.contains('\x1b'));
    EXPECT_FALSE(text.out.contains('\r'));
    EXPECT_FALSE(text.out.contains("\xc2\x9b"));
    // In text output each control character, whether ESC, the two-byte C1 CSI or CR, becomes a
    // single '?', while the umlaut of "Geprüft" passes unchanged.
    EXPECT_TRUE(text.out.contains("OK?[32m Geprüft?1m?Virus")) << text.out.toStdString();

    const THeadlessRun json =
        Run({QStringLiteral("classify"), QStringLiteral("--dry-run"), QStringLiteral("--json"), mail});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_FALSE(json.out.contains('\x1b'));
    EXPECT_FALSE(json.out.contains("\xc2\x9b"));
    // JSON keeps the decoded Subject exactly, control characters included; the checks above show
    // they are written escaped and never as raw bytes.
    const QJsonObject row = json.Json().at(0).toObject();
    EXPECT_EQ(row.value(QStringLiteral("subject")).toString(), QString::fromUtf8("OK\x1b[32m Gepr\xc3\xbc"
                                                                                 "ft\xc2\x9b"
                                                                                 "1m\rVirus"));
    // The From value likewise keeps its ESC as a character inside the JSON string.
    EXPECT_TRUE(row.value(QStringLiteral("from")).toString().contains(QChar(0x1b)));
}

TEST_F(HeadlessTest, AFailedAccountEndsWithOneAndSaysWhy)
{
    // Every login command the client might use gets the same refusal with an ESC sequence, so the
    // login fails whichever method is tried.
    TFakePop3Script script;
    for (const char* command : {"USER", "PASS", "AUTH", "APOP"})
        script.Replies.insert(command, "-ERR [AUTH] \x1b[2JFalsches Passwort\r\n");
    TFakePop3Server refusing(script);
    // A port of 0 is taken as a fake server that could not start.
    const quint16 refusingPort = refusing.Start();
    ASSERT_NE(refusingPort, 0);

    QDir().mkpath(DataDir());
    dir.Write(QStringLiteral("data/Pravon.ini"), "[Options]\r\nCheckOnline=0\r\nFilterLevel=3\r\n");
    const struct
    {
        const char* name;
        TAccountRow account;
        const char* says;
    } rows[] = {
        {"login refused",
         {QStringLiteral("Abgelehnt"), QString::number(refusingPort), TSslType::None,
          QStringLiteral("127.0.0.1")},
         "Falsches Passwort"},
        {"connection refused",
         {QStringLiteral("Zu"), QString::number(ClosedPort()), TSslType::None, QStringLiteral("127.0.0.1")},
         "Verbindung zu Zu nicht möglich"},
    };
    for (const auto& row : rows) {
        // The account file is rewritten on each pass, so only the current row's account is
        // checked.
        WriteAccounts(Data(QStringLiteral("Pravon.acc")), {row.account});
        const THeadlessRun check =
            Run({QStringLiteral("check"), QStringLiteral("--password-stdin")}, "Master-1\n");
        // Each failure ends with 1, names its cause, and the server's ESC sequence must not reach
        // stderr raw.
        EXPECT_EQ(check.exitCode, 1) << row.name << ": " << check.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(check.err).contains(QString::fromUtf8(row.says)))
            << row.name << ": " << check.err.toStdString();
        EXPECT_FALSE(check.err.contains('\x1b')) << row.name;
    }
}

TEST_F(HeadlessTest, LearningThatCannotBeSavedEndsWithOne)
{
    QDir().mkpath(DataDir());
    // An unlimited run first, so the files of the first start already exist and only the learning
    // run below meets the size limit.
    ASSERT_EQ(Run({QStringLiteral("accounts"), QStringLiteral("list")}).exitCode, 0); // first start
    QStringList args = {QStringLiteral("learn"), QStringLiteral("--spam")};
    // Every demo message is learned as spam, which makes the learned table exceed 6,000 bytes.
    for (const QString& file :
         QDir(QStringLiteral(PRAVON_SOURCE_DIR "/data/demo")).entryList({QStringLiteral("*.eml")}))
        args << Demo(file);

    // The disk is full for this run: no file may grow beyond 6,000 bytes; the settings and rules stay
    // below, the table learned from every demo message does not.
    QProcess process;
    process.setProcessEnvironment(Environment());
    // Runs in the child between fork and exec: with SIGXFSZ ignored, a write past RLIMIT_FSIZE
    // fails with an error instead of killing the process, so the program itself must notice the
    // failed save.
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{6000, 6000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Run cannot set a child modifier, so this run adds --data-dir itself.
    process.start(Program(), args << QStringLiteral("--data-dir") << DataDir());
    ASSERT_TRUE(process.waitForFinished(240000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The failed save must end with 1 and say that the content filter was not saved.
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Inhaltsfilter wurde nicht gespeichert"))) << err.toStdString();
}

TEST_F(HeadlessTest, OnlyRegularFilesAreReadAndUnreadablePathsAreReported)
{
    QDir().mkpath(dir.File(QStringLiteral("mails")));
    QFile::copy(Demo(QStringLiteral("07-pill-spam.eml")), dir.File(QStringLiteral("mails/a.eml")));
    const QString fifo = dir.File(QStringLiteral("fifo"));
    // A named pipe with no writer: opening it for reading would block until someone writes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A symlink that looks like a mail but points at a device that never ends.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.File(QStringLiteral("mails/zero.eml"))));

    QElapsedTimer clock;
    clock.start();
    const THeadlessRun folder = Run({QStringLiteral("classify"), QStringLiteral("--dry-run"),
                                     QStringLiteral("--json"), dir.File(QStringLiteral("mails"))});
    // The folder holds only a.eml and zero.eml, since the pipe lies outside it: exit 1 because
    // zero.eml is reported, yet a.eml still yields one JSON element.
    EXPECT_EQ(folder.exitCode, 1) << folder.err.toStdString();
    EXPECT_EQ(folder.Json().size(), 1); // the regular file is classified all the same
    EXPECT_TRUE(folder.err.contains("zero.eml")) << folder.err.toStdString();

    // Learning from the pipe or from a path that does not exist both end with 1 and name the path
    // on stderr.
    for (const QString& path : {fifo, dir.File(QStringLiteral("fehlt.eml"))}) {
        const THeadlessRun run = Run({QStringLiteral("learn"), QStringLiteral("--ham"), path});
        EXPECT_EQ(run.exitCode, 1) << path.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(path)) << run.err.toStdString();
    }
    EXPECT_LT(clock.elapsed(), 120000); // nothing waited for a writer or read an endless device
}

TEST_F(HeadlessTest, TheDataFolderLockNeitherSticksNorDependsOnTheRuntimeFolder)
{
    QDir().mkpath(DataDir());
    // Another run with another runtime folder (a cron job beside the desktop) holds the data folder.
    {
        // The lock uses a runtime folder of its own and lives only within this block; leaving the
        // block releases the data folder.
        TInstanceLock other(dir.File(QStringLiteral("other-runtime")));
        ASSERT_TRUE(other.Acquire(DataDir(), false));
        // A run is refused with 3 while another holds the data folder, though its own runtime
        // folder differs.
        EXPECT_EQ(Run({QStringLiteral("classify"), Demo(QStringLiteral("07-pill-spam.eml"))}).exitCode, 3);
    }

    // A run killed while it holds the lock (waiting for the master password) leaves nothing that sticks.
    WriteAccounts(Data(QStringLiteral("Pravon.acc")), {{QStringLiteral("Privat"), QStringLiteral("110")}});
    QProcess waiting;
    waiting.setProcessEnvironment(Environment());
    // Started without Run so the process stays alive: stdin stays open and the run waits for the
    // master password while it holds the folder.
    waiting.start(Program(),
                  {QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--password-stdin"),
                   QStringLiteral("--verbose"), QStringLiteral("--data-dir"), DataDir()});
    ASSERT_TRUE(waiting.waitForStarted(30000));
    // With --verbose the run names the content filter's knowledge once it holds the folder.
    QByteArray said;
    // Reads stderr until the word appears or the process ends; waitForReadyRead returns after at
    // most one second, so the state is checked again.
    while (!said.contains("Begriffe") && waiting.state() == QProcess::Running) {
        waiting.waitForReadyRead(1000);
        said += waiting.readAllStandardError();
    }
    ASSERT_TRUE(said.contains("Begriffe")) << said.toStdString();
    // While the waiting run holds the folder, another run is refused with 3.
    EXPECT_EQ(Run({QStringLiteral("classify"), Demo(QStringLiteral("07-pill-spam.eml"))}).exitCode, 3);
    // kill() sends SIGKILL, so the program gets no chance to release anything itself; the next
    // classify must still get the folder and end with 0.
    waiting.kill();
    waiting.waitForFinished(30000);
    EXPECT_EQ(Run({QStringLiteral("classify"), Demo(QStringLiteral("07-pill-spam.eml"))}).exitCode, 0);
}

TEST_F(HeadlessTest, TheDemoFolderGoesAlsoOnSigterm)
{
    const QString temporary = dir.File(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    QProcessEnvironment env = Environment();
    // TMPDIR points to a folder of the test, so whatever the demo run puts in its temporary folder
    // can be seen.
    env.insert(QStringLiteral("TMPDIR"), temporary);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Program(),
                  {QStringLiteral("check"), QStringLiteral("--demo"), QStringLiteral("--verbose")});
    ASSERT_TRUE(process.waitForStarted(30000));
    QByteArray err;
    // Waits until the demo check names an account; by then its temporary folder exists, as the
    // next check requires.
    while (!err.contains("Prüfe Konto") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        err += process.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("Prüfe Konto")) << err.toStdString();
    EXPECT_FALSE(QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 128 + SIGTERM (143 where SIGTERM is 15) shows the program handled
    // the signal rather than dying of it.
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    // After the handled signal TMPDIR is empty again; on failure the entries left behind are
    // listed.
    EXPECT_TRUE(QDir(temporary).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        << QDir(temporary)
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
               .join(QLatin1Char(' '))
               .toStdString();
}

TEST_F(HeadlessTest, DamagedFilesAreKeptAndLeftoversRemoved)
{
    QDir().mkpath(DataDir());
    WriteAccounts(Data(QStringLiteral("Pravon.acc")), {{QStringLiteral("Privat"), QStringLiteral("110")}});
    ASSERT_EQ(Run({QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--password-stdin")},
                  "Master-1\n")
                  .exitCode,
              0); // first start: the shipped rules become the user's
    // Seventeen bytes with NUL bytes inside, so the length is given explicitly; without it the
    // literal would end at the first NUL.
    const QByteArray garbage("\x7f"
                             "ELF\x02\x01\x01\0\0\0garbage",
                             17);
    dir.Write(QStringLiteral("data/Pravon.rul"), garbage);
    // A settings file cut off right after a section header.
    dir.Write(QStringLiteral("data/Pravon.tcc"), "[Security]\r\nhalb");

    const THeadlessRun run =
        Run({QStringLiteral("accounts"), QStringLiteral("list"), QStringLiteral("--password-stdin")},
            "Master-1\n");
    // Damaged files do not stop the run: it ends with 0 and names the rules file on stderr.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Pravon.rul")) << run.err.toStdString();
    // The unreadable rules are kept byte for byte as Pravon.rul.bad, while Pravon.tcc no longer
    // exists after the run.
    EXPECT_EQ(dir.Read(QStringLiteral("data/Pravon.rul.bad")), garbage);
    EXPECT_FALSE(QFile::exists(Data(QStringLiteral("Pravon.tcc"))));
}
