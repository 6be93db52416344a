// SPDX-License-Identifier: GPL-3.0-or-later
// Timers, account menus, reset, the online check, sounds and popups of a check, the viewer fetch and the
// connection test of the account editor.
#include "core/SizeText.h"
#include "CheckFixture.h"
#include "FakePop3Server.h"
#include "retrieval/CheckTimers.h"
#include "retrieval/ConnectionTest.h"
#include "retrieval/Deletion.h"
#include "retrieval/ViewerFetch.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Each test gets its own scripted POP3 server and fixture core. Start must run before any check
// that needs a server, because it creates the server and registers the account that the tests
// address as number 1.
class CheckExtras : public ::testing::Test
{
protected:
    // Starts the fake server on a loopback port. A port of 0 makes ASSERT_NE record a fatal
    // failure and leave Start before the account is added. The account then points at that port
    // with login bob and password secret.
    void Start(TFakePop3Script script = MakeScript())
    {
        FServer = std::make_unique<TFakePop3Server>(script);
        FPort = FServer->Start();
        ASSERT_NE(FPort, 0);
        F.AddAccount(FPort, QStringLiteral("bob"), QStringLiteral("secret"));
    }
    // Default mailbox: two messages, numbered 1 and 2 on the server, with the subjects eins and
    // zwei.
    static TFakePop3Script MakeScript()
    {
        TFakePop3Script script;
        script.Messages = {MakeMessage(1, QStringLiteral("eins")), MakeMessage(2, QStringLiteral("zwei"))};
        return script;
    }
    // Prints the client trace and the UI log only when the test has failed, so passing runs stay
    // quiet.
    void TearDown() override { F.DumpOnFailure(HasFailure()); }

    // Held by pointer so that a test can build the server from its own script inside Start.
    std::unique_ptr<TFakePop3Server> FServer;
    quint16 FPort = 0;
    TCheckFixture F;
};

// With the global switch on, Options.Interval is in minutes: 5 gives 5 * 60000 = 300000 ms on the
// global timer, and the account timers stay off. With the switch off, each enabled account with a
// nonzero interval gets its own timer instead: 10 gives 600000 ms. The tags are expected to match
// the positions 1 and 3 even when the timer stays off.
TEST_F(CheckExtras, TimersFollowTheGlobalSwitchAndTheAccountIntervals)
{
    // These accounts use port 110, but nothing is ever contacted, because the test only arms the
    // timers and reads their state; no timer is allowed to fire.
    TAccount& first = F.AddAccount(110, QStringLiteral("a"), QString());
    TAccount& off = F.AddAccount(110, QStringLiteral("b"), QString());
    TAccount& never = F.AddAccount(110, QStringLiteral("c"), QString());
    first.Interval = 10;
    off.Interval = 10;
    // "off" has an interval but is disabled, and "never" is enabled with interval 0. Each must end
    // up without a running timer.
    off.Enabled = false;
    never.Interval = 0;

    F.core.Options.CheckGlobal = true;
    F.core.Options.Interval = 5;
    ArmCheckTimers(F.core);
    EXPECT_TRUE(F.core.Check.GlobalTimer.isActive());
    EXPECT_EQ(F.core.Check.GlobalTimer.interval(), 300000);
    EXPECT_FALSE(first.Timer.isActive());

    F.core.Options.CheckGlobal = false;
    ArmCheckTimers(F.core);
    EXPECT_FALSE(F.core.Check.GlobalTimer.isActive());
    EXPECT_TRUE(first.Timer.isActive());
    EXPECT_EQ(first.Timer.interval(), 600000);
    EXPECT_EQ(first.Tag, 1);
    EXPECT_EQ(never.Tag, 3);
    EXPECT_FALSE(off.Timer.isActive());
    EXPECT_FALSE(never.Timer.isActive());

    F.core.Options.CheckGlobal = true;
    // Interval 0 under the global switch turns off the global timer and also leaves the account
    // timers off.
    F.core.Options.Interval = 0; // "Nie"
    ArmCheckTimers(F.core);
    EXPECT_FALSE(F.core.Check.GlobalTimer.isActive());
    EXPECT_FALSE(first.Timer.isActive());
}

