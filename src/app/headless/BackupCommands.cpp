// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/HeadlessCommands.h"
#include "app/headless/TerminalUiPort.h"
#include "core/PravonCore.h"
#include "storage/SettingsBackup.h"

#include <QDir>

namespace {

// An empty item list selects everything. Otherwise the value-initialised array has only the listed
// indices set, so "--items 0,5" selects items 0 and 5.
SettingsBackup::TChoices ChoicesOf(const THeadlessArguments& args)
{
    if (args.BackupItems.isEmpty())
        return SettingsBackup::AllChoices();
    SettingsBackup::TChoices choices{};
    for (int item : args.BackupItems)
        choices[item] = true;
    return choices;
}

} // namespace

namespace HeadlessCommands {

int ExportBackup(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    const QString folder = args.Paths.value(0);
    if (!QFileInfo(folder).isDir()) {
        TTerminalUiPort::PrintError(QStringLiteral("Der Ordner %1 existiert nicht.").arg(folder));
        return ExitCode::Error;
    }
    SettingsBackup::TExportRequest request;
    request.Choices = ChoicesOf(args);
    // The folder is made absolute before export. The archive name that ExportSettings returns is
    // printed as one line on stdout.
    request.Folder = QDir(folder).absolutePath();
    request.Now = core.Now();
    request.Encrypt = args.Encrypt;
    QString archive;
    if (!SettingsBackup::ExportSettings(port, SettingsBackup::PlaceOf(core), request, &archive))
        return ExitCode::Error;
    PrintOut(archive + QLatin1Char('\n'));
    return ExitCode::Ok;
}

int RestoreBackup(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    // The command line never restarts anything: the next start reads the restored files.
    const SettingsBackup::TRestoreOutcome outcome = SettingsBackup::RestoreSettings(
        port, SettingsBackup::PlaceOf(core), args.Paths.value(0), ChoicesOf(args), false);
    // Only the Restored outcome exits with Ok; every other outcome is an error.
    return outcome == SettingsBackup::TRestoreOutcome::Restored ? ExitCode::Ok : ExitCode::Error;
}

} // namespace HeadlessCommands
