// SPDX-License-Identifier: GPL-3.0-or-later
// The check cycle and deletion against a real dovecot on loopback: what is fetched, what is known
// afterwards, "STOP", another client changing the mailbox, deletions and local copies.
#include "CheckFixture.h"
#include "Dovecot.h"
#include "FakePop3Server.h"
#include "FileFaults.h"
#include "retrieval/Deletion.h"
#include "storage/IniFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Mailbox login on the shared server; every test in this file uses this one mailbox and refills
// it.
const QString kUser = QStringLiteral("carol");

class CheckDovecot : public ::testing::Test
{
protected:
    // All tests share one server instance; when it cannot be started the reason is shown and the
    // test is skipped rather than failed. Account 1 of the fixture is then pointed at the server's
    // plain port.
    void SetUp() override
    {
        QString reason;
        FServer = TDovecot::Shared(&reason);
        if (!FServer)
            GTEST_SKIP() << reason.toStdString();
        F.AddAccount(FServer->PlainPort(), kUser, TDovecot::Password());
    }
    // Passes the failure state, so the fixture writes out its collected trace only for failing
    // tests.
    void TearDown() override { F.DumpOnFailure(HasFailure()); }

    // An ASSERT inside a helper only leaves the helper; the calling test goes on but is marked
    // failed. The tests treat each Fill as setting the whole mailbox: after Fill(3) and then
    // Fill(5), the second check expects five messages, not eight.
    void Fill(const QList<QByteArray>& messages)
    {
        QString error;
        ASSERT_TRUE(FServer->FillMailbox(kUser, messages, &error)) << error.toStdString();
    }

    // Gives a second, independent client the same server, mailbox and credentials as account 1,
    // with a 30 s read timeout.
    void Configure(TPop3Client& client)
    {
        client.Settings.Host = QStringLiteral("127.0.0.1");
        client.Settings.Port = FServer->PlainPort();
        client.Settings.AuthType = TAuthType::UserPass;
        client.Settings.Login = kUser;
        client.Settings.Password = TDovecot::Password();
        client.Settings.ReadTimeoutMs = 30000;
    }

    // Another mail program removes message number from the mailbox.
    void OtherClientDeletes(int number)
    {
        TPop3Client client;
        Configure(client);
        QString error;
        ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
        // Runs as its own session. POP3 carries out DELE only when the session ends, so the client
        // is disconnected before the caller looks at the mailbox again, and later sessions see it
        // renumbered.
        ASSERT_TRUE(client.Delete(number, &error)) << error.toStdString();
        client.Disconnect();
    }

    // The UIDLs on the server, by their fixture number.
    QList<int> ServerMessages()
    {
        TPop3Client client;
        Configure(client);
        QString error;
        QStringList listing;
        // A failed connect or UIDL listing is recorded but not fatal; the listing then stays empty
        // and an empty list is returned.
        EXPECT_TRUE(client.Connect(&error) && client.Uidl(&listing, &error)) << error.toStdString();
        client.Disconnect();
        QList<int> numbers;
        for (const QString& line : listing) {
            for (int i = 1; i <= 20; ++i) {
                // Matches a space followed by the whole UIDL at the end of the line, so one
                // fixture's UIDL cannot match as the tail of a longer one. Only numbers 1 to 20,
                // the largest mailbox used here, are recognised.
                if (line.endsWith(QLatin1Char(' ') + TDovecot::MessageUidl(i)))
                    numbers.append(i);
            }
        }
        return numbers;
    }

    // Subjects the generated messages carry: Names(1, 3) gives "Nachricht 1" to "Nachricht 3", and
    // a from greater than to gives an empty list.
    static QStringList Names(int from, int to)
    {
        QStringList names;
        for (int i = from; i <= to; ++i)
            names.append(QStringLiteral("Nachricht %1").arg(i));
        return names;
    }
    // Fills %1 with each number: Commands("TOP %1 100", 4, 5) gives "TOP 4 100" and "TOP 5 100".
    static QStringList Commands(const char* format, int from, int to)
    {
        QStringList commands;
        for (int i = from; i <= to; ++i)
            commands.append(QString::fromLatin1(format).arg(i));
        return commands;
    }

    // Account number 1 is the one added in SetUp; the pointer is dereferenced without a check.
    TAccount& Account() { return *F.core.AccountByNumber(1); }

    TDovecot* FServer = nullptr;
    TCheckFixture F;
};

