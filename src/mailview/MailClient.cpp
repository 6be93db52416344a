// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/MailClient.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "platform/CommandLine.h"
#include "platform/ProgramLauncher.h"

bool StartMailClient(TPravonCore& core, int accountPosition)
{
    const TAccount* account = core.AccountByNumber(accountPosition + 1);
    QString command = account && accountPosition >= 0 ? account->MailProgram.trimmed() : QString();
    if (command.isEmpty())
        command = core.Options.Program.trimmed();
    if (command.isEmpty()) {
        core.Port().ShowInfo(QStringLiteral("Kein E-Mail Client festgelegt"));
        return false;
    }
    QString program;
    QString parameters;
    SplitCommandLine(command, &program, &parameters);
    if (StartProgram(program, SplitParameters(parameters)))
        return true;
    core.Port().ShowError(QStringLiteral("Das E-Mail Programm <b>%1</b> konnte nicht gestartet werden.")
                              .arg(program.toHtmlEscaped()));
    return false;
}
