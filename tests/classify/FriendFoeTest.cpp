// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/FriendFoeLists.h"

#include <gtest/gtest.h>

// An entry with '@' matches that whole address, ignoring case. An entry without '@' matches
// addresses whose domain equals it exactly. So "mail.example.org" and "example.org.evil.com" do
// not match, the bare domain matches itself, and an empty address matches nothing.
TEST(SenderList, Matching)
{
    TSenderList list;
    list.Add(QStringLiteral("Boss@Firma.de"));
    list.Add(QStringLiteral("example.org"));
    struct Case
    {
        const char* address;
        bool matches;
    };
    const Case cases[] = {
        {"boss@firma.de", true},         {"BOSS@FIRMA.DE", true},       {"other@firma.de", false},
        {"anyone@EXAMPLE.ORG", true},    {"x@mail.example.org", false}, {"example.org", true},
        {"x@example.org.evil.com", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.Matches(QString::fromLatin1(c.address)), c.matches) << c.address;
}

// Add returns false for an entry that differs only in case, and the first spelling is kept. Items
// come back sorted ignoring case, so "Alpha.de" precedes "beta.de". Find looks for a substring
// ignoring case; with the focused entry selected the search starts below it, and it never goes
// back above the start.
TEST(SenderList, SortedWithoutDuplicatesAndFind)
{
    TSenderList list;
    for (const char* entry : {"zeta.de", "Alpha.de", "beta.de"})
        EXPECT_TRUE(list.Add(QString::fromLatin1(entry)));
    EXPECT_FALSE(list.Add(QStringLiteral("ALPHA.DE")));
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("Alpha.de"), QStringLiteral("beta.de"), QStringLiteral("zeta.de")}));
    EXPECT_EQ(list.Find(QStringLiteral("DE"), -1, false), 0);
    EXPECT_EQ(list.Find(QStringLiteral("de"), 0, true), 1);
    EXPECT_EQ(list.Find(QStringLiteral("de"), 2, true), 0); // the last entry focused and selected: from the top
    EXPECT_EQ(list.Find(QStringLiteral("alpha"), 1, false), -1); // no wrap-around
}

// The address check accepts an address embedded in other words. Both checks reject a last label of
// four letters. A bare domain passes only the domain check, while text holding a valid address
// passes both.
TEST(SenderList, Validation)
{
    struct Case
    {
        const char* text;
        bool email;
        bool domain;
    };
    const Case cases[] = {
        {"hans@example.de", true, true},
        {"hans@example.info", false, false}, // four letters in the last label
        {"Schreib an hans@example.com bitte", true, true},
        {"example.com", false, true},
        {"@", false, false},
        {".", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidEmailAddress(QString::fromLatin1(c.text)), c.email) << c.text;
        EXPECT_EQ(IsValidDomainName(QString::fromLatin1(c.text)), c.domain) << c.text;
    }
}

// The callback counts reclassifications. Input that is refused only shows a message through the
// port, leaving the count at 0. The same sender added again in another letter case does not change
// the list or the count. An empty sender with nothing selected shows the no-message notice.
TEST(FriendFoeLists, CommandsReclassifyOnlyAfterAChange)
{
    TRecordingUiPort port;
    int reclassified = 0;
    TFriendFoeLists lists(port, [&reclassified] { ++reclassified; });

    EXPECT_FALSE(lists.AddAddressByHand(QStringLiteral("hans@example.info"), true));
    EXPECT_TRUE(port.Saw(QStringLiteral("Keine korrekte Emailadresse")));
    EXPECT_FALSE(lists.AddDomainByHand(QStringLiteral("nix"), false));
    EXPECT_TRUE(port.Saw(QStringLiteral("Kein korrekter Domainname")));
    EXPECT_EQ(reclassified, 0);

    EXPECT_TRUE(lists.AddAddressByHand(QStringLiteral("Mail an hans@example.de"), true));
    EXPECT_EQ(lists.FFriends.Items(), QStringList{QStringLiteral("Mail an hans@example.de")}); // stored as typed
    EXPECT_EQ(reclassified, 1);

    lists.AddSenderOfFocusedMail(true, QStringLiteral("spam@junk.de"), false);
    lists.AddSenderOfFocusedMail(true, QStringLiteral("SPAM@junk.de"), false);
    EXPECT_EQ(reclassified, 2);
    lists.AddSenderOfFocusedMail(false, QString(), false);
    EXPECT_TRUE(port.Saw(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>")));
    EXPECT_TRUE(lists.IsFoe(QStringLiteral("spam@JUNK.de")));

    // Answers are queued on the port before the call that asks. No leaves the one foe in place;
    // Yes clears the list and reclassifies, raising the count to 3.
    port.answers.push_back({TDialogResult::No, false});
    lists.RemoveAll(false);
    EXPECT_EQ(lists.FFoes.Count(), 1);
    EXPECT_EQ(port.dialogs.back().Title, QStringLiteral("Halvenstor Pravon"));
    port.answers.push_back({TDialogResult::Yes, false});
    lists.RemoveAll(false);
    EXPECT_TRUE(lists.FFoes.IsEmpty());
    EXPECT_EQ(reclassified, 3);

    lists.RemoveSelected(true, lists.FFriends.Items());
    EXPECT_EQ(port.log.filter(QStringLiteral("hint: 0")).last(), QStringLiteral("hint: 0 1"));
}

TEST(SenderList, SavingFollowsTheExitRules)
{
    TTempDir dir;
    const QString target = dir.File(QStringLiteral("Pravon.blf"));
    const QString temp = dir.File(QStringLiteral("Pravon.tbf"));
    const QString dmy = dir.File(QStringLiteral("Pravon.dmy"));
    TSenderList list;
    list.Add(QStringLiteral("b@x.de"));
    list.Add(QStringLiteral("a@x.de"));
    ASSERT_TRUE(list.SaveToFile(target, temp, dmy));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.blf")), QByteArray("a@x.de\r\nb@x.de\r\n"));

    list.Clear(); // an emptied list is written as an empty file
    ASSERT_TRUE(list.SaveToFile(target, temp, dmy));
    EXPECT_EQ(dir.Read(QStringLiteral("Pravon.blf")), QByteArray());
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.tbf")));
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.dmy")));

    dir.Write(QStringLiteral("dup.blf"), "z@x.de\r\nA@x.de\r\na@x.de\r\n\r\n");
    TSenderList loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir.File(QStringLiteral("dup.blf"))));
    EXPECT_EQ(loaded.Count(), 3); // a file may hold duplicates
    EXPECT_EQ(loaded.Items().last(), QStringLiteral("z@x.de"));
}