TEST_F(CheckDovecot, FetchesOnlyTheNewMessagesAndRecordsThemAsKnown)
{
    Fill(MakeMessages(3));
    EXPECT_EQ(CheckAccount(F.core, 1, true), 3);
    EXPECT_EQ(F.Subjects(), Names(1, 3));

    Fill(MakeMessages(5));
    F.ClearTrace();
    F.port.log.clear();
    EXPECT_EQ(CheckAccount(F.core, 1, true), 5);

    // Only the two messages not yet known are fetched, each as the header plus 100 body lines, and
    // the session ends with QUIT.
    EXPECT_EQ(F.SentStartingWith(QStringLiteral("TOP")), Commands("TOP %1 100", 4, 5));
    EXPECT_EQ(F.Sent().mid(F.Sent().size() - 1), QStringList{QStringLiteral("QUIT")});
    EXPECT_EQ(F.Subjects(), Names(1, 5));
    EXPECT_EQ(Account().UIDLs.size(), 5);
    EXPECT_EQ(Account().MailCount, 5);
    EXPECT_TRUE(Account().Status.startsWith(QStringLiteral("Geprüft: "))) << Account().Status.toStdString();
    EXPECT_EQ(F.port.Matching(QStringLiteral("minilog:")),
              (QStringList{QStringLiteral("minilog: Konto Nachricht 4 [1,4] ff0000"),
                           QStringLiteral("minilog: Konto Nachricht 5 [1,5] ff0000")}));
    // The progress counter counts only the new messages, so message 5 is shown as 2 of 2.
    EXPECT_TRUE(F.port.Saw(QStringLiteral("status: [Konto] Empfange Email Nr. 2 von 2")));
    EXPECT_TRUE(F.port.Saw(QStringLiteral("status: Wende Regeln an auf Nachricht 5 ...")));
    EXPECT_EQ(F.core.FSeenIndex.value(TDovecot::MessageUidl(5), -1), 0);
    // Index 4 is the fifth list entry; its stored size equals the byte size of the message as
    // generated.
    EXPECT_EQ(Account().Mails.Items(4)->Size.toInt(), MakeMessage(5, QStringLiteral("Nachricht 5")).size());
    EXPECT_TRUE(Account().Mails.Items(4)->New);
    EXPECT_EQ(F.core.FErrorMark, 0);
    F.ExpectIdle();
}

TEST_F(CheckDovecot, MessageRemovedByAnotherClientLeavesTheListAndNothingNewIsAQuickCheck)
{
    Fill(MakeMessages(5));
    ASSERT_EQ(CheckAccount(F.core, 1, true), 5);
    OtherClientDeletes(2);
    F.ClearTrace();

    // With nothing new, no message is fetched at all; the message removed elsewhere simply drops
    // out of the list.
    EXPECT_EQ(CheckAccount(F.core, 1, true), 0);

    EXPECT_TRUE(F.SentStartingWith(QStringLiteral("TOP")).isEmpty());
    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("Nachricht 1"), QStringLiteral("Nachricht 3"),
                                         QStringLiteral("Nachricht 4"), QStringLiteral("Nachricht 5")}));
    QList<int> numbers;
    for (int i = 0; i < Account().Mails.Count(); ++i) {
        numbers.append(Account().Mails.Items(i)->MailNumber);
        EXPECT_FALSE(Account().Mails.Items(i)->New);
    }
    // The remaining entries take the server's new numbering 1 to 4, so message 5 now carries
    // number 4.
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(Account().UIDLs.size(), 4);
    EXPECT_EQ(Account().MailCount, 4);
    EXPECT_TRUE(Account().Status.startsWith(QStringLiteral("Schnellprüfung: ")))
        << Account().Status.toStdString();
    F.ExpectIdle();
}

// One row per moment at which STOP is pressed during a check of ten messages, together with what
// must survive the cut.
struct TStopCase
{
    const char* name;
    const char* pressAt; // the status line or the command at which "STOP" is pressed
    int captured;        // messages in the list afterwards
    bool errorStatus;    // the cut command ended the check as an error
    bool pipelining;     // commands are sent ahead (dovecot offers PIPELINING)
};

