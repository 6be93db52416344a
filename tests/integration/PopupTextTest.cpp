// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/PopupText.h"

#include <gtest/gtest.h>

TEST(PopupText, TitleAndMessageAsBuiltForThePopup)
{
    // Title puts "Pravon " in front of the given title.
    EXPECT_EQ(PopupText::Title(QStringLiteral("Wichtig")), QStringLiteral("Pravon Wichtig"));
    // Message turns the headline into a link with href "show", which ParseLink below reads as
    // ShowOnly. It then adds the details unchanged after two line breaks.
    EXPECT_EQ(PopupText::Message(QStringLiteral("E-Mail Nachricht"), QStringLiteral("<b>Konto:</b> Privat")),
              QStringLiteral("<a href=\"show\"><b>Pravon E-Mail Nachricht...</a></b><br><br><b>Konto:</b> Privat"));
    // ForDisplay turns the IND tag into three non-breaking spaces and leaves the other mark-up as
    // it is.
    EXPECT_EQ(PopupText::ForDisplay(QStringLiteral("<b>Neu:</b><IND x=\"150\">3<br>")),
              QStringLiteral("<b>Neu:</b>&nbsp;&nbsp;&nbsp;3<br>"));
}

TEST(PopupText, Links)
{
    const struct
    {
        const char* href;
        bool valid, showOnly;
        int account, position;
    } cases[] = {{"show", true, true, 0, 0},  {"2,5", true, false, 2, 5}, {"0,5", false, false, 0, 5},
                 {"2,x", false, false, 2, 0}, {"1,2,3", false, false, 0, 0}, {"", false, false, 0, 0},
                 {"http://example.net", false, false, 0, 0}};
    // Valid links are checked field by field; "2,5" gives account 2 and position 5. An account of
    // 0, a part that is no number, a third part, an empty href and a web address are all invalid.
    for (const auto& c : cases) {
        const PopupText::TLink link = PopupText::ParseLink(QString::fromLatin1(c.href));
        EXPECT_EQ(link.Valid, c.valid) << c.href;
        if (!c.valid)
            continue;
        EXPECT_EQ(link.ShowOnly, c.showOnly) << c.href;
        EXPECT_EQ(link.Account, c.account) << c.href;
        EXPECT_EQ(link.Position, c.position) << c.href;
    }
}

TEST(PopupText, NotificationBodyKeepsOnlyWhatTheServerShows)
{
    const QString body = QStringLiteral("<b>Konto:</b> Privat &lt;&amp;&gt;<hr><br><b>Neu:</b><IND x=\"150\">3<br>"
                                        "<a href=\"1,5\"><FONT color=\"#ff0000\">Chef &quot;&#252;&quot;</FONT></a>");
    // Without mark-up, tags are dropped and entities decoded. hr and br each become a line break
    // and IND a tab, so "<hr><br>" gives two line breaks.
    EXPECT_EQ(PopupText::ForNotification(body, false),
              QStringLiteral("Konto: Privat <&>\n\nNeu:\t3\nChef \"ü\""));
    // With mark-up, b tags and named entities stay, the font and link tags go, and the numeric
    // reference 252 still becomes ü.
    EXPECT_EQ(PopupText::ForNotification(body, true),
              QStringLiteral("<b>Konto:</b> Privat &lt;&amp;&gt;\n\n<b>Neu:</b>\t3\nChef &quot;ü&quot;"));
    // A subject that looks like mark-up was escaped by whoever built the body and stays text.
    EXPECT_EQ(PopupText::ForNotification(QStringLiteral("&lt;a href=x&gt;"), true), QStringLiteral("&lt;a href=x&gt;"));
    // The numeric references 0 and 0xD800 and the unknown named entity are dropped, leaving only
    // "x".
    EXPECT_EQ(PopupText::ForNotification(QStringLiteral("&#0;&#xD800;&bogus;x"), false), QStringLiteral("x"));
}