// Four blockers are tried one at a time: the user-busy flag, Autocheck off, a check already
// running, and the offline state. Each tick must leave the server untouched. Only once all
// blockers are cleared do the account tick and the global tick reach the server, giving one
// connection each.
TEST_F(CheckExtras, TimerTicksCheckOnlyWhenNothingStandsInTheWay)
{
    Start();
    TAccount& account = *F.core.AccountByNumber(1);
    F.core.Options.CheckGlobal = false;
    account.Interval = 1;
    ArmCheckTimers(F.core);
    // Captured by reference so that the Offline case can change what the isOnline hook reports.
    bool online = true;
    F.core.Port().Hooks.Check.isOnline = [&online] { return online; };

    // A case name for SCOPED_TRACE and an action that raises exactly one blocker.
    struct TSkip
    {
        const char* name;
        std::function<void()> arrange;
    };
    const TSkip skips[] = {
        {"UserBusy", [this] { F.core.FUserBusy = true; }},
        {"AutocheckOff", [this] { F.core.Options.AutoCheck = false; }},
        {"Checking", [this] { F.core.FChecking = true; }},
        {"Offline",
         [this, &online] {
             F.core.Options.CheckOnline = true;
             online = false;
         }},
    };
    // All blockers are reset before each arrange, so each case tests its own blocker alone. The
    // connection count is cumulative, so a case that connects also fails every later case.
    for (const TSkip& skip : skips) {
        SCOPED_TRACE(skip.name);
        F.core.FUserBusy = false;
        F.core.Options.AutoCheck = true;
        F.core.FChecking = false;
        F.core.Options.CheckOnline = false;
        online = true;
        skip.arrange();
        // The account's timer callback is called directly with the account, instead of waiting a
        // minute for the armed timer.
        account.OnAccountTimer(account);
        if (std::string(skip.name) !=
            "Checking") // the global tick only knows the user-busy flag and Autocheck
            GlobalTimerTick(F.core);
        EXPECT_EQ(FServer->Connections(), 0);
    }
    F.core.FChecking = false;
    F.core.Options.CheckOnline = false;
    F.core.Options.AutoCheck = true;
    F.core.FUserBusy = false;

    // With every blocker down, the account tick runs a full check of account 1 and captures both
    // messages in server order.
    account.OnAccountTimer(account);
    EXPECT_EQ(FServer->Connections(), 1);
    EXPECT_EQ(F.Subjects(), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}));
    EXPECT_EQ(F.port.Matching(QStringLiteral("tab:")),
              (QStringList{QStringLiteral("tab: 1 1"), QStringLiteral("tab: 1 0")}));

    // The global tick, with nothing in the way, also connects, so the server's count rises from 1
    // to 2.
    GlobalTimerTick(F.core);
    EXPECT_EQ(FServer->Connections(), 2);
}

// A single active account gives a menu of just that account. With two or more, the menu is wrapped
// in ALLE, a separator, another separator and the Zurücksetzen submenu. The disabled account Alt
// never appears. Passing true drops the trailing separator and the reset submenu.
TEST_F(CheckExtras, AccountMenusListTheActiveAccounts)
{
    // Separators become "-" so that the whole menu layout can be compared as one string list.
    const auto captions = [](const std::vector<TAccountMenuItem>& items) {
        QStringList texts;
        for (const TAccountMenuItem& item : items)
            texts.append(item.Kind == TAccountMenuItem::Separator ? QStringLiteral("-") : item.Caption);
        return texts;
    };
    F.AddAccount(110, QStringLiteral("a"), QString(), QStringLiteral("Privat"));
    EXPECT_EQ(captions(AccountMenuItems(F.core, false)), QStringList{QStringLiteral("Privat")});

    F.AddAccount(110, QStringLiteral("b"), QString(), QStringLiteral("Alt")).Enabled = false;
    F.AddAccount(110, QStringLiteral("c"), QString(), QStringLiteral("Firma"));
    const std::vector<TAccountMenuItem> menu = AccountMenuItems(F.core, false);
    EXPECT_EQ(captions(menu),
              (QStringList{QStringLiteral("ALLE"), QStringLiteral("-"), QStringLiteral("Privat"),
                           QStringLiteral("Firma"), QStringLiteral("-"), QStringLiteral("Zurücksetzen")}));
    EXPECT_EQ(menu[3].AccountPosition, 2);
    // The reset submenu lists the same active accounts, in the same order, and each of its entries
    // has the kind ResetAccount.
    EXPECT_EQ(captions(menu[5].Children), (QStringList{QStringLiteral("Privat"), QStringLiteral("Firma")}));
    EXPECT_EQ(menu[5].Children[1].Kind, TAccountMenuItem::ResetAccount);
    EXPECT_EQ(captions(AccountMenuItems(F.core, true)),
              (QStringList{QStringLiteral("ALLE"), QStringLiteral("-"), QStringLiteral("Privat"),
                           QStringLiteral("Firma")}));
}