// Lets gtest print a row by its name in failure output instead of as a raw byte dump.
void PrintTo(const TStopCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckDovecotStop : public CheckDovecot, public ::testing::WithParamInterface<TStopCase>
{
};

TEST_P(CheckDovecotStop, LeavesTheCapturedMessagesKnownAndTheNextCheckFetchesTheRest)
{
    const TStopCase& c = GetParam();
    F.core.Check.Pop3.Pipelining = c.pipelining;
    Fill(MakeMessages(10));
    // Both hooks below watch for the press point; pressed makes PressStop run only once, even if
    // both see it.
    bool pressed = false;
    const QString pressAt = QString::fromUtf8(c.pressAt);
    // While a command waits for its reply the client pumps; the press is simulated right there: at the
    // pump after the status line, or as the command goes out.
    F.port.onPump = [&] {
        if (!pressed && F.port.log.contains(pressAt)) {
            pressed = true;
            PressStop(F.core);
        }
    };
    // Still appends every line to F.trace, then matches the outgoing line exactly, for example "C:
    // TOP 4 100" in the case without pipelining.
    Pop3ClientOf(F.core).trace = [&](const QString& line) {
        F.trace.append(line);
        if (!pressed && line == pressAt) {
            pressed = true;
            PressStop(F.core);
        }
    };

    // A cancelled check returns -1 and sets the error mark, but the messages captured before the
    // cut stay in the list and among the known UIDLs.
    EXPECT_EQ(CheckAccount(F.core, 1, true), -1);

    EXPECT_TRUE(pressed);
    EXPECT_EQ(F.Subjects(), Names(1, c.captured));
    EXPECT_EQ(Account().UIDLs.size(), c.captured);
    EXPECT_EQ(Account().MailCount, c.captured);
    EXPECT_EQ(F.core.FErrorMark, 1);
    if (c.errorStatus)
        EXPECT_TRUE(Account().Status.startsWith(QStringLiteral("Fehler: : ")))
            << Account().Status.toStdString();
    else
        EXPECT_EQ(Account().Status, QStringLiteral("Abbruch durch Nutzer."));
    F.ExpectIdle();

    // The pump hook is removed so the second check runs without a stop. It must fetch exactly the
    // messages after the captured ones, for example TOP 4 to 10 when three were captured.
    F.port.onPump = nullptr;
    F.ClearTrace();
    EXPECT_EQ(CheckAccount(F.core, 1, true), 10);
    EXPECT_EQ(F.SentStartingWith(QStringLiteral("TOP")), Commands("TOP %1 100", c.captured + 1, 10));
    EXPECT_EQ(F.Subjects(), Names(1, 10));
}

// Case names serve as test name suffixes. When the press comes while message 4 is classified, or,
// with pipelining, while it is received, four messages are kept; cutting the unpipelined TOP 4
// keeps only three and ends the check as an error.
INSTANTIATE_TEST_SUITE_P(Stop, CheckDovecotStop,
                         ::testing::Values(TStopCase{"WhileClassifyingMessage4",
                                                     "status: Wende Regeln an auf Nachricht 4 ...", 4, false, true},
                                           // Without PIPELINING the waiting command is cut at once.
                                           TStopCase{"WhileFetchingMessage4", "C: TOP 4 100", 3, true, false},
                                           // With it the message being read comes whole, the rest is dropped.
                                           TStopCase{"WhileFetchingMessage4Pipelined",
                                                     "status: [Konto] Empfange Email Nr. 4 von 10", 4, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckDovecot, SecondCheckWhileOneRunsOnlyShowsTheBalloon)
{
    // Runs once with error balloons shown and once with NoError, resetting the account and
    // refilling the mailbox between rounds.
    for (const bool noError : {false, true}) {
        SCOPED_TRACE(noError);
        F.core.Options.NoError = noError;
        ResetAccount(F.core, 1);
        Fill(MakeMessages(2));
        F.port.log.clear();
        F.port.balloonSeconds.clear();
        int refused = 0;
        // On the first pump of the running check, tries to start both a full check and a
        // single-account check. The refused == 0 guard limits this to one attempt each, and each
        // refusal adds one.
        F.port.onPump = [&] {
            if (F.core.FChecking && refused == 0) {
                refused += CheckAllAccounts(F.core) ? 0 : 1;
                refused += CheckOneAccount(F.core, 0) ? 0 : 1;
            }
        };
        EXPECT_TRUE(CheckAllAccounts(F.core));
        F.port.onPump = nullptr;

        // Both attempts must be refused; unless NoError is set, each refusal shows one balloon for
        // 10 seconds.
        EXPECT_EQ(refused, 2);
        const QStringList expected =
            noError ? QStringList{}
                    : QStringList{QStringLiteral("balloon: Pravon : Fehler: : Prüfe Konto"),
                                  QStringLiteral("balloon: Pravon: Fehler: Prüfe Konto")};
        EXPECT_EQ(F.port.Matching(QStringLiteral("balloon:")), expected);
        EXPECT_EQ(F.port.balloonSeconds, noError ? std::vector<int>{} : (std::vector<int>{10, 10}));
        EXPECT_EQ(F.Subjects(), Names(1, 2)); // the running check went on undisturbed
        EXPECT_EQ(F.port.Matching(QStringLiteral("tab:")),
                  (QStringList{QStringLiteral("tab: 1 1"), QStringLiteral("tab: 1 0")}));
    }
}

// One fetch setup: whether the content filter is on, its byte limit for whole messages, and the
// fetch commands expected, in sorted order.
struct TFetchCase
{
    const char* name;
    bool contentFilter;
    int sizeLimit;
    QStringList expected;
};

TEST_F(CheckDovecot, WholeMessageOnlyWhenTheContentFilterNeedsItAndTheMessageIsSmall)
{
    const QList<QByteArray> messages = {
        MakeMessage(1, QStringLiteral("klein")),
        MakeMessage(2, QStringLiteral("groß"), QStringLiteral("anna@example.org"), 400)};
    // The second message must exceed the 20480-byte limit used below, or the size rule would not
    // come into play.
    ASSERT_GT(messages[1].size(), 20480);
    // With the filter off, only headers plus 100 lines are fetched. With it on, a message within
    // the limit is fetched whole by RETR, and a limit of 0 lets every message through whole.
    const TFetchCase cases[] = {
        {"FilterOff", false, 20480, {QStringLiteral("TOP 1 100"), QStringLiteral("TOP 2 100")}},
        {"FilterOnBySize", true, 20480, {QStringLiteral("RETR 1"), QStringLiteral("TOP 2 100")}},
        {"FilterOnNoLimit", true, 0, {QStringLiteral("RETR 1"), QStringLiteral("RETR 2")}},
    };
    for (const TFetchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(messages);
        ResetAccount(F.core, 1);
        F.core.Options.AIFilter = c.contentFilter;
        F.core.Options.MaxFilterBodySize = c.sizeLimit;
        F.ClearTrace();
        EXPECT_EQ(CheckAccount(F.core, 1, true), 2);
        QStringList fetches = F.SentStartingWith(QStringLiteral("TOP"));
        fetches += F.SentStartingWith(QStringLiteral("RETR"));
        // Sorted so the comparison ignores command order; "RETR" lines sort before "TOP" lines.
        fetches.sort();
        EXPECT_EQ(fetches, c.expected);
        // TOP brings the header and 100 body lines; RETR the whole message.
        const int rawLines = static_cast<int>(Account().Mails.Items(1)->RawMail.size());
        // Checks the big message at index 1: whether it came by TOP or by RETR shows in how many
        // raw lines were stored.
        if (c.expected.at(1).startsWith(QStringLiteral("TOP")))
            EXPECT_LT(rawLines, 120);
        else
            EXPECT_GT(rawLines, 400);
    }
}

TEST_F(CheckDovecot, DeletingTwoAndFiveProcessesFiveFirst)
{
    Fill(MakeMessages(5));
    ASSERT_EQ(CheckAccount(F.core, 1, true), 5);
    F.ClearTrace();
    F.port.log.clear();

    const TDeleteResult result = DeleteMessages(F.core, 1, {2, 5}, false);

    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Deleted, 2);
    // The deletions go out highest number first, DELE 5 and then DELE 2, and the session ends with
    // QUIT.
    EXPECT_EQ(F.SentStartingWith(QStringLiteral("DELE")),
              (QStringList{QStringLiteral("DELE 5"), QStringLiteral("DELE 2")}));
    EXPECT_EQ(F.Sent().mid(F.Sent().size() - 1), QStringList{QStringLiteral("QUIT")});
    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("Nachricht 1"), QStringLiteral("Nachricht 3"),
                                         QStringLiteral("Nachricht 4")}));
    EXPECT_EQ(Account().UIDLs.size(), 3);
    // The server itself is asked afterwards through a separate session, so the test sees what
    // really remains.
    EXPECT_EQ(ServerMessages(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(F.port.Matching(QStringLiteral("minilog:")),
              (QStringList{QStringLiteral("minilog: Konto Lösche Nachricht 5 [] 0000ff"),
                           QStringLiteral("minilog: Konto Lösche Nachricht 2 [] 0000ff")}));
    EXPECT_TRUE(F.CopyFiles().isEmpty()); // no local copies unless asked for
    F.ExpectIdle();
}

TEST_F(CheckDovecot, DeletionFindsTheMessageAgainAfterAnotherClientRenumbered)
{
    Fill(MakeMessages(5));
    ASSERT_EQ(CheckAccount(F.core, 1, true), 5);
    OtherClientDeletes(3);
    F.ClearTrace();
    F.port.log.clear();

    // Message 4 is number 3 on the server now; message 3 is gone.
    const TDeleteResult result = DeleteMessages(F.core, 1, {3, 4}, false);

    // The list still holds the old numbering. Message 3 is found missing and counted as vanished,
    // while message 4 is found at its new number, so the only command sent is DELE 3, and it
    // removes what was message 4.
    EXPECT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Deleted, 1);
    EXPECT_EQ(result.Vanished, 1);
    EXPECT_EQ(F.SentStartingWith(QStringLiteral("DELE")), QStringList{QStringLiteral("DELE 3")});
    EXPECT_EQ(ServerMessages(), (QList<int>{1, 2, 5}));
    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("Nachricht 1"), QStringLiteral("Nachricht 2"),
                                         QStringLiteral("Nachricht 5")}));
    EXPECT_TRUE(F.port.Saw(QStringLiteral("minilog: Konto Nicht mehr verfügbar Nachricht 3 [] 0000ff")));
    EXPECT_TRUE(F.port.Saw(QStringLiteral("minilog: Konto Lösche Nachricht 4 [] 0000ff")));
}

