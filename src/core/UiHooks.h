// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TAccount;
struct TOptions;

// The port's second half: every way the core calls out besides the dialogs and outputs of TUiPort. The
// window sets these; every hook may stay empty (headless mode, tests) and the core then skips that output.

// One row of the mail list as deletion sees it: the grid of the window and the headless mode both hand
// their rows in this form.
struct TMailRow
{
    int AccountPosition = 0; // 0-based position of the account in the core's accounts
    int MailNumber = 0;      // 1-based position of the message in the account's Mails (= server number)
    int StatusImage = 13;    // 10 protected, 16 spam, 17 foe, 18 virus suspicion
    bool Checked = false;
    // The message's UIDL when the caller knows it; a row whose position now holds another message is
    // then matched by this UIDL instead of deleting whatever sits at that position.
    QString Uid;
};
using TMailRows = std::vector<TMailRow>;

// What the check cycle, deletion and the viewer fetch ask of the window.
struct TCheckHooks
{
    // Empties the mail list (a check of all accounts starts with an empty list).
    std::function<void()> clearMailList;
    // Rebuilds the mail list from all accounts, refreshes the statistics and plays the queued events.
    std::function<void()> refreshMailList;
    // A check of one or all accounts has ended and the mail list is rebuilt: the account summary.
    std::function<void()> checkFinished;
    // The rows the mail list shows now, with the user's ticks. Empty hook: rows made from the accounts
    // (MailRowsFromAccounts), none ticked.
    std::function<TMailRows()> mailRows;
    // Shows or hides the "STOP" button.
    std::function<void(bool visible)> showStopButton;
    // The circular progress of the mail page; maximum 0 hides it.
    std::function<void(int position, int maximum)> circularProgress;
    // The tray icon's hint text.
    std::function<void(const QString& hint)> setTrayHint;
    // The time label of the statistics panel.
    std::function<void(const QString& time)> showCheckTime;
    // Replaces the online check (tests); empty: TOnlineCheck with the options.
    std::function<bool()> isOnline;
    // Opens the safe viewer with a fetched message, given as its octets.
    std::function<void(const QByteArray& message, bool html, int accountNumber, int messageNumber)> openViewer;
};

// What loading and saving the options does to the window. Loading calls them in this order after the
// values are read (the core's own steps, TSettingsHooks, run between them); each runs guarded.
struct TSettingsUiHooks
{
    // Voice list and chosen voice; a missing speech engine is shown on the speech page.
    std::function<void(const TOptions&)> applySpeech;
    // Column switches of the mail list (columns 2, 3, 5, 6, 8, 7, 10, 9) and its sort order.
    std::function<void(const TOptions&)> applyMailListColumns;
    // Search bar, the "immer"/"nur bei neuen Nachrichten" choice, top and statistics panels, hint labels.
    std::function<void(const TOptions&)> applyLayout;
    // Unregisters and registers the four system-wide hot keys.
    std::function<void(const TOptions&)> registerHotKeys;
    // The mail-client button shows the configured program's icon.
    std::function<void(const TOptions&)> refreshMailClientIcon;
    // Before a save: the window placement and the grids' column widths as they are now.
    std::function<void(TOptions&)> collectFromUi;
    // The options page's "changed" mark.
    std::function<void()> clearChangedMark;
};

// What classification asks of the window.
struct TClassifyHooks
{
    // The mail list is rebuilt after a re-classification.
    std::function<void()> refreshMailList;
    // The content filter's knowledge label changed.
    std::function<void(const QString& text)> showKnowledge;
    // A rule was appended outside the rule editor (derived from a message) at this index; saved tells
    // whether the rules file now holds the list.
    std::function<void(int index, bool saved)> rulesChanged;
};

struct TUiHooks
{
    TCheckHooks Check;
    TSettingsUiHooks Settings;
    TClassifyHooks Classify;
    // An account was read from the account file (its tab can be shown); number is 1-based.
    std::function<void(int number, TAccount& account)> accountLoaded;
};
