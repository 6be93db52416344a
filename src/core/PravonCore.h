// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classify/ContentFilter.h"
#include "classify/FilterRule.h"
#include "core/Clock.h"
#include "core/ExitSaveHooks.h"
#include "model/TAccount.h"
#include "model/TMailEvent.h"
#include "platform/Directories.h"
#include "retrieval/CheckState.h"
#include "storage/IniFile.h"
#include "storage/Options.h"
#include "storage/SettingsHooks.h"

#include <QHash>
#include <deque>
#include <memory>
#include <vector>

class TPop3Client;
class TUiPort;
class TAccountFile;
class THVPasswordGenerator;
class TClassifier;

// Owns every long-lived structure of a run and wires the subsystems together. The subsystems keep their
// operations in their own classes; this object holds the state they share.
class TPravonCore
{
public:
    explicit TPravonCore(TUiPort& port);
    ~TPravonCore();
    TPravonCore(const TPravonCore&) = delete;
    TPravonCore& operator=(const TPravonCore&) = delete;

    TUiPort& Port() const { return FPort; }

    // The clock of the run; tests set a fixed time here before anything reads it.
    TClock Clock;
    QDateTime Now() const { return ClockNow(Clock); }
    // The log file when "Protokolldatei erstellen" is on, else empty.
    QString LogFile() const;
    // Runs one step of a sequence that goes on when the step fails (start-up, loading and saving the
    // settings, the exit): the failure leaves a warning in the log book and the log file.
    void Guarded(const std::function<void()>& step);

    int AccountCount() const { return static_cast<int>(FAccounts.size()); }
    // 1-based account number; nullptr outside 1..AccountCount().
    TAccount* AccountByNumber(int number) const;
    TAccount& AddAccount();
    void RemoveAccount(int number);

    // Each number at most once.
    void AddPendingDelete(int messageNumber);
    void EnqueueEvent(const TMailEvent& event) { FMailEvents.push_back(event); }
    // Sets every seen flag when the user can see the mail page.
    void MarkAllSeen();
    // New = flag is 0; a UIDL not in the index keeps the current value.
    bool IsNewByIndex(const QString& uidl, bool current) const;

    TDirectories Dirs;

    std::vector<std::unique_ptr<TAccount>> FAccounts;
    std::deque<TMailEvent> FMailEvents;
    QHash<QString, int> FSeenIndex;
    // The marks the user clicked in the mail list, by UIDL (true = ticked); they outlive rebuilds.
    QHash<QString, bool> FMarkedMessages;
    TIntArray FPendingDeletes;

    // Guard and state flags of the main window.
    bool FBusy = false;
    bool FChecking = false;
    bool FDeleting = false;
    bool FStop = false;
    bool FStopEvents = false;
    bool FStartupComplete = false;
    bool FAbort = false;
    bool FFirstStart = false;
    bool FUserBusy = false;
    bool FMinimized = false;
    // The program minimised itself after handing over to the mail client (or by the hide action); then
    // "E-Mail Client ..." starts the default client without looking at the grid. Cleared by ShowMails.
    bool FSelfMinimized = false;
    // The program is ending: no POP3 session starts any more (a check or deletion under way was stopped).
    bool FEnding = false;
    // The queued events are being played (the "STOP" button then ends the playback).
    bool FPlayingEvents = false;
    // A re-classification of all messages runs ("Filter neu anwenden", a list or rule change).
    bool FClassifying = false;
    // Re-classifications asked for while a check, deletion or classification ran: the union of their
    // stage sets, and whether "Filter neu anwenden" was among them. They run once that work has ended.
    int FDeferredStages = 0;
    bool FDeferredReapply = false;
    int FHelpTopic = 1;
    QString FLastCheckText;

    // --- Settings (options object, settings file) ---
    TOptions Options;
    // The settings file, open from start-up until the exit has written it (null when closed).
    std::unique_ptr<TIniFile> FSettingsFile;
    TSettingsHooks SettingsHooks;
    // A settings backup was restored in this run: saving refuses until the next start.
    bool FSettingsImported = false;
    // This run is a portable copy (the trailer of its program file): with or without a password.
    bool FPortableEncrypted = false;
    bool FPortableUnencrypted = false;
    bool IsPortable() const { return FPortableEncrypted || FPortableUnencrypted; }
    // What only the exit writes back (content filter, friend/foe lists) and releases.
    TExitSaveHooks ExitHooks;
    // The run-time objects are released; a second exit run finds nothing left to write.
    bool FExitReleased = false;

    // --- Account file and master password ---
    std::unique_ptr<THVPasswordGenerator> FPasswordGenerator; // made before the account file is opened
    std::unique_ptr<TAccountFile> FAccountFile;               // the live file and the current master key

    // --- POP3 client ---
    std::unique_ptr<TPop3Client> FPop3; // created on first use (Pop3ClientOf)
    int FErrorMark = 0;                 // account whose last check ended with an error; 0 = none

    // --- Rules ---
    TFilterRules FRules;
    bool FRuleSoundsMuted = false; // set per account check; a sound rule on an old message sets it too
    QString FImportantMailsHtml;   // the "Wichtig" popup of the account being checked

    // --- Content filter ---
    // The learning content filter with its token filter and table file (WireContentFilter).
    TContentFilter ContentFilter;

    // --- Classification, friend/foe lists, blocklists, signatures ---
    // The pipeline with the friend/foe lists, blocklist zones and signatures; lives as long as the core.
    TClassifier& Classifier() const { return *FClassifier; }

    // --- Check cycle, deletion, timers, local copies (the copies take the core's clock) ---
    TCheckState Check{Clock};

private:
    TUiPort& FPort;
    std::unique_ptr<TClassifier> FClassifier;
};