TEST_F(CheckDovecot, FoeIsDeletedAtTheEndOfTheCheckWithALocalCopy)
{
    // Turns on the friend/foe lists and requires a local copy before a deletion; the sender of
    // message 2 is then added with false, which the test expects to make it a foe.
    F.core.Options.FriendFoe = true;
    F.core.Options.BlackListedSpam = false; // foes are deleted, not only marked
    F.core.Options.KillSecure = true;
    F.core.Classifier().Lists.AddSenderToList(QStringLiteral("werbung@evil.example"), false);
    const QByteArray foe = MakeMessage(2, QStringLiteral("Angebot"), QStringLiteral("werbung@evil.example"));
    Fill({MakeMessage(1, QStringLiteral("eins")), foe, MakeMessage(3, QStringLiteral("drei"))});

    // The foe is not counted among the new messages, so only 2 are reported.
    EXPECT_EQ(CheckAccount(F.core, 1, true), 2);

    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("eins"), QStringLiteral("drei")}));
    EXPECT_EQ(ServerMessages(), (QList<int>{1, 3}));
    // The copy is fetched and written before the deletion is sent.
    const QStringList sent = F.Sent();
    EXPECT_LT(sent.indexOf(QStringLiteral("RETR 2")), sent.indexOf(QStringLiteral("DELE 2")));
    ASSERT_EQ(F.CopyFiles(), QStringList{QStringLiteral("261214090503007.eml")});
    // The copy on disk holds the message byte for byte as it was on the server.
    EXPECT_EQ(F.dir.Read(QStringLiteral("MailDB/261214090503007.eml")), foe);

    // The dictionary in the data directory records the copy both ways under one section: the file
    // name maps to a key ending in the message id, and that key maps back to the file name.
    TIniFile dictionary(F.core.Dirs.DataDir + QStringLiteral("Pravon.dic"));
    ASSERT_TRUE(dictionary.Load());
    const QString key =
        dictionary.ReadString(QStringLiteral("14.12.2026"), QStringLiteral("261214090503007.eml"));
    EXPECT_TRUE(key.endsWith(QStringLiteral("<m2@example.org>"))) << key.toStdString();
    EXPECT_EQ(dictionary.ReadString(QStringLiteral("14.12.2026"), key),
              QStringLiteral("261214090503007.eml"));

    EXPECT_TRUE(F.port.Saw(QStringLiteral("minilog: Konto Lösche Angebot [] 0000ff")));
    EXPECT_TRUE(F.port.Saw(QStringLiteral("status: 1 Nachricht(en) gelöscht.")));
    // The quick re-check after the deletion found the mailbox in step.
    EXPECT_EQ(F.SentStartingWith(QStringLiteral("UIDL")).size(), 3);
    // No deletion is left waiting for a later check.
    EXPECT_TRUE(F.core.FPendingDeletes.empty());
    F.ExpectIdle();
}

