// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/TerminalUiPort.h"

#include "PrintTo.h"

#include <gtest/gtest.h>

TEST(TerminalUiPort, QuestionsTakeTheirDefaultUnlessAssumedYes)
{
    // The second constructor flag decides every plain question: with it false AskQuestion and
    // AskYesNoCancel answer No, with it true AskQuestion answers Yes.
    TTerminalUiPort asked(false, false, false);
    TTerminalUiPort yes(false, true, false);
    EXPECT_EQ(asked.AskQuestion(QStringLiteral("<b>Löschen?</b>")), TDialogResult::No);
    EXPECT_EQ(yes.AskQuestion(QStringLiteral("<b>Löschen?</b>")), TDialogResult::Yes);
    EXPECT_EQ(asked.AskYesNoCancel(QStringLiteral("?"), {}, {}, {}).result, TDialogResult::No);

    TDialogRequest timed;
    timed.Buttons = DialogButton::Yes | DialogButton::No;
    timed.AutoCloseSeconds = 5;
    timed.AutoCloseResult = TDialogResult::Yes;
    // A dialog with an auto-close timer takes its AutoCloseResult, here Yes, even on the port that
    // otherwise answers No.
    EXPECT_EQ(asked.ShowDialog(timed).Result, TDialogResult::Yes);
    TDialogRequest cancelOnly;
    cancelOnly.Buttons = DialogButton::OK | DialogButton::Cancel;
    // With only OK and Cancel offered there is no No to pick, so the answer is Cancel.
    EXPECT_EQ(asked.ShowDialog(cancelOnly).Result, TDialogResult::Cancel);

    EXPECT_EQ(asked.ErrorCount(), 0);
    asked.ShowInfo(QStringLiteral("Info"));
    asked.ShowError(QStringLiteral("Fehler"));
    asked.ShowError(QStringLiteral("noch einer"));
    // ShowInfo does not raise the count; only the two ShowError calls do.
    EXPECT_EQ(asked.ErrorCount(), 2);
}

TEST(TerminalUiPort, MessagesLoseTheirMarkup)
{
    struct Case
    {
        const char* html;
        const char* text;
    };
    // Each spelling of the line break (<br>, <BR/>, <br />) becomes a newline, tags are dropped,
    // and entities are decoded once: &amp;amp; ends as &amp;, and &nbsp; as a plain space.
    const Case cases[] = {
        {"Sie haben das Passwort mehrfach falsch eingegeben!<br><br>Halvenstor Pravon wird beendet.",
         "Sie haben das Passwort mehrfach falsch eingegeben!\n\nHalvenstor Pravon wird beendet."},
        {"<FONT color=\"#FF0000\">Sollen die <u>alten</u> Dateien <b>gelöscht</b> werden?</FONT>",
         "Sollen die alten Dateien gelöscht werden?"},
        {"a &lt;b&gt; &amp;amp; &quot;c&quot;&nbsp;d<BR/>e", "a <b> &amp; \"c\" d\ne"},
        {"Zeile 1<br />Zeile 2", "Zeile 1\nZeile 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTerminalUiPort::PlainText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}
