// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/TrayIcon.h"

#include "PrintTo.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace {

// Sets Ellipse only for counts below six, so count 1 draws an ellipse and count 7 a rectangle,
// which is what the corner checks below tell apart.
TTrayFrame Frame(int count, uint32_t color, bool white)
{
    TTrayFrame frame;
    frame.Count = count;
    frame.Color = color;
    frame.Ellipse = count < 6;
    frame.WhiteText = white;
    return frame;
}

// Colours are held with red in the low byte, so kRed 0x0000FF gives QColor(255, 0, 0) and kYellow
// 0x00FFFF gives QColor(255, 255, 0).
QColor Bgr(uint32_t color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Whether some pixel of the rectangle is close to the colour.
bool Contains(const QImage& image, const QRect& area, const QColor& color)
{
    // Walks the rectangle with both edges included and accepts a pixel when every channel is
    // within 39 of the wanted colour, so antialiased digit edges still count; an empty rectangle
    // never matches.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - color.red()) < 40 && qAbs(pixel.green() - color.green()) < 40 &&
                qAbs(pixel.blue() - color.blue()) < 40)
                return true;
        }
    }
    return false;
}

constexpr uint32_t kRed = 0x0000FF, kYellow = 0x00FFFF;

} // namespace

TEST(TrayIcon, NumberedFramesByPixel)
{
    // Each row checks one icon size at two points: a box corner and a spot inside the box below
    // the text.
    struct Row
    {
        int size;
        QPoint corner, inside; // the box corner (3,1) and a point below the text, scaled
    };
    for (const Row& row : {Row{16, {3, 1}, {7, 12}}, Row{32, {6, 2}, {15, 25}}}) {
        // Count 1 with white text: an ellipse whose corners stay uncovered.
        const QImage one = TTrayIcon::RenderFrame(Frame(1, kRed, true), row.size);
        ASSERT_EQ(one.size(), QSize(row.size, row.size));
        // The ellipse does not reach the corner, so the corner pixel must differ from the fill
        // colour.
        EXPECT_NE(one.pixelColor(row.corner), Bgr(kRed)) << "ellipse leaves the corner, size " << row.size;
        EXPECT_EQ(one.pixelColor(row.inside), Bgr(kRed)) << row.size;

        const QImage seven = TTrayIcon::RenderFrame(Frame(7, kYellow, false), row.size);
        // Count 7 gives a rectangle, so even the corner pixel carries the fill colour.
        EXPECT_EQ(seven.pixelColor(row.corner), Bgr(kYellow))
            << "rectangle fills the corner, size " << row.size;
        EXPECT_EQ(seven.pixelColor(row.inside), Bgr(kYellow)) << row.size;

        // The digits sit in the upper part of the box.
        const int s = row.size / 16;
        const QRect digits(6 * s, 3 * s, 5 * s, 7 * s);
        // WhiteText is true for the first frame and false for the second, so white digits must
        // show only on the first and black digits only on the second.
        EXPECT_TRUE(Contains(one, digits, Qt::white)) << row.size;
        EXPECT_FALSE(Contains(one, digits, Qt::black)) << row.size;
        EXPECT_TRUE(Contains(seven, digits, Qt::black)) << row.size;
        EXPECT_FALSE(Contains(seven, digits, Qt::white)) << row.size;
    }
    // The plain frame is the bare "open" picture.
    TTrayFrame plain;
    // A default frame with only Plain set must show no red pixel where a numbered box would be
    // drawn.
    plain.Plain = true;
    EXPECT_FALSE(Contains(TTrayIcon::RenderFrame(plain, 16), QRect(3, 1, 9, 14), Bgr(kRed)));
}

