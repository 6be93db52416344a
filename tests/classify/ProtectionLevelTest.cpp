// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "app/SettingsFixture.h"
#include "classify/Classifier.h"
#include "classify/LevelCommands.h"

#include <gtest/gtest.h>

// At start the stored level wins over the stored switches at levels 1 to 4; level 5 keeps them.
TEST(ProtectionLevel, StoredLevelWinsOverStoredSwitchesAtLoad)
{
    // One stored settings text and the four switches that LoadSettings must leave: rules, content
    // filter, friend/foe and blacklist.
    struct Case
    {
        const char* name;
        const char* text;
        bool rules, content, friendFoe, external;
    };
    // At level 2 a stored UseRules=0 comes out on and FriendFoe=1 comes out off. At level 4 a
    // stored AIFilter=0 comes out on. At level 5 every stored value is kept.
    const Case cases[] = {
        {"level 2 turns the stored friend/foe switch off",
         "[Options]\r\nFilterLevel=2\r\nUseRules=0\r\n[BlackWhite]\r\nFriendFoe=1\r\n", true, true, false,
         false},
        {"level 4 turns everything on", "[Options]\r\nFilterLevel=4\r\n[Filter]\r\nAIFilter=0\r\n", true,
         true, true, true},
        {"level 5 keeps the user's choice",
         "[Options]\r\nFilterLevel=5\r\nUseRules=0\r\n[Filter]\r\nAIFilter=1\r\n[BlackWhite]\r\nFriendFoe="
         "0\r\n"
         "[Blacklisted]\r\nActivated=0\r\n",
         false, true, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture, so no settings carry over from the previous case.
        TSettingsFixture f;
        f.WriteSettingsText(QByteArray(c.text));
        ASSERT_TRUE(OpenSettingsFile(f.core));
        LoadSettings(f.core);
        const TOptions& o = f.core.Options;
        EXPECT_EQ(o.UseRules, c.rules) << c.name;
        EXPECT_EQ(o.AIFilter, c.content) << c.name;
        EXPECT_EQ(o.FriendFoe, c.friendFoe) << c.name;
        EXPECT_EQ(o.BlacklistActivated, c.external) << c.name;
    }
}

TEST(ProtectionLevel, ApplyingRefreshesTheWarningsOfSwitchedOnStages)
{
    TSettingsFixture f;
    // The blocklist starts empty before the level is applied.
    f.core.Options.BlocklistServers.clear();
    f.core.Options.FilterLevel = 3;
    ApplyProtectionLevel(f.core);
    // Warnings are counted as port log lines that contain "hint". Level 3 gives one, and level 4
    // below gives two. The whole log is printed on failure.
    EXPECT_EQ(f.port.Matching(QStringLiteral("hint")).size(), 1)
        << f.port.log.join(QLatin1Char('\n')).toStdString();

    // Clearing the log first means the level 4 count holds only its own warnings.
    f.port.log.clear();
    f.core.Options.FilterLevel = 4;
    ApplyProtectionLevel(f.core);
    EXPECT_EQ(f.port.Matching(QStringLiteral("hint")).size(), 2);

    // Level 1 then 5: the switches stay as level 1 set them and no warning is refreshed.
    f.core.Options.FilterLevel = 1;
    ApplyProtectionLevel(f.core);
    // The log is cleared after level 1, so any warning counted afterwards comes from level 5.
    f.port.log.clear();
    f.core.Options.FilterLevel = 5;
    ApplyProtectionLevel(f.core);
    EXPECT_FALSE(f.core.Options.AIFilter);
    EXPECT_FALSE(f.core.Options.FriendFoe);
    EXPECT_TRUE(f.core.Options.UseRules);
    EXPECT_TRUE(f.port.Matching(QStringLiteral("hint")).isEmpty());
}

TEST(BlocklistZones, AddAndRemoveCommands)
{
    TSettingsFixture f;
    TOptions& o = f.core.Options;
    // One zone is listed at the start, and it is not ticked.
    o.BlocklistServers = {{QStringLiteral("zen.example.org"), false}};

    // Each AddBlocklistZoneCommand call takes the next text in turn. The fifth call finds none
    // left, which counts as cancelled.
    f.port.texts = {QStringLiteral("  .Bl.Example.NET. "), QStringLiteral("ZEN.example.org"),
                    QStringLiteral("evil.org,1"), QStringLiteral("   ")};
    EXPECT_TRUE(AddBlocklistZoneCommand(f.core));
    EXPECT_FALSE(AddBlocklistZoneCommand(f.core)); // listed already, in another letter case
    EXPECT_FALSE(AddBlocklistZoneCommand(f.core)); // a comma would break the stored entry
    EXPECT_TRUE(f.port.Saw(QStringLiteral("Kein korrekter Domainname")));
    EXPECT_FALSE(AddBlocklistZoneCommand(f.core)); // blank: nothing happens
    EXPECT_FALSE(AddBlocklistZoneCommand(f.core)); // cancelled
    EXPECT_TRUE(f.port.Saw(QStringLiteral("input: Blacklist Server eintragen: Domaine")));
    ASSERT_EQ(o.BlocklistServers.size(), 2);
    // Surrounding spaces and dots are cut, the letter case is kept and the new zone is added
    // ticked.
    EXPECT_EQ(o.BlocklistServers[1], (TBlocklistServer{QStringLiteral("Bl.Example.NET"), true}));

    // A row that does not exist is ignored, and the list keeps both entries.
    RemoveBlocklistZoneCommand(f.core, 5); // no such row
    RemoveBlocklistZoneCommand(f.core, 1);
    ASSERT_EQ(o.BlocklistServers.size(), 1);
    // The only zone left is not ticked: the warning is shown.
    EXPECT_EQ(f.port.log.last(), QStringLiteral("hint: 1 1"));
}
