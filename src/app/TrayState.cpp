// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayState.h"

#include "core/PravonCore.h"
#include "model/ColorText.h"

namespace {

// Tray hints are shown on several lines.
const QString kSeparator = QStringLiteral("\n");

// The leading line break puts the check time on its own line of the tooltip.
QString CheckedText(const TPravonCore& core)
{
    return kSeparator + QStringLiteral("Geprüft:") + QLatin1Char(' ') + core.FLastCheckText;
}

TTrayFrame NumberedFrame(const TAccount& account)
{
    TTrayFrame frame;
    frame.Count = account.UnviewedMails;
    frame.Color = ColorText::TrayColor(account.Color, ColorText::kGray);
    // System colour codes (high byte set) have no RGB value of their own.
    if (frame.Color > 0x00FFFFFF)
        frame.Color = ColorText::kGray;
    // Counts 1 to 5 get an ellipse; 6 and up get a rectangle.
    frame.Ellipse = account.UnviewedMails < 6;
    frame.WhiteText = IsDarkTrayColor(frame.Color);
    return frame;
}

} // namespace

bool IsDarkTrayColor(uint32_t color)
{
    // An exact match in either table decides first. Any other colour is judged by the average of
    // its three bytes: 0x404040 averages 64, below 128, so it is dark and takes white text.
    static constexpr uint32_t kDark[] = {0x000000, 0x000080, 0x0000FF, 0x008000, 0x008080, 0x800000,
                                         0x800080, 0x808000, 0x808080, 0xFF0000, 0xFF00FF};
    static constexpr uint32_t kLight[] = {ColorText::kProgramLime, 0x00FFFF, 0xC0C0C0, 0xFFFF00, 0xFFFFFF};
    for (uint32_t dark : kDark) {
        if (color == dark)
            return true;
    }
    for (uint32_t light : kLight) {
        if (color == light)
            return false;
    }
    // The low byte is red, following the 0x00BBGGRR layout.
    const int red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    return (red + green + blue) / 3.0 < 128.0;
}

TTrayState TrayStateOf(const TPravonCore& core)
{
    TTrayState state;
    // With AutoCheck off the unviewed counts are ignored and no frames are built.
    if (!core.Options.AutoCheck) {
        state.Image = TMailboxImage::Disabled;
        state.Hint = QStringLiteral("Pravon ") + QStringLiteral("AutoCheck deaktiviert");
        return state;
    }
    state.AutoCheckAnimating = true;
    int total = 0, withMail = 0;
    const TAccount* first = nullptr;
    for (const auto& account : core.FAccounts) {
        // Disabled accounts still add to the total and to the account count in the hint, but they
        // get no frame.
        if (account->UnviewedMails <= 0)
            continue;
        total += account->UnviewedMails;
        ++withMail;
        if (!first)
            first = account.get();
        if (account->Enabled)
            state.Frames.push_back(NumberedFrame(*account));
    }
    if (total == 0) {
        state.Image = TMailboxImage::Closed;
        state.Hint = QStringLiteral("Keine neue Mail") + CheckedText(core);
        return state;
    }
    state.Image = TMailboxImage::Open;
    // A lone count frame gets a plain partner, so the tray alternates between the count and the
    // plain open image. If every message is in a disabled account, no frames are built and the
    // Open image shows alone.
    if (state.Frames.size() == 1)
        state.Frames.push_back(TTrayFrame{true});
    QString hint = QString::number(total) + QLatin1Char(' ') +
                   (total == 1 ? QStringLiteral("Nachricht") : QStringLiteral("Nachrichten."));
    // With 2 and 1 messages in two accounts the hint reads "3 Nachrichten. in 2 Konten." followed
    // by the check line.
    if (withMail == 1)
        hint += QStringLiteral(" in ") + first->AccountName;
    else
        hint += QStringLiteral(" in ") + QString::number(withMail) + QStringLiteral(" Konten.");
    state.Hint = hint + CheckedText(core);
    return state;
}

std::optional<TTrayState> CheckingTrayState(const TPravonCore& core, int number, bool checking)
{
    const TAccount* account = core.AccountByNumber(number);
    if (!account)
        return std::nullopt;
    // FErrorMark holds the number of the account whose check failed. While it matches, the Error
    // image stays when not checking.
    const bool errorRemembered = core.FErrorMark == number;
    if (!checking && !errorRemembered)
        return TrayStateOf(core);
    TTrayState state;
    state.Image = checking ? TMailboxImage::Flash : TMailboxImage::Error;
    state.AutoCheckAnimating = core.Options.AutoCheck;
    // When an error is remembered, Hint stays empty, so the tooltip keeps its current text.
    if (!errorRemembered)
        state.Hint = QStringLiteral("Prüfe Konto") + QStringLiteral(": ") + account->AccountName +
                     QStringLiteral(" ...");
    return state;
}

std::optional<TAccountTabState> AccountTabStateOf(const TPravonCore& core, int number, bool checking)
{
    const TAccount* account = core.AccountByNumber(number);
    if (!account)
        return std::nullopt;
    TAccountTabState tab;
    tab.Text = account->AccountName;
    // Precedence is checking, then remembered error, then disabled, then messages, then closed.
    // With MailCount 4 the text becomes "Name (4)".
    if (checking)
        tab.Image = TMailboxImage::Flash;
    else if (core.FErrorMark == number)
        tab.Image = TMailboxImage::Error;
    else if (!account->Enabled)
        tab.Image = TMailboxImage::Disabled;
    else if (account->MailCount > 0) {
        tab.Image = TMailboxImage::Open;
        tab.Text += QStringLiteral(" (") + QString::number(account->MailCount) + QLatin1Char(')');
    } else
        tab.Image = TMailboxImage::Closed;
    // "A&B" becomes "A&&B", so the tab bar shows a literal ampersand instead of a shortcut. Text
    // keeps the single "&".
    tab.Caption = QString(tab.Text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    return tab;
}
