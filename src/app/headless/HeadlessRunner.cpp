// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitSaving.h"
#include "app/Startup.h"
#include "app/StartupInstance.h"
#include "app/headless/CommandTable.h"
#include "app/headless/HeadlessCommands.h"
#include "app/headless/TerminalUiPort.h"
#include "core/PravonCore.h"
#include "demo/DemoMailbox.h"
#include "storage/AccountFile.h"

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

    std::unique_ptr<TDemoMailbox> demo;
    if (args.Demo) {
        demo = std::make_unique<TDemoMailbox>();
        QString error;
        if (!demo->Start(&error)) {
            TTerminalUiPort::PrintError(TTerminalUiPort::PlainText(error));
            return ExitCode::Error;
        }
        options.DataDir = demo->DataDir();
    }

    TPravonCore core(port);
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

    const int rc = row->handler(core, port, args);
    if (args.DryRun)
        core.FAbort = true; // nothing of this run reaches the disk
    SaveOnExit(core);
    std::fflush(stdout);
    return rc;
}
