// SPDX-License-Identifier: GPL-3.0-or-later
// The check cycle and deletion against the scripted server: refusals at every command, connections that
// break in the middle of a reply, and the texts the user sees for each.
#include "CheckFixture.h"
#include "FakePop3Server.h"
#include "retrieval/Deletion.h"

#include <gtest/gtest.h>

namespace {

// Three messages, numbered 1 to 3 on the server, with the subjects eins, zwei and drei.
QList<QByteArray> ThreeMessages()
{
    return {MakeMessage(1, QStringLiteral("eins")), MakeMessage(2, QStringLiteral("zwei")),
            MakeMessage(3, QStringLiteral("drei"))};
}

// Tests that loop over cases call Start once per case, and each call replaces the server. They
// remove account 1 at the end of each case so that the account added by the next Start is again
// number 1.
class CheckFault : public ::testing::Test
{
protected:
    void Start(TFakePop3Script script)
    {
        FServer = std::make_unique<TFakePop3Server>(script);
        const quint16 port = FServer->Start();
        ASSERT_NE(port, 0);
        F.AddAccount(port, QStringLiteral("bob"), QStringLiteral("secret"));
    }
    void TearDown() override { F.DumpOnFailure(HasFailure()); }

    // The account as a check would have left it: the server's messages captured and known.
    void Captured(const QList<QByteArray>& messages)
    {
        TAccount& account = *F.core.AccountByNumber(1);
        for (int i = 0; i < messages.size(); ++i) {
            const QString uidl = QStringLiteral("uid-%1").arg(i + 1);
            account.Mails.Add(
                TMailInformation(QString::fromUtf8(messages[i]).split(QStringLiteral("\r\n")), uidl, true));
            account.UIDLs.append(QStringLiteral("%1 %2").arg(i + 1).arg(uidl));
        }
        // The count is kept in step with the list, as a check would leave it.
        account.MailCount = account.Mails.Count();
    }

    // The server-side commands without CAPA, USER and PASS, so that tests compare only the mailbox
    // commands.
    QStringList Received() const
    {
        QStringList commands = FServer->Received();
        commands.removeIf([](const QString& line) {
            return line.startsWith(QStringLiteral("USER")) || line.startsWith(QStringLiteral("PASS")) ||
                   line == QStringLiteral("CAPA");
        });
        return commands;
    }