// A first check captures both messages. A reset while FBusy is set changes nothing. A real reset
// empties the mail list, the count, the UIDL lines and the size list, so the next check treats
// both messages as new and sends TOP for each again.
TEST_F(CheckExtras, ResetMakesTheNextCheckCaptureEverythingAgain)
{
    Start();
    ASSERT_EQ(CheckAccount(F.core, 1, true), 2);
    // Raised by hand, as if another operation were running.
    F.core.FBusy = true;
    ResetAccount(F.core, 1); // refused while busy
    EXPECT_EQ(F.Subjects().size(), 2);
    F.core.FBusy = false;

    ResetAccount(F.core, 1);
    const TAccount& account = *F.core.AccountByNumber(1);
    EXPECT_EQ(account.Mails.Count(), 0);
    EXPECT_EQ(account.MailCount, 0);
    EXPECT_TRUE(account.UIDLs.isEmpty());
    EXPECT_TRUE(account.MessageNumbersWithSize.isEmpty());

    // The trace is cleared so that SentStartingWith counts only the TOP commands of the second
    // check.
    F.ClearTrace();
    EXPECT_EQ(CheckAccount(F.core, 1, true), 2);
    EXPECT_EQ(F.SentStartingWith(QStringLiteral("TOP")).size(), 2);
}

// With CheckOnline on and the hook reporting offline, every entry point gives up before
// connecting. CheckAccount returns 0 and sets the status. CheckAllAccounts and CheckOneAccount
// return false and write the offline line to the mini-log. The server sees no connection, and
// FBusy is down afterwards.
TEST_F(CheckExtras, OfflineChecksTouchNoServer)
{
    Start();
    F.core.Options.CheckOnline = true;
    F.core.Port().Hooks.Check.isOnline = [] { return false; };

    EXPECT_EQ(CheckAccount(F.core, 1, true), 0);
    EXPECT_EQ(F.core.AccountByNumber(1)->Status, QStringLiteral("Nicht Online"));
    EXPECT_TRUE(F.port.Saw(QStringLiteral("status: Nicht Online")));
    EXPECT_FALSE(CheckAllAccounts(F.core));
    EXPECT_FALSE(CheckOneAccount(F.core, 0));
    EXPECT_TRUE(F.port.Saw(QStringLiteral(
        "minilog: Fehler Pravon hat keinen Zugriff auf das Internet - Status offline [] 0000ff")));
    EXPECT_EQ(FServer->Connections(), 0);
    EXPECT_FALSE(F.core.FBusy);
}

// A rule marks subjects containing "zwei" as important. The check then queues exactly one popup,
// titled Wichtig, whose detail equals its body, and exactly one sound event, carrying the
// account's sound file.
TEST_F(CheckExtras, CompletionQueuesTheImportantPopupAndTheNewMailSound)
{
    Start();
    // A real file on disk, so that the new-mail sound passes the file check. A missing file is
    // tried at the end of the test.
    const QString sound = F.dir.Write(QStringLiteral("neu.wav"), "RIFF");
    TFilterRule rule;
    rule.Active = true;
    rule.Name = QStringLiteral("Chef");
    rule.Area = RuleArea::Subject;
    rule.Compare = RuleCompare::Contains;
    rule.Text = QStringLiteral("zwei");
    rule.Important = true;
    F.core.FRules.push_back(rule);
    F.core.AccountByNumber(1)->Sound = sound;

    ASSERT_EQ(CheckAccount(F.core, 1, true), 2);

    // The event queue is copied into a vector and split by kind, so that popups and sounds can be
    // counted separately.
    std::vector<TMailEvent> events(F.core.FMailEvents.begin(), F.core.FMailEvents.end());
    std::vector<TMailEvent> popups, sounds;
    for (const TMailEvent& event : events) {
        if (event.EventKind == TMailEvent::ShowPopup)
            popups.push_back(event);
        else if (event.EventKind == TMailEvent::PlaySound)
            sounds.push_back(event);
    }
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].PopupTitle, QStringLiteral("Wichtig"));
    EXPECT_TRUE(popups[0].PopupBody.contains(QStringLiteral("<a href=\"1,2\">")))
        << popups[0].PopupBody.toStdString();
    EXPECT_EQ(popups[0].PopupDetail, popups[0].PopupBody);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].EventText, sound);
    EXPECT_TRUE(F.core.FRuleSoundsMuted);

    // Nothing new: no second sound; sounds switched off or a missing file: none at all.
    F.core.FMailEvents.clear();
    // The second check finds no new message, so the queue that was just cleared stays empty.
    CheckAccount(F.core, 1, true);
    EXPECT_TRUE(F.core.FMailEvents.empty());
    // Each of the two following calls must queue nothing on its own: the first because NoSounds is
    // set, the second because the sound file does not exist.
    F.core.Options.NoSounds = true;
    QueueNewMailSound(F.core, *F.core.AccountByNumber(1));
    F.core.Options.NoSounds = false;
    F.core.AccountByNumber(1)->Sound = F.dir.File(QStringLiteral("fehlt.wav"));
    QueueNewMailSound(F.core, *F.core.AccountByNumber(1));
    EXPECT_TRUE(F.core.FMailEvents.empty());
}

