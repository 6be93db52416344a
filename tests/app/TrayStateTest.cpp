// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayState.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "core/PravonCore.h"

#include <gtest/gtest.h>

namespace {

// Every test gets AutoCheck on and a fixed last-check time, so each hint with AutoCheck on ends in
// kChecked.
class TrayState : public ::testing::Test
{
protected:
    TrayState()
    {
        core.Options.AutoCheck = true;
        core.FLastCheckText = QStringLiteral("14:05:09");
    }

    // Returns the account by reference so a test can change its counts later and ask for the state
    // again.
    TAccount& Add(const QString& name, int unviewed, const QString& color = QString(), bool enabled = true)
    {
        TAccount& account = core.AddAccount();
        account.AccountName = name;
        account.UnviewedMails = unviewed;
        account.Color = color;
        account.Enabled = enabled;
        return account;
    }

    TRecordingUiPort port;
    // Declared after port because members are built in declaration order and the core takes the
    // port by reference.
    TPravonCore core{port};
};

// Suffix the tray adds to every hint while AutoCheck is on.
const QString kChecked = QStringLiteral("\nGeprüft: 14:05:09");

} // namespace

// The account with 0 unviewed mails gets no frame, so two frames cycle: 1 is drawn in an ellipse
// and 7 in a rectangle, and the dark red takes white text while yellow does not.
TEST_F(TrayState, OneZeroSevenCyclesTwoNumberedFrames)
{
    Add(QStringLiteral("Privat"), 1, QStringLiteral("clRed"));
    Add(QStringLiteral("Verein"), 0, QStringLiteral("clBlue"));
    Add(QStringLiteral("Arbeit"), 7, QStringLiteral("clYellow"));
    const TTrayState state = TrayStateOf(core);
    EXPECT_EQ(state.Image, TMailboxImage::Open);
    EXPECT_TRUE(state.AutoCheckAnimating);
    ASSERT_EQ(state.Frames.size(), 2u);
    EXPECT_FALSE(state.Frames[0].Plain);
    EXPECT_EQ(state.Frames[0].Count, 1);
    EXPECT_TRUE(state.Frames[0].Ellipse);
    EXPECT_EQ(state.Frames[0].Color, 0x0000FFu);
    EXPECT_TRUE(state.Frames[0].WhiteText);
    EXPECT_EQ(state.Frames[1].Count, 7);
    EXPECT_FALSE(state.Frames[1].Ellipse);
    EXPECT_EQ(state.Frames[1].Color, 0x00FFFFu);
    EXPECT_FALSE(state.Frames[1].WhiteText);
    // 8 = 1 + 0 + 7, and only the two accounts that have mail count as Konten.
    EXPECT_EQ(state.Hint, QStringLiteral("8 Nachrichten. in 2 Konten.") + kChecked);
}

// A single frame would not cycle, so the plain mailbox image is added as the second frame and the
// icon alternates between count and plain image.
TEST_F(TrayState, OneAccountWithMailAlternatesWithThePlainImage)
{
    Add(QStringLiteral("Leer"), 0);
    TAccount& home = Add(QStringLiteral("Privat"), 1);
    TTrayState state = TrayStateOf(core);
    ASSERT_EQ(state.Frames.size(), 2u);
    EXPECT_EQ(state.Frames[0].Count, 1);
    EXPECT_EQ(state.Frames[0].Color, 0x808080u) << "no colour: grey";
    EXPECT_TRUE(state.Frames[1].Plain);
    EXPECT_EQ(state.Hint, QStringLiteral("1 Nachricht in Privat") + kChecked);

    // The hint wording follows the count: 1 gives Nachricht, 6 gives Nachrichten.
    home.UnviewedMails = 6;
    state = TrayStateOf(core);
    EXPECT_FALSE(state.Frames[0].Ellipse) << "six and more: rectangle";
    EXPECT_EQ(state.Hint, QStringLiteral("6 Nachrichten. in Privat") + kChecked);
}

// The disabled account adds its 2 to the hint total (2 + 3 = 5 in 2 Konten), but only the enabled
// one gets a frame, which is then paired with the plain image.
TEST_F(TrayState, InactiveAccountCountsInTheHintButGetsNoFrame)
{
    Add(QStringLiteral("Alt"), 2, QStringLiteral("clRed"), false);
    Add(QStringLiteral("Neu"), 3, QStringLiteral("clGreen"));
    const TTrayState state = TrayStateOf(core);
    ASSERT_EQ(state.Frames.size(), 2u);
    EXPECT_EQ(state.Frames[0].Count, 3);
    EXPECT_TRUE(state.Frames[1].Plain);
    EXPECT_EQ(state.Hint, QStringLiteral("5 Nachrichten. in 2 Konten.") + kChecked);
}

TEST_F(TrayState, NoNewMailAndAutocheckOff)
{
    Add(QStringLiteral("Privat"), 0);
    TTrayState state = TrayStateOf(core);
    EXPECT_EQ(state.Image, TMailboxImage::Closed);
    EXPECT_TRUE(state.Frames.empty());
    EXPECT_EQ(state.Hint, QStringLiteral("Keine neue Mail") + kChecked);

    // AutoCheck off wins over the 4 new mails: Disabled image, no frames, and the hint loses the
    // checked-time suffix.
    core.AccountByNumber(1)->UnviewedMails = 4;
    core.Options.AutoCheck = false;
    state = TrayStateOf(core);
    EXPECT_EQ(state.Image, TMailboxImage::Disabled);
    EXPECT_TRUE(state.Frames.empty());
    EXPECT_FALSE(state.AutoCheckAnimating);
    EXPECT_EQ(state.Hint, QStringLiteral("Pravon AutoCheck deaktiviert"));
}

