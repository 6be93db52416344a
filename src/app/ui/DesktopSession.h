// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/StartupInstance.h"

#include <QString>
#include <functional>
#include <memory>

class TDemoMailbox;
class TPravonCore;
class TfmMain;
class TTrayIcon;
struct TAccountFileSettings;

// How a desktop run starts. The program, the tests and the screenshot tool open windows only this way.
struct TDesktopOptions
{
    // The data folder; empty: the standard one (ignored with Demo).
    QString DataDir;
    // The built-in demo mailbox on loopback with its own data folder.
    bool Demo = false;
    // Delay of the start-up check; -1: 10 s, 1 s with the demo.
    int StartCheckDelayMs = -1;
    // Show the window after start-up (unless "Starte minimiert" is on).
    bool Show = true;
    // The folder of the shipped defaults and help; empty: the executable's folder.
    QString ProgramDir;
    // The account file of the run (tests point the user key elsewhere).
    std::function<void(TAccountFileSettings&)> adjustAccountFile;
    // How long the start waits for another run of the data folder to end (a restart); 0: it wakes that run.
    int WaitForLockMs = 0;
    // Runs once the window exists, before the start-up sequence (tests answer dialogs there).
    std::function<void(TfmMain&)> prepareWindow;
};

// One desktop run: window, core, tray and demo, the start-up sequence, every hook set in one place and
// the teardown in one fixed order. Ending (menu, "EXIT", closing, a signal, the session's end) only asks
// the event loop to stop after "STOP"; the exit work runs once every pumped wait has unwound.
class TDesktopSession
{
public:
    explicit TDesktopSession(TDesktopOptions options);
    ~TDesktopSession();
    TDesktopSession(const TDesktopSession&) = delete;
    TDesktopSession& operator=(const TDesktopSession&) = delete;

    // Runs the start-up; kRunning when the window is up, else the program's exit code (the run is over).
    static constexpr int kRunning = -1;
    int Start();
    // Runs the event loop until the end is asked for, then the exit work. Returns the exit code.
    int Exec();
    // Asks for the end: timers stopped, a running check or deletion stopped, the event loop left.
    void Quit();
    // The exit work (Form.ini, SaveOnExit), once; Exec runs it, tests may run it without an event loop.
    void Finish();

    TfmMain& Window() const { return *FWindow; }
    TPravonCore& Core() const { return *FCore; }
    TDemoMailbox* Demo() const { return FDemo.get(); }
    TTrayIcon* Tray() const { return FTray.get(); }
    QString FormFile() const;

    // The start-up hook for a run without any account (the accounts page offers the first start there).
    std::function<void()> onNoAccount;
    // Runs each time the window has been shown; first is true the first time.
    std::function<void(bool first)> afterShown;

private:
    void ConnectHooks();
    void RestoreForm();
    void SaveForm();
    void AfterShown();

    TDesktopOptions FOptions;
    std::unique_ptr<TDemoMailbox> FDemo;
    std::unique_ptr<TfmMain> FWindow;
    std::unique_ptr<TPravonCore> FCore;
    std::unique_ptr<TTrayIcon> FTray;
    TInstanceLock FLock;
    bool FStarted = false;
    bool FFinished = false;
    bool FQuitting = false;
    bool FShownOnce = false;
    bool FInExec = false;
};
