// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "SettingsFixture.h"
#include "app/ExitSaving.h"
#include "app/ExitSavingConnect.h"
#include "classify/ContentFilterWiring.h"
#include "classify/FriendFoeLists.h"
#include "storage/IniFile.h"

#include <gtest/gtest.h>

// The real content filter and friend/foe lists, connected to the options and the exit.
TEST(ConnectedObjects, LoadAndExitReachTheRealObjects)
{
    // The fixture supplies a temporary data folder, a core and a port; the three files written
    // here are what an earlier run would have left in that folder.
    TSettingsFixture f;
    // The settings carry four tokenizer factors, and two blocklist servers whose count sits under
    // [Blacklisted] and whose entries sit under [Blacklistet].
    f.dir.Write(QStringLiteral("HVPravon3/Pravon.ini"),
                "[Brain]\r\nGoodLeading=3\r\nNoBad=20\r\nNoGood=80\r\nNoGoodNoBad=40\r\n"
                "[Blacklisted]\r\nNum=2\r\n[Blacklistet]\r\n1=zen.example.org,1\r\n2=bl.example.net,0\r\n");
    f.dir.Write(QStringLiteral("HVPravon3/Pravon.afi"), "alt\r\n1\r\n0\r\n");
    f.dir.Write(QStringLiteral("HVPravon3/Pravon.blf"), "spam@alt.example\r\n");

    TContentFilter& filter = f.core.ContentFilter;
    // The lists are built on the fixture's port with an empty callback; the later steps reach this
    // object only through ConnectFriendFoeLists.
    TFriendFoeLists lists(f.port, [] {});
    // Both wiring calls come before any loading, so the start-up load and the exit save use these
    // objects.
    WireContentFilter(f.core);
    ConnectFriendFoeLists(f.core, lists);

    LoadContentFilterAtStart(f.core);
    // The table file holds exactly one word, as word, count and count lines, so one learned word
    // proves the table was read.
    ASSERT_EQ(filter.Tokenizer().NumWordsLearned(), 1);
    ASSERT_TRUE(OpenSettingsFile(f.core));
    LoadSettings(f.core);
    EXPECT_EQ(filter.Tokenizer().GoodLeadFactor(), 3u);
    EXPECT_EQ(filter.Tokenizer().NoBadEntryFactor(), 20u);
    EXPECT_EQ(filter.Tokenizer().NoGoodEntryFactor(), 80u);
    EXPECT_EQ(filter.Tokenizer().NoGoodNoBadEntryFactor(), 40u);

    // The run learns, changes the lists and the zones; then the program ends.
    f.core.FStartupComplete = true;
    filter.Tokenizer().Learn(QStringLiteral("gewinnspiel jetzt gratis"), false);
    lists.FFoes.Clear();
    lists.FFriends.Add(QStringLiteral("freund@neu.example"));
    f.core.Options.BlocklistServers.removeFirst();
    // The run learned a word, emptied the foes, added a friend and dropped the first server; all
    // of that must reach the files.
    SaveOnExit(f.core);

    TContentFilter reloaded;
    // A fresh filter that loads the saved table must see the same word count as the live one, so
    // the learned word was written.
    ASSERT_TRUE(reloaded.LoadAtStart(f.core.Dirs.DataDir));
    EXPECT_EQ(reloaded.Tokenizer().NumWordsLearned(), filter.Tokenizer().NumWordsLearned());
    // The emptied foe list still leaves the file behind, with no content.
    EXPECT_EQ(f.dir.Read(QStringLiteral("HVPravon3/Pravon.blf")), QByteArray());
    EXPECT_EQ(f.dir.Read(QStringLiteral("HVPravon3/Pravon.wlf")), QByteArray("freund@neu.example\r\n"));
    TIniFile settings(f.SettingsPath());
    ASSERT_TRUE(settings.Load());
    // With the first server removed, the count becomes 1 and the remaining server moves to key 1;
    // key 2 must be gone rather than left stale.
    EXPECT_EQ(settings.ReadInteger(QStringLiteral("BlackListed"), QStringLiteral("Num"), -1), 1);
    EXPECT_EQ(settings.ReadString(QStringLiteral("Blacklistet"), QStringLiteral("1")),
              QStringLiteral("bl.example.net,0"));
    EXPECT_FALSE(settings.ValueExists(QStringLiteral("Blacklistet"), QStringLiteral("2")));
}