TEST_F(CheckDovecot, NoDeletionWithoutACompleteCopy)
{
    F.core.Options.KillSecure = true;
    Fill({MakeMessage(1, QStringLiteral("eins")),
          MakeMessage(2, QStringLiteral("gross"), QStringLiteral("anna@example.org"), 80)});
    ASSERT_EQ(CheckAccount(F.core, 1, true), 2);
    F.ClearTrace();
    F.port.log.clear();

    TDeleteResult result;
    {
        // The limit holds only inside this block, so the server queries and file checks below run
        // without it.
        const TFileSizeLimit fullDisk(1024); // the message is larger
        result = DeleteMessages(F.core, 1, {2}, false);
    }

    EXPECT_FALSE(result.Ok);
    // The failure names the copy file that could not be written in full.
    EXPECT_TRUE(result.Error.contains(QStringLiteral("261214090503007.eml"))) << result.Error.toStdString();
    EXPECT_EQ(result.Deleted, 0);
    // The message was fetched once for the copy, but because the copy is incomplete no DELE is
    // sent, and both messages stay on the server and in the list.
    EXPECT_TRUE(F.SentStartingWith(QStringLiteral("RETR")).size() == 1);
    EXPECT_TRUE(F.SentStartingWith(QStringLiteral("DELE")).isEmpty());
    EXPECT_EQ(ServerMessages(), (QList<int>{1, 2}));
    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("eins"), QStringLiteral("gross")}));
    // The incomplete copy is not left behind, and no dictionary entry is written for it.
    EXPECT_TRUE(QDir(F.core.Dirs.LocalCopyDir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(F.core.Dirs.DataDir + QStringLiteral("Pravon.dic")));
    // The same error text also reaches the port's log.
    EXPECT_TRUE(F.port.log.join(QLatin1Char('\n')).contains(result.Error))
        << F.port.log.join(QLatin1Char('\n')).toStdString();
    F.ExpectIdle();
}

