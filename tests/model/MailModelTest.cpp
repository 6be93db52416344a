// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "model/ColorText.h"
#include "model/TAccount.h"
#include "model/TMailList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
// The minimal header with its closing blank line is parsed first. The parse also sets MsgID from
// Date and Message-ID, so the given msgId must overwrite it afterwards.
TMailInformation Mail(const QString& uid, const QString& msgId = {})
{
    TMailInformation mail({QStringLiteral("Subject: x"), QString()}, uid, true);
    mail.MsgID = msgId;
    return mail;
}

// Keeps Mails, UIDLs and MailCount in step. The UIDL line is "number uid", numbered from 1 because
// Count is read after Add.
void AddMail(TAccount& account, const QString& uid, const QString& msgId = {})
{
    account.Mails.Add(Mail(uid, msgId));
    account.UIDLs.append(QStringLiteral("%1 %2").arg(account.Mails.Count()).arg(uid));
    account.MailCount = account.Mails.Count();
}
} // namespace

TEST(MailInformation, ConstructorResetsVerdictAndKeepsLines)
{
    const TMailInformation mail({QStringLiteral("From: a@b.c"), QStringLiteral("")}, QStringLiteral("U1"), true);
    EXPECT_EQ(mail.RawMail.size(), 2);
    EXPECT_EQ(mail.UID, QStringLiteral("U1"));
    EXPECT_TRUE(mail.Partitial);
    EXPECT_TRUE(mail.New);
    EXPECT_EQ(mail.LastIcon, -1);
    EXPECT_EQ(mail.BayesPoints(), 0);
    EXPECT_FALSE(mail.IsVirus || mail.AlreadyRead || mail.IsProtected || mail.Marked);
}

TEST(MailInformation, BayesPointsOutsideRangeKeepTheOldScore)
{
    TMailInformation mail;
    mail.SetBayesPoints(42);
    // Values above 100 or below 0 are refused, and the old score of 42 stays.
    for (int refused : {101, -1, 1000, INT32_MIN}) {
        mail.SetBayesPoints(refused);
        EXPECT_EQ(mail.BayesPoints(), 42) << refused;
    }
    // Both ends, 0 and 100, are accepted.
    mail.SetBayesPoints(0);
    EXPECT_EQ(mail.BayesPoints(), 0);
    mail.SetBayesPoints(100);
    EXPECT_EQ(mail.BayesPoints(), 100);
}

TEST(MailInformation, SpamPointsSumsTheThreeSources)
{
    TMailInformation mail;
    mail.RuleSpamPoints = 3;
    mail.FoeSpamPoints = 11;
    mail.ExternSpamPoints = -2;
    // 3 + 11 + (-2) = 12; a negative source lowers the sum.
    EXPECT_EQ(mail.SpamPoints(), 12);
}

TEST(MailInformation, AssignCopiesAllButIgnoredAndAddress)
{
    TMailInformation source = Mail(QStringLiteral("U"), QStringLiteral("id"));
    source.Ignored = true;
    source.Address = QStringLiteral("reserved");
    source.RuleList = {QStringLiteral("Absender in Blacklist")};
    source.SetBayesPoints(77);
    source.IsVirus = true;
    source.LastIcon = 5;
    TMailInformation copy;
    // Assign leaves Ignored and Address at the target's defaults, but copies the rule list, score,
    // virus flag, icon and MsgID.
    copy.Assign(source);
    EXPECT_FALSE(copy.Ignored);
    EXPECT_TRUE(copy.Address.isEmpty());
    EXPECT_EQ(copy.RuleList, source.RuleList);
    EXPECT_EQ(copy.BayesPoints(), 77);
    EXPECT_TRUE(copy.IsVirus);
    EXPECT_EQ(copy.LastIcon, 5);
    EXPECT_EQ(copy.MsgID, QStringLiteral("id"));
}

TEST(MailList, ItemsOutsideTheRangeIsNull)
{
    TMailList list;
    list.Add(Mail(QStringLiteral("A")));
    EXPECT_NE(list.Items(0), nullptr);
    // Index Count is one past the end, so Items gives nullptr instead of failing.
    EXPECT_EQ(list.Items(list.Count()), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
}

TEST(MailList, AddCopiesAndIndexOfNeedsUidAndMsgId)
{
    TMailList list;
    TMailInformation original = Mail(QStringLiteral("A"), QStringLiteral("one"));
    list.Add(original);
    original.Subject = QStringLiteral("changed afterwards");
    // Add stored its own copy, so changing the original afterwards does not reach the list.
    EXPECT_NE(list.Items(0)->Subject, original.Subject);

    list.Add(Mail(QStringLiteral("A"), QStringLiteral("two")));
    EXPECT_EQ(list.IndexOf(Mail(QStringLiteral("A"), QStringLiteral("two"))), 1);
    // UID matching is case-sensitive: "a" does not find the mail stored as "A".
    EXPECT_EQ(list.IndexOf(Mail(QStringLiteral("a"), QStringLiteral("two"))), -1);
    // Remove finds its entry by the same UID and MsgID pair, so only the "one" mail goes.
    list.Remove(Mail(QStringLiteral("A"), QStringLiteral("one")));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->MsgID, QStringLiteral("two"));
}