TEST(TrayIcon, MenuEntriesAndCallbacks)
{
    // Built without callbacks, so the fourth and fifth entries start disabled, as checked below.
    TTrayIcon tray;
    QMenu* menu = tray.Menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("pmTray"));
    EXPECT_EQ(tray.Icon()->objectName(), QStringLiteral("TrayIcon"));
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    // Each caption carries four leading spaces; the index checks below depend on this order of
    // seven entries.
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("    Pravon anzeigen..."), QStringLiteral("    Prüfe Konto..."),
                           QStringLiteral("    Neue E-Mail..."), QStringLiteral("    E-Mail Client..."),
                           QStringLiteral("    Autocheck"), QStringLiteral("    Hilfe"),
                           QStringLiteral("    Beenden")}));
    EXPECT_TRUE(tray.AutocheckAction()->isCheckable());
    EXPECT_FALSE(menu->actions()[2]->isEnabled()) << "Neue E-Mail... until connected";
    EXPECT_FALSE(menu->actions()[3]->isEnabled());

    QStringList calls;
    TTrayCallbacks callbacks;
    // Every callback appends to calls, so the last check covers both which callbacks fired and in
    // what order.
    callbacks.showMails = [&] { calls << QStringLiteral("show"); };
    callbacks.newMail = [&] { calls << QStringLiteral("new"); };
    // Because autocheckOn reports true, opening the menu ticks the Autocheck action, and
    // triggering it then unticks it, which is recorded as "autocheck 0".
    callbacks.autocheckOn = [] { return true; };
    callbacks.toggleAutocheck = [&](bool on) { calls << QStringLiteral("autocheck %1").arg(on); };
    callbacks.checkMenuItems = [] {
        TAccountMenuItem all{TAccountMenuItem::CheckAll, QStringLiteral("ALLE"), -1, {}};
        // A default-constructed item is expected to become the separator between the two entries.
        TAccountMenuItem line;
        TAccountMenuItem account{TAccountMenuItem::CheckAccount, QStringLiteral("Müller & Söhne"), 2, {}};
        return std::vector<TAccountMenuItem>{all, line, account};
    };
    callbacks.activateItem = [&](const TAccountMenuItem& item) {
        calls << QStringLiteral("check %1 %2").arg(item.Caption).arg(item.AccountPosition);
    };
    // Setting newMail enables the third entry; the fourth stays disabled because no mail client
    // callback is given.
    tray.SetCallbacks(callbacks);
    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    EXPECT_FALSE(menu->actions()[3]->isEnabled()) << "no mail client callback";

    // The signal is emitted directly, so the menu's state is synced without ever being shown.
    emit menu->aboutToShow();
    EXPECT_TRUE(tray.AutocheckAction()->isChecked());
    tray.AutocheckAction()->trigger();

    // The account submenu hangs off the second entry and is filled on its aboutToShow.
    QMenu* accounts = menu->actions()[1]->menu();
    ASSERT_TRUE(accounts);
    emit accounts->aboutToShow();
    ASSERT_EQ(accounts->actions().size(), 3);
    EXPECT_TRUE(accounts->actions()[1]->isSeparator());
    // The ampersand is doubled so Qt shows it literally instead of taking it as a mnemonic; the
    // callback still receives the caption as given.
    EXPECT_EQ(accounts->actions()[2]->text(), QStringLiteral("Müller && Söhne"));
    accounts->actions()[2]->trigger();
    // A second opening must replace the entries, not append to them, so the count stays at three.
    emit accounts->aboutToShow();
    EXPECT_EQ(accounts->actions().size(), 3) << "filled afresh at each opening";

    // A left-click trigger calls showMails, while the context activation records nothing.
    emit tray.Icon()->activated(QSystemTrayIcon::Trigger);
    emit tray.Icon()->activated(QSystemTrayIcon::Context);
    menu->actions()[2]->trigger();
    EXPECT_EQ(calls, QStringList({QStringLiteral("autocheck 0"), QStringLiteral("check Müller & Söhne 2"),
                                  QStringLiteral("show"), QStringLiteral("new")}));
}

TEST(TrayIcon, SeveralFramesCycleOneDoesNot)
{
    TTrayIcon tray;
    TTrayState state;
    state.Image = TMailboxImage::Open;
    state.Frames = {Frame(1, kRed, true), Frame(7, kYellow, false)};
    state.Hint = QStringLiteral("8 Nachrichten. in 2 Konten.\nGeprüft: 10:00:00");
    tray.Apply(state);
    EXPECT_TRUE(tray.Cycling());
    // Two frames start cycling, with 1500 ms per frame.
    EXPECT_EQ(tray.CycleInterval(), 1500);
    EXPECT_EQ(tray.ToolTip(), *state.Hint);
    EXPECT_FALSE(tray.Icon()->icon().isNull());

    TTrayState checking;
    checking.Image = TMailboxImage::Flash;
    // A flashing state without frames stops the cycle; its Hint is unset, so the old tooltip
    // stays.
    tray.Apply(checking);
    EXPECT_FALSE(tray.Cycling());
    EXPECT_EQ(tray.ToolTip(), *state.Hint) << "no hint keeps the tooltip";

    // A single frame is shown still, without cycling.
    state.Frames.resize(1);
    tray.Apply(state);
    EXPECT_FALSE(tray.Cycling());
}

TEST(TrayIcon, BalloonNeedsANotificationArea)
{
    TTrayIcon tray;
    // The check is meaningful only without a notification area, where ShowBalloon must report
    // failure.
    if (tray.Available())
        GTEST_SKIP() << "a notification area is present";
    EXPECT_FALSE(
        tray.ShowBalloon(QStringLiteral("Pravon"), QStringLiteral("Text"), TBalloonIcon::Error, 15000));
}