    std::unique_ptr<TFakePop3Server> FServer;
    TCheckFixture F;
};

struct TListingCase
{
    const char* command;
    const char* status;
    const char* log;
};

// Each listing command is refused in turn. The check returns 0, shows its own status and log book
// text, still ends with QUIT, captures nothing and leaves all flags down. Note the expected status
// for LIST has two spaces before "Kommando", while its log line has one.
TEST_F(CheckFault, RefusedListingEndsTheCheckWithItsText)
{
    const TListingCase cases[] = {
        {"STAT", "Fehler: Kann Statistik nicht abrufen :Konto",
         "Fehler: Kann Statistik nicht abrufen :Konto"},
        {"LIST", "Fehler: LIST  Kommando :Konto", "Fehler: LIST Kommando :Konto"},
        {"UIDL", "Fehler:UID Kommando fehlgeschlagenKonto", "Fehler:UID Kommando fehlgeschlagenKonto"},
    };
    for (const TListingCase& c : cases) {
        SCOPED_TRACE(c.command);
        TFakePop3Script script;
        script.Messages = ThreeMessages();
        script.Replies[c.command] = "-ERR not now\r\n";
        Start(script);
        // Cleared so that Saw matches only this case's lines.
        F.port.log.clear();

        EXPECT_EQ(CheckAccount(F.core, 1, true), 0);

        EXPECT_TRUE(F.port.Saw(QStringLiteral("status: ") + QString::fromUtf8(c.status)));
        EXPECT_TRUE(F.port.Saw(QStringLiteral("logbook: 12 ") + QString::fromUtf8(c.log)));
        EXPECT_EQ(Received().last(), QStringLiteral("QUIT"));
        EXPECT_EQ(F.core.AccountByNumber(1)->Mails.Count(), 0);
        F.ExpectIdle();
        F.core.RemoveAccount(1);
    }
}

// With AIFilter on, the check fetches with RETR instead of TOP, so each refused command is tried
// once per message. That makes 3 attempts and 3 log lines, and the check still ends as checked.
TEST_F(CheckFault, MessageThatCannotBeFetchedIsSkippedAndStaysNew)
{
    for (const char* command : {"TOP", "RETR"}) {
        SCOPED_TRACE(command);
        TFakePop3Script script;
        script.Messages = ThreeMessages();
        script.Replies[command] = "-ERR gone fishing\r\n";
        Start(script);
        F.core.Options.AIFilter = QByteArray(command) == "RETR";
        F.port.log.clear();

        EXPECT_EQ(CheckAccount(F.core, 1, true), 0);

        const TAccount& account = *F.core.AccountByNumber(1);
        EXPECT_EQ(Received().filter(QString::fromLatin1(command)).size(), 3); // every message was tried
        EXPECT_EQ(
            F.port.Matching(QStringLiteral("logbook: 12 Fehler: Nachricht kann nicht abgerufen werden Konto"))
                .size(),
            3);
        EXPECT_EQ(account.Mails.Count(), 0);
        EXPECT_TRUE(account.UIDLs.isEmpty()); // so the next check fetches them again
        // The check counts as finished even though every message failed.
        EXPECT_TRUE(account.Status.startsWith(QStringLiteral("Geprüft: ")));
        F.ExpectIdle();
        F.core.RemoveAccount(1);
    }
}

// The second TOP reply is cut after 20 bytes. The check returns -1 and keeps message 1 together
// with its UIDL line. It shows the error as a balloon for 15 seconds and in the log book, and
// raises the error mark. It sends no QUIT.
TEST_F(CheckFault, BrokenConnectionWhileCapturingIsReportedAndKeepsWhatCameBefore)
{
    TFakePop3Script script;
    script.Messages = ThreeMessages();
    script.DropCommand = "TOP";
    script.DropOccurrence = 2;
    script.DropAfterBytes = 20;
    Start(script);

    EXPECT_EQ(CheckAccount(F.core, 1, true), -1);

    const TAccount& account = *F.core.AccountByNumber(1);
    EXPECT_EQ(F.Subjects(), QStringList{QStringLiteral("eins")});
    EXPECT_EQ(account.UIDLs, QStringList{QStringLiteral("1 uid-1")});
    EXPECT_TRUE(account.Status.startsWith(QStringLiteral("Fehler: : "))) << account.Status.toStdString();
    // "Fehler: : " is 10 characters, so mid(10) leaves the bare error text that the balloon and
    // the log book repeat.
    const QString message = account.Status.mid(10);
    EXPECT_TRUE(F.port.Saw(QStringLiteral("balloon: Pravon: Unkritisch- Fehler: : Konto\n") + message));
    EXPECT_EQ(F.port.balloonSeconds, std::vector<int>{15});
    EXPECT_TRUE(F.port.Saw(QStringLiteral("logbook: 12 Pravon: Unkritisch- Fehler:  ") + message));
    EXPECT_EQ(F.core.FErrorMark, 1);
    EXPECT_NE(Received().last(), QStringLiteral("QUIT"));
    F.ExpectIdle();
}

// Messages 1 and 2 are requested, but the first DELE goes to number 2 and is refused. The run
// stops there and ends with QUIT. All three subjects stay in the list, and the failure goes to the
// log book, not to a dialog.
TEST_F(CheckFault, RefusedDeletionStopsTheRunAndCommitsWhatWentBefore)
{
    TFakePop3Script script;
    script.Messages = ThreeMessages();
    script.Replies["DELE"] = "-ERR locked\r\n";
    Start(script);
    Captured(script.Messages);

    const TDeleteResult result = DeleteMessages(F.core, 1, {1, 2}, false);

    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, QStringLiteral("Kann Nachricht nicht löschen"));
    EXPECT_EQ(Received(),
              (QStringList{QStringLiteral("UIDL"), QStringLiteral("DELE 2"), QStringLiteral("QUIT")}));
    EXPECT_EQ(F.Subjects(),
              (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}));
    EXPECT_TRUE(F.port.Saw(QStringLiteral("logbook: 12 Kann Nachricht nicht löschen (Konto)")));
    EXPECT_TRUE(F.port.dialogs.empty());
    F.ExpectIdle();
}

