// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitSaving.h"
#include "app/Startup.h"
#include "app/StartupInstance.h"
#include "app/headless/CommandTable.h"
#include "app/headless/HeadlessCommands.h"
#include "app/headless/TerminalUiPort.h"
#include "core/PravonCore.h"
#include "demo/DemoMailbox.h"
#include "platform/TerminationSignals.h"
#include "retrieval/CheckCycle.h"
#include "storage/AccountFile.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int RunHeadless(const THeadlessArguments& args)
{
    TTerminalUiPort port(args.Verbose, args.AssumeYes, args.PasswordStdin);
    TStartupOptions options;
    options.DataDir = args.DataDir;
    const THeadlessCommandRow* row = HeadlessCommandTable::Find(args.Command);
    if (!row)
        return ExitCode::Usage;
    options.LoadAccounts = row->NeedsAccounts;
    options.ReadOnly = args.DryRun;
    options.ArmTimers = false;

    // The demo's temporary folder goes with the run also when the user ends it with Ctrl+C or a
    // SIGTERM: the signal stops the check, and the run unwinds as after any stopped check.
    TPravonCore* running = nullptr;
    int signalled = 0;
    std::unique_ptr<TDemoMailbox> demo;
    if (args.Demo) {
        OnTerminationSignals([&running, &signalled](int signal) {
            signalled = signal;
            if (running)
                PressStop(*running);
        });
        demo = std::make_unique<TDemoMailbox>();
        QString error;
        if (!demo->Start(&error)) {
            TTerminalUiPort::PrintError(TTerminalUiPort::PlainText(error));
            return ExitCode::Error;
        }
        options.DataDir = demo->DataDir();
    }

    TPravonCore core(port);
    running = &core;
    // A command-line run leaves the desktop's autostart entry to the desktop program.
    core.SettingsHooks.setAutostart = [](bool) { return true; };
    TInstanceLock lock;
    switch (RunStartup(core, options, lock)) {
    case TStartupResult::AlreadyRunning:
        TTerminalUiPort::PrintError(
            QStringLiteral("Pravon läuft bereits für den Datenordner %1. Beenden Sie das laufende Programm "
                           "oder wählen Sie mit --data-dir einen anderen Datenordner.")
                .arg(core.Dirs.DataDir));
        return ExitCode::AlreadyRunning;
    case TStartupResult::ProgramFolderNotWritable:
        return ExitCode::Error;
    case TStartupResult::AccountFileFailed:
        if (core.FAccountFile && core.FAccountFile->FailureCode() == AccountFileFailure::PasswordCancelled)
            TTerminalUiPort::PrintError(
                QStringLiteral("Die Passworteingabe wurde abgebrochen; die Kontodatei "
                               "bleibt verschlossen."));
        SaveOnExit(core);
        return ExitCode::AccountFile;
    case TStartupResult::Ok:
        break;
    }

    int rc = row->handler(core, port, args);
    if (args.DryRun)
        core.FAbort = true; // nothing of this run reaches the disk
    const QStringList failures = SaveOnExit(core);
    for (const QString& failure : failures)
        TTerminalUiPort::PrintError(failure);
    if (!failures.isEmpty() && rc == ExitCode::Ok)
        rc = ExitCode::Error;
    std::fflush(stdout);
    if (args.Demo)
        QCoreApplication::processEvents(); // a signal that came during the last steps is still seen
    return signalled ? 128 + signalled : rc;
}