TEST_F(CheckDovecot, AutomaticSpamDeletionKeepsACopyNeverAsksAndRestoresBothOptions)
{
    // A rule whose points equal the spam limit, matching subjects that contain the given word, is
    // expected to make message 2 spam.
    TFilterRule rule;
    rule.Active = true;
    rule.Name = QStringLiteral("Gewinnspiel");
    rule.Area = RuleArea::Subject;
    rule.Compare = RuleCompare::Contains;
    rule.Text = QStringLiteral("Gewinn");
    rule.Spam = true;
    rule.Points = F.core.Options.SpamPointLimit;
    F.core.FRules.push_back(rule);
    // Automatic spam deletion is on while copies are off and confirmation is on. The test expects
    // it to keep a copy and skip the dialog anyway, and both options to read as before afterwards.
    F.core.Options.AutoCleanSpam = true;
    F.core.Options.KillSecure = false;
    F.core.Options.DeleteComfirm = true;
    Fill({MakeMessage(1, QStringLiteral("Termin")), MakeMessage(2, QStringLiteral("Ihr Gewinn wartet"))});
    int refreshes = 0;
    // Counts refreshes of the mail list so the test can see one after the check and one after the
    // deletion.
    F.core.Port().Hooks.Check.refreshMailList = [&refreshes] { ++refreshes; };

    EXPECT_TRUE(CheckAllAccounts(F.core));

    EXPECT_TRUE(F.port.dialogs.empty());
    EXPECT_EQ(F.Subjects(), QStringList{QStringLiteral("Termin")});
    EXPECT_EQ(ServerMessages(), QList<int>{1});
    EXPECT_EQ(F.CopyFiles().size(), 1);
    EXPECT_FALSE(F.core.Options.KillSecure);
    EXPECT_TRUE(F.core.Options.DeleteComfirm);
    EXPECT_GE(refreshes, 2); // after the check and after the deletion
    F.ExpectIdle();
}

