#include "app/ExitSaving.h"
#include "app/PravonCore.h"
#include "app/Startup.h"
#include "app/StartupInstance.h"
#include "app/headless/HeadlessCommands.h"
#include "app/headless/TerminalUiPort.h"
#include "demo/DemoMailbox.h"
#include "storage/AccountFile.h"

#include <cstdio>
#include <memory>

namespace {

bool NeedsAccounts(THeadlessCommand command)
{
    return command != THeadlessCommand::Classify && command != THeadlessCommand::Learn;
}

int RunCommand(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    switch (args.command) {
    case THeadlessCommand::Classify:
        return HeadlessCommands::Classify(core, port, args);
    case THeadlessCommand::Learn:
        return HeadlessCommands::Learn(core, port, args);
    case THeadlessCommand::AccountsList:
        return HeadlessCommands::ListAccounts(core, args);
    case THeadlessCommand::AccountsAdd:
        return HeadlessCommands::AddAccount(core, port, args);
    case THeadlessCommand::AccountsRemove:
        return HeadlessCommands::RemoveAccount(core, port, args);
    case THeadlessCommand::Check:
        return HeadlessCommands::Check(core, port, args);
    default:
        return ExitCode::Usage;
    }
}

} // namespace

int RunHeadless(const THeadlessArguments& args)
{
    TTerminalUiPort port(args.verbose, args.assumeYes, args.passwordStdin);
    TStartupOptions options;
    options.DataDir = args.dataDir;
    options.LoadAccounts = NeedsAccounts(args.command);
    options.ReadOnly = args.dryRun;
    options.ArmTimers = false;

    std::unique_ptr<TDemoMailbox> demo;
    if (args.demo) {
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

    const int rc = RunCommand(core, port, args);
    if (args.dryRun)
        core.FAbort = true; // nothing of this run reaches the disk
    SaveOnExit(core);
    std::fflush(stdout);
    return rc;
}
