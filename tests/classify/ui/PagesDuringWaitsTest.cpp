// SPDX-License-Identifier: GPL-3.0-or-later
// The filter pages are used while a check or a lookup waits and pumps events: what they change then must
// not reach into the work that waits.
#include "DnsStub.h"
#include "FakePop3Server.h"
#include "app/ui/MainWindow.h"
#include "classify/Classifier.h"
#include "classify/FriendFoeLists.h"
#include "classify/SenderList.h"
#include "core/PravonCore.h"
#include "model/TAccount.h"
#include "ui/WindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

QByteArray Message(int number, const char* from)
{
    return QStringLiteral("Received: from relay (10.0.0.%1) by mx\r\nFrom: <%2>\r\nTo: <ich@example.com>\r\n"
                          "Subject: Nachricht %1\r\nMessage-ID: <m%1@test>\r\n\r\nText %1\r\n")
        .arg(number)
        .arg(QString::fromLatin1(from))
        .toUtf8();
}

} // namespace

// The second account's POP3 server holds RETR for 2500 ms. While the check waits there, the user
// adds a foe on the friend/foe page. The server must see no DELE and both of its messages must
// stay listed, yet account 1's matching message ends up marked BlackListed.
TEST(PagesDuringWaits, FoeAddedWhileAnotherAccountStallsDeletesNothingThere)
{
    TFakePop3Script script;
    script.Messages = {Message(1, "a@other.example"), Message(2, "b@other.example")};
    script.StallCommand = "RETR";
    script.StallMs = 2500;
    TFakePop3Server server(script);
    // A port of 0 means the fake server did not start.
    const quint16 port = server.Start();
    ASSERT_NE(port, 0);

    TWindowFixture f;
    TPravonCore& core = f.Core();
    core.Options.FriendFoe = true;
    core.Options.AIFilter = true;
    // With BlackListedSpam off, foes' mails are deleted, so any DELE on the stalled server would
    // show the new foe reaching into the waiting work.
    core.Options.BlackListedSpam = false; // foes are deleted
    f.Window().RefreshOptionPages();
    TAccount& second = core.AddAccount();
    second.AccountName = QStringLiteral("Zweites");
    second.Pop3Server = QStringLiteral("127.0.0.1");
    second.Pop3Port = QString::number(port);
    second.Login = QStringLiteral("bob");
    second.Password = QStringLiteral("secret");
    second.AuthType = TAuthType::UserPass;
    second.SSLType = TSslType::None;
    second.Enabled = true;
    // A sender of account 1 who is no friend (a friend entry would win) and can be typed in.
    const TMailList& mails = core.AccountByNumber(1)->Mails;
    // Skips senders who are friends or have invalid addresses, and stops at the first usable one.
    // ASSERT_LT fails the test if account 1 has no such sender.
    int foeIndex = 0;
    while (foeIndex < mails.Count() && (core.Classifier().Lists.IsFriend(mails.Items(foeIndex)->FromAddress()) ||
                                        !IsValidEmailAddress(mails.Items(foeIndex)->FromAddress())))
        ++foeIndex;
    ASSERT_LT(foeIndex, mails.Count());
    const QString foe = mails.Items(foeIndex)->FromAddress();
    ASSERT_FALSE(foe.isEmpty());

    // While account 2's message stalls halfway, the user makes the sender of account 1's first message a foe.
    bool added = false;
    QTimer poll;
    // Polled every 10 ms while the check pumps events. The body acts only after checking has
    // started and the server has received RETR, meaning account 2 is stalled. The added flag and
    // stop() make it run at most once.
    QObject::connect(&poll, &QTimer::timeout, &f.Window(), [&] {
        if (added || !core.FChecking || server.Received().filter(QStringLiteral("RETR")).isEmpty())
            return;
        added = true;
        poll.stop();
        f.Window().ShowPage(TPageId::RulesFriendFoe);
        // The foe radio button is chosen first, so that btnNewAddress adds to the foe list.
        f.Find<QRadioButton>(QStringLiteral("rbBlackList"))->click();
        // Armed before the click that opens the modal input dialog, in the same way as
        // TypeIntoNextDialog in the other page tests.
        QTimer::singleShot(50, [&foe] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>()->setText(foe);
            dialog->accept();
        });
        f.Find<QPushButton>(QStringLiteral("btnNewAddress"))->click();
    });
    poll.start(10);
    f.Mails().CheckAllAccounts();
    // Waits up to 30000 ms for both checking and deleting to finish, so that any deferred deletion
    // would already have reached the server.
    ASSERT_TRUE(TWindowFixture::WaitFor([&] { return !core.FChecking && !core.FDeleting; }, 30000));

    EXPECT_TRUE(added);
    EXPECT_TRUE(core.Classifier().Lists.FFoes.Contains(foe)) << foe.toStdString();
    // On failure, every command the server received is printed, joined by '|'.
    EXPECT_TRUE(server.Received().filter(QStringLiteral("DELE")).isEmpty()) << server.Received().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(core.AccountByNumber(2)->Mails.Count(), 2);
    // The deferred run made account 1's message a foe's.
    const TMailInformation* foeMail = core.AccountByNumber(1)->Mails.Items(foeIndex);
    ASSERT_NE(foeMail, nullptr);
    EXPECT_EQ(foeMail->FromAddress(), foe);
    EXPECT_TRUE(foeMail->BlackListed);
}

// A zone is deleted from the page while its own DNS lookup waits. Classification must still
// finish, and both the option list and the page must keep only the other zone.
TEST(PagesDuringWaits, ZoneRemovedDuringItsLookup)
{
    TDnsStub stub;
    // The stub never answers for slow.example, so its lookup stays pending while the page is used.
    stub.SilenceZone(QStringLiteral("slow.example"));
    TWindowFixture f;
    TPravonCore& core = f.Core();
    core.Options.BlacklistActivated = true;
    core.Options.BlocklistServers.clear();
    core.Options.AddBlocklistServer(QStringLiteral("slow.example"), true);
    core.Options.AddBlocklistServer(QStringLiteral("fast.example"), true);
    // Points the classifier's resolver at the stub.
    core.Classifier().SetResolverOptions({stub.ServerText(), 1500, 1});
    f.Window().RefreshOptionPages();
    f.Window().ShowPage(TPageId::RulesExternal);
    auto* zones = f.Find<QListWidget>(QStringLiteral("clbBlackListServer"));
    ASSERT_EQ(zones->count(), 2);

    bool removed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &f.Window(), [&] {
        // The deletion waits until the stub has recorded a query for slow.example, so the lookup
        // is surely in flight.
        if (removed || !stub.queries.filter(QStringLiteral("slow.example")).size())
            return;
        removed = true;
        poll.stop();
        // Row 0 is slow.example, because it was added first.
        zones->setCurrentRow(0);
        f.Find<QPushButton>(QStringLiteral("btnDeleteBlackListServer"))->click();
    });
    poll.start(5);
    core.Classifier().ClassifyAll(Stage::External);
    // Waits up to 60000 ms for FClassifying to clear.
    ASSERT_TRUE(TWindowFixture::WaitFor([&] { return !core.FClassifying; }, 60000));

    EXPECT_TRUE(removed);
    ASSERT_EQ(core.Options.BlocklistServers.size(), 1);
    EXPECT_EQ(core.Options.BlocklistServers[0].Name, QStringLiteral("fast.example"));
    EXPECT_EQ(zones->count(), 1);
}