// Of two local copies in MailDB, exactly one is removed with OldMailsDelete at 5. The second copy
// is the one that stays. The store's dictionary file is expected in the data folder as Pravon.dic.
TEST(LocalCopyPurge, UsesTheDaysOfTheOptionsAndTheFoldersOfTheRun)
{
    TCheckFixture f;
    f.dir.Write(QStringLiteral("MailDB/261201000000000.eml"), "Subject: alt\r\n\r\n");
    f.dir.Write(QStringLiteral("MailDB/261213000000000.eml"), "Subject: neu\r\n\r\n");
    f.core.Options.OldMailsDelete = 5;
    EXPECT_EQ(PurgeOldLocalCopies(f.core), 1);
    EXPECT_EQ(f.CopyFiles(), QStringList{QStringLiteral("261213000000000.eml")});
    EXPECT_EQ(LocalMailStoreOf(f.core).DictionaryFile(), f.dir.File(QStringLiteral("Pravon.dic")));
}

// Worked sizes: anything below 1000 bytes reads "< 1KB", and 0 has its own text. From 1000 bytes
// up, the value is divided by 1024 and rounded. So 1000 / 1024 = 0.98 gives "ca. 1 KB", and 600000
// / 1024 = 585.9 gives "ca. 586 KB".
TEST(ViewerSize, TextAndQuestion)
{
    EXPECT_EQ(FormatSize(0), QStringLiteral(" 0 KB"));
    EXPECT_EQ(FormatSize(1), QStringLiteral("  < 1KB"));
    EXPECT_EQ(FormatSize(999), QStringLiteral("  < 1KB"));
    EXPECT_EQ(FormatSize(1000), QStringLiteral("ca. 1 KB"));
    EXPECT_EQ(FormatSize(600000), QStringLiteral("ca. 586 KB"));

    TCheckFixture f;
    // 512000 bytes loads without a question, while 600000 asks. The limit lies somewhere between
    // the two.
    EXPECT_TRUE(ConfirmLargeMessage(f.core, 512000));
    EXPECT_TRUE(f.port.dialogs.empty());
    // The single queued answer is No with the checkbox ticked. The call therefore returns false,
    // but the tick suppresses every later question.
    f.port.answers = {{TDialogResult::No, true}};
    EXPECT_FALSE(ConfirmLargeMessage(f.core, 600000));
    ASSERT_EQ(f.port.dialogs.size(), 1u);
    EXPECT_EQ(f.port.dialogs[0].Message,
              QStringLiteral("<b>Die Nachricht ist sehr groß (ca. 586 KB)</b><br><br>"
                             "<b>Soll die Nachricht wirklich geladen werden?"));
    // "Nicht mehr anzeigen" ticked: from now on the message is loaded without asking.
    EXPECT_TRUE(ConfirmLargeMessage(f.core, 600000));
    EXPECT_EQ(f.port.dialogs.size(), 1u);
}