TEST_F(CheckDovecot, DeleteSelectedAsksWithTheTickedCountAndSparesProtectedRows)
{
    Fill(MakeMessages(4));
    ASSERT_EQ(CheckAccount(F.core, 1, true), 4);
    F.core.Options.DeleteComfirm = true;
    TMailRows rows = MailRowsFromAccounts(F.core);
    ASSERT_EQ(rows.size(), 4u);
    // Rows 0 to 2 are ticked and row 1 gets status image 10; the test expects that row to survive,
    // while the dialog still counts three ticked rows.
    rows[0].Checked = rows[1].Checked = rows[2].Checked = true;
    rows[1].StatusImage = 10;

    // Each answer is used by the next dialog; answering No leaves the server untouched.
    F.port.answers = {{TDialogResult::No, false}};
    DeleteSelectedCommand(F.core, rows);
    EXPECT_EQ(ServerMessages(), (QList<int>{1, 2, 3, 4}));

    F.port.answers = {{TDialogResult::Yes, false}};
    DeleteSelectedCommand(F.core, rows);
    ASSERT_EQ(F.port.dialogs.size(), 2u);
    EXPECT_EQ(
        F.port.dialogs[1].Message,
        QStringLiteral("<b>Nachrichten vom Server löschen?</b><br><br>Anzahl zu löschender Nachrichten: 3"
                       "<br><br>Ausgewählte Nachrichten werden gelöscht."));
    EXPECT_EQ(ServerMessages(), (QList<int>{2, 4}));
    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("Nachricht 2"), QStringLiteral("Nachricht 4")}));

    // Freshly built rows have nothing ticked, which produces its own message instead of the
    // confirmation.
    TMailRows none = MailRowsFromAccounts(F.core);
    DeleteSelectedCommand(F.core, none);
    EXPECT_EQ(F.port.dialogs.back().Message, QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
    F.ExpectIdle();
}

TEST_F(CheckDovecot, DeleteSpamTakesSpamFoeAndVirusRows)
{
    Fill(MakeMessages(4));
    ASSERT_EQ(CheckAccount(F.core, 1, true), 4);
    TMailRows rows = MailRowsFromAccounts(F.core);
    // Rows 0, 1 and 3 get status images 16, 18 and 17; all three go, while the untouched row 2
    // stays on the server and in the list.
    rows[0].StatusImage = 16;
    rows[1].StatusImage = 18;
    rows[3].StatusImage = 17;

    DeleteSpam(F.core, rows);

    EXPECT_EQ(ServerMessages(), QList<int>{3});
    EXPECT_EQ(F.Subjects(), QStringList{QStringLiteral("Nachricht 3")});
}

} // namespace

// Dovecot lists PIPELINING, the scripted server does not: the same mailbox leaves the same list, texts and
// state behind (the servers' UIDLs differ in form only).
TEST_F(CheckDovecot, PipelinedCheckEqualsOneWithoutPipelining)
{
    // Checks a 20-message mailbox on dovecot, which pipelines, then checks the same messages on a
    // scripted server in its own fixture and core, and compares the two outcomes.
    const QList<QByteArray> messages = MakeMessages(20);
    Fill(messages);
    TOutcome pipelined = CheckOutcome(F);
    EXPECT_EQ(pipelined.result, 20);

    TFakePop3Script script;
    script.Messages = messages;
    TFakePop3Server plainServer(script);
    const quint16 port = plainServer.Start();
    // Start returns port 0 when the scripted server could not listen.
    ASSERT_NE(port, 0);
    TCheckFixture plainFixture;
    plainFixture.AddAccount(port, QStringLiteral("bob"), QStringLiteral("secret"));
    TOutcome plain = CheckOutcome(plainFixture);

    // Confirms that the two runs really differ in pipelining and that the scripted server was used
    // at all, so equal outcomes mean something.
    ASSERT_TRUE(Pop3ClientOf(F.core).Capabilities().contains("PIPELINING"));
    ASSERT_FALSE(plainServer.Received().isEmpty());
    for (TOutcome* o : {&pipelined, &plain}) {
        // Known lines are cut to their first space-separated field and mail lines lose their last
        // field, so "a b c" becomes "a" or "a b" respectively; only what remains must match.
        for (QString& line : o->known)
            line = line.section(QLatin1Char(' '), 0, 0);
        for (QString& line : o->mails)
            line = line.section(QLatin1Char(' '), 0, -2);
    }
    EXPECT_EQ(pipelined, plain);
}