struct TDeletionRefusal
{
    const char* command;
    const char* error;
};

// With KillSecure on, a refused UIDL or RETR ends the run before any DELE and before any local
// copy is written, and the mail list keeps all three messages.
TEST_F(CheckFault, RefusedUidlOrRetrieveDeletesNothing)
{
    const TDeletionRefusal cases[] = {{"UIDL", "Kann UIDL nicht abrufen"},
                                      {"RETR", "Nachricht nicht abrufbar"}};
    for (const TDeletionRefusal& c : cases) {
        SCOPED_TRACE(c.command);
        TFakePop3Script script;
        script.Messages = ThreeMessages();
        script.Replies[c.command] = "-ERR no\r\n";
        Start(script);
        Captured(script.Messages);
        F.core.Options.KillSecure = true;

        const TDeleteResult result = DeleteMessages(F.core, 1, {3}, false);

        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, QString::fromUtf8(c.error));
        EXPECT_TRUE(Received().filter(QStringLiteral("DELE")).isEmpty());
        EXPECT_EQ(F.Subjects().size(), 3);
        EXPECT_TRUE(F.CopyFiles().isEmpty());
        F.ExpectIdle();
        F.core.RemoveAccount(1);
    }
}

// With KillSecure on, each message is fetched and copied before its DELE, from the highest number
// down. The second RETR breaks after 40 bytes. Without a QUIT nothing is committed, so Deleted is
// 0, and the server still holds message 3.
TEST_F(CheckFault, ConnectionBrokenInMidRetrieveLosesNoMessage)
{
    TFakePop3Script script;
    script.Messages = ThreeMessages();
    script.DropCommand = "RETR";
    script.DropOccurrence = 2;
    script.DropAfterBytes = 40;
    Start(script);
    Captured(script.Messages);
    F.core.Options.KillSecure = true;

    const TDeleteResult result = DeleteMessages(F.core, 1, {1, 2, 3}, false);

    // Message 3 was copied and marked deleted, message 2 broke off: no QUIT, so the server keeps all.
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, QStringLiteral("Nachricht nicht abrufbar"));
    EXPECT_EQ(result.Deleted, 0);
    EXPECT_EQ(Received(), (QStringList{QStringLiteral("UIDL"), QStringLiteral("RETR 3"),
                                       QStringLiteral("DELE 3"), QStringLiteral("RETR 2")}));
    ASSERT_EQ(F.CopyFiles().size(), 1);
    // Messages[2] is message 3, so the copy on disk holds its bytes unchanged.
    EXPECT_EQ(F.dir.Read(QStringLiteral("MailDB/") + F.CopyFiles().first()), script.Messages[2]);
    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}));
    F.ExpectIdle();

    // Message 3 is still on the server and comes back as new.
    EXPECT_EQ(CheckAccount(F.core, 1, true), 3);
    EXPECT_EQ(F.Subjects(),
              (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}));
}

TEST_F(CheckFault, SecondDeletionIsRefused)
{
    TFakePop3Script script;
    Start(script);
    Captured(script.Messages);
    F.core.FDeleting = true;

    DeletePendingMessages(F.core, 1);
    EXPECT_TRUE(F.port.Saw(QStringLiteral("logbook: 11 Es werden gerade noch andere Nachrichten gelöscht!")));

    TMailRows rows = MailRowsFromAccounts(F.core);
    rows[0].Checked = true;
    DeleteSelected(F.core, rows);
    ASSERT_EQ(F.port.dialogs.size(), 1u);
    EXPECT_EQ(F.port.dialogs[0].Message,
              QStringLiteral("Es werden gerade noch andere Nachrichten gelöscht!"));
    EXPECT_EQ(FServer->Connections(), 0);
    EXPECT_EQ(F.Subjects().size(), 2);
}

} // namespace
