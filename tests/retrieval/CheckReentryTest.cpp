// SPDX-License-Identifier: GPL-3.0-or-later
// The window pumps events while a check waits: a re-classification asked for then (a friend added, rules
// saved) must not run inside the check, where another account's message numbers would land in the check's
// pending deletions, but once after it.
#include "CheckFixture.h"
#include "FakePop3Server.h"

#include <gtest/gtest.h>

namespace {

// Account 2 is disabled and holds a foe's message at number 1. While the check of account 1 pumps
// events, two classifications are requested. They must not run there, or account 2's number could
// end in the check's deletions. They run once afterwards, deleting nothing on the server.
TEST(CheckReentry, ReclassificationAskedDuringACheckRunsOnceAfterItAndDeletesNothing)
{
    TFakePop3Script script;
    script.Messages = {MakeMessage(1, QStringLiteral("eins")), MakeMessage(2, QStringLiteral("zwei"))};
    TFakePop3Server server(script);
    const quint16 serverPort = server.Start();
    ASSERT_NE(serverPort, 0);

    TCheckFixture f;
    f.core.Options.FriendFoe = true;
    f.core.Options.BlackListedSpam = false; // foes are deleted
    f.AddAccount(serverPort, QStringLiteral("bob"), QStringLiteral("secret"));
    // A second account, not checked now, holding a foe's message at number 1.
    TAccount& other = f.AddAccount(1, QStringLiteral("eve"), QStringLiteral("x"), QStringLiteral("Andere"));
    other.Enabled = false;
    other.Mails.Add(TMailInformation(
        QString::fromUtf8(MakeMessage(7, QStringLiteral("Werbung"), QStringLiteral("feind@spam.example")))
            .split(QStringLiteral("\r\n")),
        QStringLiteral("uid-7"), true));
    // Listing this sender is what lets the deferred friend/foe stage set BlackListed on the other
    // account's message.
    f.core.Classifier().Lists.AddSenderToList(QStringLiteral("feind@spam.example"), false);

    int asked = 0, runs = 0;
    f.core.Port().Hooks.Classify.refreshMailList = [&runs] { ++runs; };
    // Fires on every pump. The counter limits the requests to two: a friend/foe stage first, then
    // the rules stage.
    f.port.onPump = [&] {
        if (f.core.FChecking && asked < 2) {
            ++asked;
            f.core.Classifier().ClassifyAll(asked == 1 ? Stage::FriendFoe : Stage::Rules);
            EXPECT_EQ(runs, 0) << "ran inside the check";
        }
    };

    EXPECT_EQ(CheckAccount(f.core, 1, true), 2);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(server.Received().filter(QStringLiteral("DELE")).isEmpty()) << "another account's number";
    EXPECT_EQ(runs, 1) << "the two requests run as one";
    EXPECT_TRUE(other.Mails.Items(0)->BlackListed) << "the deferred run covered the friend/foe stage";
    // No deferred stage is left pending after the run.
    EXPECT_EQ(f.core.FDeferredStages, 0);
    f.ExpectIdle();
    f.DumpOnFailure(::testing::Test::HasFailure());
}

// A reapply requested from inside a classification's pump runs after it, not nested. That gives
// two refresh runs and a pump depth that never exceeds 1.
TEST(CheckReentry, ReclassificationAskedDuringAReclassificationFollowsIt)
{
    TCheckFixture f;
    TAccount& account = f.AddAccount(1, QStringLiteral("bob"), QStringLiteral("x"));
    for (int i = 1; i <= 3; ++i)
        account.Mails.Add(TMailInformation(
            QString::fromUtf8(MakeMessage(i, QStringLiteral("m%1").arg(i))).split(QStringLiteral("\r\n")),
            QStringLiteral("uid-%1").arg(i), true));

    int depth = 0, deepest = 0, runs = 0;
    bool asked = false;
    f.core.Port().Hooks.Classify.refreshMailList = [&runs] { ++runs; };
    // depth counts nested pump callbacks. A deepest value of 1 shows that no pump happened inside
    // another pump.
    f.port.onPump = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (f.core.FClassifying && !asked) {
            asked = true;
            f.core.Classifier().ReapplyAllFilters();
        }
        --depth;
    };
    f.core.Classifier().ClassifyAll(Stage::Rules);
    EXPECT_TRUE(asked);
    EXPECT_EQ(runs, 2) << "the second run follows the first instead of running inside it";
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(f.core.FClassifying);
    EXPECT_FALSE(f.core.FBusy);
}

} // namespace
