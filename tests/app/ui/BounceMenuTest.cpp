// SPDX-License-Identifier: GPL-3.0-or-later
// "   Bounce..." in the row menu of the real window: where it sits, that it needs one row, and that the
// first use asks with "Nein" as the default before anything is sent.
#include "PrintTo.h"
#include "mailview/Bounce.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

TEST(BounceMenu, FollowsHowRatedAndAsksBeforeTheFirstBounce)
{
    TWindowFixture f;
    const QList<QAction*> items = f.Mails().RowMenu()->actions();
    ASSERT_GE(items.size(), 16);
    EXPECT_EQ(items[14]->objectName(), QStringLiteral("miHowRated"));
    EXPECT_EQ(items[15]->objectName(), QStringLiteral("miBounce"));
    QAction* bounce = items[15];
    EXPECT_EQ(bounce->text(), QStringLiteral("   Bounce..."));

    f.Grid().View()->clearSelection();
    f.Mails().UpdateEnabling();
    EXPECT_FALSE(bounce->isEnabled());
    f.Mails().Bounce();
    ASSERT_EQ(f.dialogs.size(), 1u);
    EXPECT_EQ(f.dialogs[0].Message, QStringLiteral("Keine Nachricht ausgewählt!"));

    // A row the bounce does not refuse at once.
    int row = 0;
    for (; row < f.Rows(); ++row) {
        const TMailListRow* shown = f.Grid().Model().RowAt(row);
        const TMailInformation* mail =
            f.Core().AccountByNumber(shown->AccountPosition + 1)->Mails.Items(shown->MailNumber - 1);
        if (!Bounce::Refused({mail->FromAddress(), mail->MailTo, mail->FullHeader}))
            break;
    }
    ASSERT_LT(row, f.Rows());
    f.Grid().SelectRow(row);
    f.Mails().UpdateEnabling();
    EXPECT_TRUE(bounce->isEnabled());
    bounce->trigger(); // answered with the default: No
    ASSERT_EQ(f.dialogs.size(), 2u);
    EXPECT_TRUE(f.dialogs[1].Message.startsWith(
        QStringLiteral("<b>Die Absenderadresse von Spam ist fast immer gefälscht.</b>")));
    EXPECT_EQ(f.dialogs[1].DefaultResult, TDialogResult::No);
    EXPECT_TRUE(f.Core().Options.ShowMessage[kBounceWarningSwitch]);
    EXPECT_NE(f.Find<QLabel>(QStringLiteral("StatusText"))->text(),
              QStringLiteral("Erstelle Fehlermeldung..."));
    EXPECT_FALSE(f.Core().FBusy);
}
