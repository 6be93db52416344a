// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>

// One DNS blocklist zone of "Externe Quellen"; only ticked zones are asked.
struct TBlocklistServer
{
    QString Name;
    bool Ticked = false;

    bool operator==(const TBlocklistServer&) const = default;
};

// Every user option of the program, the grid layouts and the remembered states of the settings file.
// The options page binds its controls to this object; the running program reads it. Sections, keys and
// defaults are in one table (OptionsTable.h); a default-constructed object holds every default.
struct TOptions
{
    static constexpr int kMailColumns = 13;
    static constexpr int kLocalStoreColumns = 6;
    static constexpr int kHotKeys = 4;

    TOptions();

    // MailTable: columns shown, widths of the 13 mail-list columns.
    bool ShowColFrom, ShowColTo, ShowColAttachments, ShowColSize, ShowColReceived, ShowColAccount;
    bool ShowColSpamPoints, ShowColBayesPoints;
    std::array<int, kMailColumns> MailTableWidths;
    // DelMailTable: widths of the local mail store's six columns.
    std::array<int, kLocalStoreColumns> DelMailTableWidths;

    // Layout
    QString Placement;
    bool HideTitle, HideStatistik;

    // Brain: content-filter parameters.
    int GoodLeading, NoBad, NoGood, NoGoodNoBad;
    // How the content score is computed: 0 the filter's own, 1 Robinson/Fisher over the same table.
    int Scoring;

    // Popup: seconds the alert popup stays ("tmrCheckAll"); 0 switches popups off.
    int PopupSeconds;
    // Onlinecheck: true "Standard-Check", false "Extended-Check".
    bool OnlineCheckStandard;
    // Access: last main-version check and its do-not-show-again choice.
    QDateTime LastCheck;
    bool ShowMain;
    // Virus: suspicious attachment names.
    bool VirusActive;
    QString VirusSignatur;
    // Start
    bool StartMinimized;
    // Messages: "Msg_0".."Msg_99", true = the notice is still shown.
    TMessageSwitches ShowMessage;
    // Speech: voice index (-1 = the first voice), read subjects aloud.
    int Speaker;
    bool SpeakSubject;

    // Options
    bool ShowInfo, ShowInfoAlways, SearchFooter;
    int SortSettings;
    bool SortDirection;
    int SpamPointLimit, BayesLimit;
    bool AutoCheck, AutoStart, HTMLPreview;
    int OldMailsDelete;
    int Interval;
    bool CheckGlobal;
    QString Program;
    QString Sound;
    QString UpdateBaseUrl;
    int FilterLevel;
    bool UseRules, Log, CheckOnline, CheckOnProgramStart, DeleteComfirm, NoError, CheckUpdate, CheckVirus;
    bool KillSecure, AutoCleanSpam, MAPI, NoSounds;
    QString TimeOut;
    // The DNS server asked for the mail exchangers of a bounce ("host[:port]"); empty: the system's resolver.
    QString BounceDnsServer;

    // MaxFilterBodySize/MaxSize: whole messages below this many octets (0 = no limit). Never written.
    int MaxFilterBodySize;

    // Filter
    bool AIFilter, Autolearn;
    // BlackWhite: friend/foe list.
    bool RulesForFriends, NoneIsFoe, BlackListedSpam, FriendFoe;
    // BlackListed: signature file, treatment of listed messages, "Externe Quellen".
    bool BlacklistSignatur, BlacklistSpam, BlacklistPoints;
    int NoPoints;
    bool BlacklistActivated;
    // Blacklistet: the zones in list order ("Num" is their count).
    QVector<TBlocklistServer> BlocklistServers;

    // HotKeys: action index and 16-bit shortcut (0 = none) of hot keys 1..4.
    std::array<int, kHotKeys> HotKeyAction;
    std::array<int, kHotKeys> HotKey;

    // The connect time-out in seconds; a text that is no number counts as 30.
    int ConnectTimeoutSeconds() const;
    int PopupDisplayMs() const { return PopupSeconds * 1000; }
    int CheckIntervalMs() const { return Interval * 60000; }
    // A check fetches a message whole (RETR, not TOP 100) when the content filter needs it and the message
    // is smaller than "MaxSize" (0: no limit).
    bool CapturesWholeMessage(qint64 size) const
    {
        return AIFilter && (MaxFilterBodySize == 0 || size < MaxFilterBodySize);
    }
    // Adds a zone unless one of the same name (without regard to case) is already listed.
    bool AddBlocklistServer(const QString& name, bool ticked);

    bool operator==(const TOptions&) const = default;
};
