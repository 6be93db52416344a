#pragma once

#include "retrieval/OnlineCheck.h"
#include "retrieval/Pop3Setup.h"
#include "storage/LocalMailStore.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

// One row of the mail list as deletion sees it: the grid of the window and the headless mode both hand
// their rows in this form.
struct TMailRow
{
    int accountPosition = 0; // 0-based position of the account in the core's accounts
    int mailNumber = 0;      // 1-based position of the message in the account's Mails (= server number)
    int statusImage = 13;    // 10 protected, 16 spam, 17 foe, 18 virus suspicion
    bool checked = false;
    // The message's UIDL when the caller knows it; a row whose position now holds another message is
    // then matched by this UIDL instead of deleting whatever sits at that position.
    QString uid;
};
using TMailRows = std::vector<TMailRow>;

// What the check cycle asks of the window. Every hook may stay empty (headless mode, tests): the check
// then simply skips that output.
struct TCheckHooks
{
    // Empties the mail list (a check of all accounts starts with an empty list).
    std::function<void()> clearMailList;
    // Rebuilds the mail list from all accounts, refreshes the statistics and plays the queued events.
    std::function<void()> refreshMailList;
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
    // Opens the safe viewer with a fetched message.
    std::function<void(const QStringList& lines, bool html, int accountNumber, int messageNumber)> openViewer;
};

// State of the check cycle, deletion and timers that lives as long as the core.
struct TCheckState
{
    TCheckHooks Hooks;
    // Read timeout and extra trusted certificates of the POP3 client; the connect timeout comes from the
    // options ("Timeout für Verbindung") at each connection.
    TPop3Options Pop3;
    TOnlineCheck OnlineCheck;
    // The global check timer ("Alle Postfächer in gleichem Zeitabstand prüfen").
    QTimer GlobalTimer;
    // The last UIDL listing and the lines of the last TOP or RETR.
    QStringList UidlBuffer;
    QStringList CapturedLines;
    // The local copies ("MailDB") and their dictionary; folders are taken from the core at each use.
    TLocalMailStore LocalStore;
};
