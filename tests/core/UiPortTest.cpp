// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintTo.h"
#include "RecordingUiPort.h"

#include <gtest/gtest.h>

TEST(UiPort, WrappersUseTheirTitlesButtonsAndIcons)
{
    // The port records every dialog in call order, so index i below matches the i-th call.
    TRecordingUiPort port;
    port.AskQuestion(QStringLiteral("q"));
    port.AskWarning(QStringLiteral("w"));
    port.ShowInfo(QStringLiteral("i"));
    port.ShowWarning(QStringLiteral("sw"));
    // The error wrapper replaces the (fs)…(FE) pair with a black FONT element around the text
    // between them, as the expected message at index 4 shows.
    port.ShowError(QStringLiteral("e (fs)x(FE)"));
    port.ShowInfoTimed(QStringLiteral("t"), 5);
    ASSERT_EQ(port.dialogs.size(), 6u);
    struct Expect
    {
        const char* title;
        int buttons;
        TDialogIcon icon;
    };
    // The titles differ only in their suffix. The question and the asking warning get Yes and No,
    // while every show call gets only OK.
    const Expect expected[] = {
        {"Halvenstor Pravon - Frage", DialogButton::Yes | DialogButton::No, TDialogIcon::Question},
        {"Halvenstor Pravon - Warnung", DialogButton::Yes | DialogButton::No, TDialogIcon::Warning},
        {"Halvenstor Pravon - Info", DialogButton::OK, TDialogIcon::Information},
        {"Halvenstor Pravon - Warnung", DialogButton::OK, TDialogIcon::Warning},
        {"Halvenstor Pravon - Fehler", DialogButton::OK, TDialogIcon::Error},
        {"Halvenstor Pravon - Info", DialogButton::OK, TDialogIcon::Information},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(port.dialogs[i].Title, QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(port.dialogs[i].Buttons, expected[i].buttons) << i;
        EXPECT_EQ(port.dialogs[i].Icon, expected[i].icon) << i;
    }
    EXPECT_EQ(port.dialogs[4].Message, QStringLiteral("e <FONT color=\"#000000\">x</FONT>"));
    // The timed info closes itself after the 5 seconds passed to it, with OK as its result.
    EXPECT_EQ(port.dialogs[5].AutoCloseSeconds, 5);
    EXPECT_EQ(port.dialogs[5].AutoCloseResult, TDialogResult::OK);
}

TEST(UiPort, SuppressibleQuestionRemembersTheTick)
{
    TRecordingUiPort port;
    TMessageSwitches switches;
    // true in every slot means every suppressible message is still shown.
    switches.fill(true);
    // Queued answers are used by the next dialogs in order. This one answers Yes with the "do not
    // show again" box ticked.
    port.answers.push_back({TDialogResult::Yes, true});
    EXPECT_EQ(port.AskSuppressible(QStringLiteral("groß?"), 128, TDialogResult::No, switches), TDialogResult::Yes);
    EXPECT_TRUE(port.dialogs.back().ShowDoNotShowAgain);
    // Index 128 wraps to slot 0, and the tick clears that slot.
    EXPECT_FALSE(switches[0]); // 128 modulo 128
    // Slot 0 is now off, so the default No is returned without a dialog, and the dialog count
    // stays at 1.
    EXPECT_EQ(port.AskSuppressible(QStringLiteral("groß?"), 0, TDialogResult::No, switches), TDialogResult::No);
    EXPECT_EQ(port.dialogs.size(), 1u);
}

TEST(UiPort, YesNoCancelSetsExactlyOneFlag)
{
    TRecordingUiPort port;
    for (TDialogResult result : {TDialogResult::Yes, TDialogResult::No, TDialogResult::Cancel, TDialogResult::OK}) {
        // OK is included to show that a result other than Yes, No or Cancel falls back to cancel.
        port.answers.push_back({result, false});
        // The empty third caption is passed through, and caption 0 and caption 3 keep their texts.
        const auto answer = port.AskYesNoCancel(QStringLiteral("?"), QStringLiteral("Ja!"), QString(), QStringLiteral("Weg"));
        EXPECT_EQ(int(answer.yes) + int(answer.no) + int(answer.cancel), 1);
        EXPECT_EQ(answer.cancel, result == TDialogResult::Cancel || result == TDialogResult::OK);
        EXPECT_EQ(port.dialogs.back().Captions.value(0), QStringLiteral("Ja!"));
        EXPECT_EQ(port.dialogs.back().Captions.value(3), QStringLiteral("Weg"));
    }
}