// FetchForViewer opens its own session. It sends CAPA, the login, RETR for the requested number
// and QUIT, and the password appears masked in the trace. The size argument decides whether HTML
// is allowed: 200 bytes allows it, 600000 does not.
TEST_F(CheckExtras, ViewerFetchHandsTheWholeMessageToTheViewer)
{
    // An 8-bit body and a dot-stuffed line reach the viewer as the sender wrote them.
    TFakePop3Script script = MakeScript();
    // Raw non-ASCII bytes, a line that is a lone dot after unstuffing, and a line starting with a
    // dot, appended to message 2.
    const QByteArray eightBit = MakeMessage(2, QStringLiteral("zwei")) + "Gr\xFC\xDF" "e\r\n..\r\n.Punkt\r\n";
    script.Messages[1] = eightBit;
    Start(script);
    QByteArray shown;
    bool html = false;
    // The hook records the bytes and the HTML flag it receives. Its two int arguments are ignored
    // here.
    F.core.Port().Hooks.Check.openViewer = [&](const QByteArray& message, bool allowHtml, int, int) {
        shown = message;
        html = allowHtml;
    };

    EXPECT_TRUE(FetchForViewer(F.core, 1, 2, 200));
    EXPECT_EQ(shown, eightBit);
    EXPECT_TRUE(html);
    EXPECT_EQ(F.Sent(),
              (QStringList{QStringLiteral("CAPA"), QStringLiteral("USER bob"), QStringLiteral("PASS ****"),
                           QStringLiteral("RETR 2"), QStringLiteral("QUIT")}));
    EXPECT_TRUE(FetchForViewer(F.core, 1, 1, 600000));
    EXPECT_FALSE(html); // too large for HTML

    // While a check is running, the fetch is refused.
    F.core.FChecking = true;
    EXPECT_FALSE(FetchForViewer(F.core, 1, 1, 200));
    F.core.FChecking = false;
    EXPECT_FALSE(FetchForViewer(F.core, 1, 9, 200)); // no such message on the server
    EXPECT_EQ(F.core.AccountByNumber(1)->Status,
              QStringLiteral("Fehler: : Die Nachricht kann nicht abgerufen werden!"));
    EXPECT_TRUE(F.port.Saw(QStringLiteral(
        "balloon: Pravon -unkritisch Fehler: : Konto\nDie Nachricht kann nicht abgerufen werden!")));
    EXPECT_TRUE(F.port.Saw(QStringLiteral("logbook: 12 Fehler: Nachricht kann nicht abgerufen werdenKonto")));
    EXPECT_EQ(F.core.FErrorMark, 1);
    EXPECT_FALSE(F.core.FChecking);
    EXPECT_FALSE(Pop3ClientOf(F.core).Connected());
}

// A successful test shows one dialog beginning with the success text. A port text that is not a
// number is replaced with 110, and the user is asked before a retry. A port with nobody listening
// ends with an error dialog, and both guard flags are down.
TEST_F(CheckExtras, ConnectionTestTellsTheOutcome)
{
    Start();
    TPop3EditorFields fields;
    fields.Server = QStringLiteral("127.0.0.1");
    fields.PortText = QString::number(FPort);
    fields.AuthType = TAuthType::UserPass;
    fields.Login = QStringLiteral("bob");
    fields.Password = QStringLiteral("secret");

    EXPECT_TRUE(TestConnection(F.core, fields));
    ASSERT_EQ(F.port.dialogs.size(), 1u);
    EXPECT_TRUE(F.port.dialogs[0].Message.startsWith(
        QStringLiteral("<b>Die Verbindung konnte hergestellt werden!</b><br><br>2 ")))
        << F.port.dialogs[0].Message.toStdString();

    // A port text that is no port: the resolved one is written back and the user decides.
    fields.PortText = QStringLiteral("abc");
    // Answering No to the port question means no second connection: the server's count stays at 1.
    F.port.answers = {{TDialogResult::No, false}};
    EXPECT_FALSE(TestConnection(F.core, fields));
    EXPECT_EQ(fields.PortText, QStringLiteral("110"));
    EXPECT_EQ(F.port.dialogs.back().Message,
              QStringLiteral(
                  "<b>Aufgrund Ihrer Auswahl wurde der Port geändert!<b><br><br>Soll versucht werden, mit "
                  "diesem angepassten Wert eine Verbindung herzustellen?"));
    EXPECT_EQ(FServer->Connections(), 1);

    // Nobody listening.
    QTcpServer closed;
    // Listening and then closing yields a loopback port that is known to be free of a listener.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    fields.PortText = QString::number(closed.serverPort());
    closed.close();
    EXPECT_FALSE(TestConnection(F.core, fields));
    EXPECT_TRUE(F.port.dialogs.back().Message.startsWith(QStringLiteral("Es ist ein Fehler aufgetreten: ")));
    EXPECT_FALSE(F.core.FBusy);
    EXPECT_FALSE(F.core.FChecking);
}

// A STAT refused after login fails the test. The refusal text is compared exactly in the single
// dialog, after "Fehler!".
TEST_F(CheckExtras, ConnectionTestReportsARefusedStat)
{
    TFakePop3Script script = MakeScript();
    script.Replies["STAT"] = "-ERR mailbox locked\r\n";
    Start(script);
    TPop3EditorFields fields;
    fields.Server = QStringLiteral("127.0.0.1");
    fields.PortText = QString::number(FPort);
    fields.AuthType = TAuthType::UserPass;
    fields.Login = QStringLiteral("bob");

    EXPECT_FALSE(TestConnection(F.core, fields));
    ASSERT_EQ(F.port.dialogs.size(), 1u);
    EXPECT_EQ(F.port.dialogs[0].Message, QStringLiteral("Fehler!\r\n mailbox lockedmailbox locked"));
}

} // namespace