// Each row puts one enabled account with 2 unviewed mails on a fresh core and reads whether its
// frame text is white.
TEST_F(TrayState, TextColourOnTheAccountColour)
{
    struct Row
    {
        const char* color;
        bool white;
    };
    const Row rows[] = {
        // Named dark colours, also where the mean of the channels would call them light.
        {"clBlack", true},
        {"clMaroon", true},
        {"clRed", true},
        {"clGreen", true},
        {"clOlive", true},
        {"clNavy", true},
        {"clPurple", true},
        {"clTeal", true},
        {"clGray", true},
        {"clBlue", true},
        {"clFuchsia", true},
        // Named light colours; "clLime" is the program's lime.
        {"clLime", false},
        {"clYellow", false},
        {"clSilver", false},
        {"clAqua", false},
        {"clWhite", false},
        // Everything else by the mean of red, green and blue.
        {"$0000FF00", true}, // the standard lime: mean 85
        {"$007F7F7F", true},
        {"$00818080", false},
        {"clMoneyGreen", false},
        {"$00FF8000", true}, // mean 127.7
        {"unlesbar", true},  // grey
    };
    for (const Row& row : rows) {
        // A fresh core per row keeps the accounts from piling up; all of them share the fixture's
        // port.
        TPravonCore local(port);
        local.Options.AutoCheck = true;
        TAccount& account = local.AddAccount();
        account.Enabled = true;
        account.UnviewedMails = 2;
        account.Color = QString::fromLatin1(row.color);
        const TTrayState state = TrayStateOf(local);
        ASSERT_FALSE(state.Frames.empty()) << row.color;
        EXPECT_EQ(state.Frames[0].WhiteText, row.white) << row.color;
    }
    // On raw values the mean alone does not decide: 0x0000FF00 counts as dark, while 0x0000F900,
    // with a lower mean, does not.
    EXPECT_FALSE(IsDarkTrayColor(0x0000F900));
    EXPECT_TRUE(IsDarkTrayColor(0x0000FF00));
}

// CheckingTrayState takes a 1-based account number; with its last argument true the image is Flash
// and the hint names the account being checked.
TEST_F(TrayState, CheckingAndRememberedError)
{
    Add(QStringLiteral("Privat"), 2);
    Add(QStringLiteral("Arbeit"), 0);

    std::optional<TTrayState> state = CheckingTrayState(core, 2, true);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Image, TMailboxImage::Flash);
    EXPECT_TRUE(state->Frames.empty()) << "no cycling while checking";
    EXPECT_EQ(state->Hint, QStringLiteral("Prüfe Konto: Arbeit ..."));

    // With that account marked as failed and the last argument false the image is Error, and the
    // empty hint means the error's hint already shown is kept; true still flashes without a hint.
    core.FErrorMark = 2;
    state = CheckingTrayState(core, 2, false);
    EXPECT_EQ(state->Image, TMailboxImage::Error);
    EXPECT_FALSE(state->Hint) << "the error's hint stays";
    state = CheckingTrayState(core, 2, true);
    EXPECT_EQ(state->Image, TMailboxImage::Flash);
    EXPECT_FALSE(state->Hint);

    // Another account without error: the ordinary tray.
    state = CheckingTrayState(core, 1, false);
    EXPECT_EQ(state->Image, TMailboxImage::Open);
    EXPECT_EQ(state->Frames.size(), 2u);

    // Numbers outside 1..count give no state at all.
    EXPECT_FALSE(CheckingTrayState(core, 0, true));
    EXPECT_FALSE(CheckingTrayState(core, 3, true));
}

// Each row sets one account and reads its tab: the mail count in brackets shows only for an
// enabled account with mail, no error and no running check.
TEST_F(TrayState, AccountTabs)
{
    TAccount& account = Add(QStringLiteral("Müller & Söhne"), 0);
    struct Row
    {
        const char* name;
        bool enabled;
        int mailCount;
        int errorMark;
        bool checking;
        TMailboxImage image;
        QString text;
    };
    const QString name = QStringLiteral("Müller & Söhne");
    const Row rows[] = {
        {"empty", true, 0, 0, false, TMailboxImage::Closed, name},
        {"mail", true, 3, 0, false, TMailboxImage::Open, name + QStringLiteral(" (3)")},
        {"inactive", false, 3, 0, false, TMailboxImage::Disabled, name},
        {"failed", false, 3, 1, false, TMailboxImage::Error, name},
        {"checking", true, 3, 1, true, TMailboxImage::Flash, name},
    };
    for (const Row& row : rows) {
        account.Enabled = row.enabled;
        account.MailCount = row.mailCount;
        // The failed row is disabled yet shows Error, and the checking row has an error yet shows
        // Flash, so checking beats error and error beats disabled.
        core.FErrorMark = row.errorMark;
        const auto tab = AccountTabStateOf(core, 1, row.checking);
        ASSERT_TRUE(tab) << row.name;
        EXPECT_EQ(tab->Image, row.image) << row.name;
        EXPECT_EQ(tab->Text, row.text) << row.name;
        // The caption doubles each &, because Qt otherwise takes a single & in a tab caption as a
        // shortcut marker and hides it.
        EXPECT_EQ(tab->Caption, QString(row.text).replace(QStringLiteral("&"), QStringLiteral("&&")))
            << row.name;
    }
    // The core has one account, so number 2 gives no tab.
    EXPECT_FALSE(AccountTabStateOf(core, 2, false));
}