TEST(Account, ConstructorDefaults)
{
    const TAccount account;
    EXPECT_EQ(account.AuthType, TAuthType::Sasl);
    EXPECT_EQ(account.SSLType, TSslType::None);
    // The default interval is 600000 ms, ten minutes; the timer is not started.
    EXPECT_EQ(account.Timer.interval(), 600000);
    EXPECT_FALSE(account.Timer.isActive());
    EXPECT_EQ(account.UnviewedMails, 0);
    EXPECT_TRUE(account.LastChecked.isValid());
    EXPECT_EQ(account.Mails.Count(), 0);
}

TEST(Account, TimerCallsTheHandlerWithTheAccount)
{
    TAccount account;
    TAccount* fired = nullptr;
    account.SetOnTimer([&fired](TAccount& a) { fired = &a; });
    EXPECT_TRUE(account.StartTimer(5));
    QElapsedTimer clock;
    clock.start();
    // Events are pumped for up to 2000 ms, because the handler can only run from the event loop.
    while (!fired && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, &account);
    EXPECT_TRUE(account.StopTimer());
    EXPECT_FALSE(account.Timer.isActive());
}

TEST(Account, RemoveMailOfAnUnknownUidlChangesNothing)
{
    TAccount account;
    AddMail(account, QStringLiteral("A"));
    // RemoveMail returns true even when no UIDL line matched, and nothing is removed.
    EXPECT_TRUE(account.RemoveMail(QStringLiteral("missing")));
    EXPECT_EQ(account.Mails.Count(), 1);
    EXPECT_EQ(account.UIDLs.size(), 1);
}

TEST(Account, RemoveMailDeletesOnlyTheLastMatchingUidlLine)
{
    TAccount account;
    AddMail(account, QStringLiteral("AB"));
    // UIDLs is replaced by hand. Only "3 AB" carries the uid in the same case, as
    // RemoveMailNeedsTheExactUidl requires.
    account.UIDLs = {QStringLiteral("1 ab"), QStringLiteral("2 xx"), QStringLiteral("3 AB")};
    EXPECT_TRUE(account.RemoveMail(QStringLiteral("AB")));
    EXPECT_EQ(account.UIDLs, (QStringList{QStringLiteral("1 ab"), QStringLiteral("2 xx")}));
    // The matching mail is removed along with its line, so MailCount drops from 1 to 0.
    EXPECT_EQ(account.MailCount, 0);
}

TEST(Account, RemoveMailNeedsTheExactUidl)
{
    TAccount account;
    AddMail(account, QStringLiteral("Abc"));
    account.RemoveMail(QStringLiteral("abc"));
    EXPECT_EQ(account.Mails.Count(), 1);
}

TEST(Account, DropVanishedMails)
{
    struct Case
    {
        const char* name;
        QStringList listing;
        bool useNull;
        QStringList kept;
    };
    const Case cases[] = {
        {"empty listing removes all", {}, false, {}},
        {"null removes all", {}, true, {}},
        {"listed kept case-insensitively", {QStringLiteral("1 u2"), QStringLiteral("2 U3")}, false,
         {QStringLiteral("U2"), QStringLiteral("U3")}},
        {"uidl is text after first blank", {QStringLiteral("7 U1 extra")}, false, {}},
    };
    for (const Case& c : cases) {
        TAccount account;
        for (const char* uid : {"U1", "U2", "U3"})
            AddMail(account, QString::fromLatin1(uid));
        // A null listing and an empty one both remove every mail.
        account.DropVanishedMails(c.useNull ? nullptr : &c.listing);
        QStringList kept;
        for (int i = 0; i < account.Mails.Count(); ++i)
            kept.append(account.Mails.Items(i)->UID);
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(account.MailCount, c.kept.size()) << c.name;
    }
}

TEST(Account, RenumberMailsFollowsTheListing)
{
    TAccount account;
    AddMail(account, QStringLiteral("U1"));
    AddMail(account, QStringLiteral("U2"));
    // "1 u2" matches U2 regardless of case and gives it number 1. U1 is not listed and keeps 0,
    // and the line without a blank changes nothing.
    account.RenumberMails({QStringLiteral("1 u2"), QStringLiteral("2 X"), QStringLiteral("garbage")});
    EXPECT_EQ(account.Mails.Items(1)->MailNumber, 1);
    EXPECT_EQ(account.Mails.Items(0)->MailNumber, 0);
}

TEST(ColorText, LimeAndUnreadableColours)
{
    using namespace ColorText;
    // Two lime values both write as clLime; reading back, TrayColor gives the program lime and
    // EditorColor gives the standard lime.
    EXPECT_EQ(ColorToText(kProgramLime), QStringLiteral("clLime"));
    EXPECT_EQ(ColorToText(kStandardLime), QStringLiteral("clLime"));
    // 0x000000FF reads as red, so the lowest byte holds red.
    EXPECT_EQ(ColorToText(0x000000FF), QStringLiteral("clRed"));
    EXPECT_EQ(ColorToText(0x00123456), QStringLiteral("$00123456"));
    EXPECT_EQ(TrayColor(QStringLiteral("clLime"), kGray), kProgramLime);
    EXPECT_EQ(EditorColor(QStringLiteral("clLime"), kGray), kStandardLime);
    EXPECT_EQ(TrayColor(QStringLiteral("$00123456"), kGray), 0x00123456u);
    // An unknown name, an empty text or a malformed $ value gives the fallback passed in.
    EXPECT_EQ(TrayColor(QStringLiteral("clNichts"), kGray), kGray);
    EXPECT_EQ(TrayColor(QString(), kGray), kGray);
    EXPECT_EQ(EditorColor(QStringLiteral("$zz"), 7), 7u);
}
