// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/MailClient.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "mailview/Compose.h"
#include "mailview/MessageContent.h"
#include "model/TMailInformation.h"
#include "platform/CommandLine.h"
#include "platform/PortablePath.h"
#include "platform/ProgramLauncher.h"

bool StartMailClient(TPravonCore& core, int accountPosition)
{
    const TAccount* account = core.AccountByNumber(accountPosition + 1);
    // AccountByNumber counts from 1, so position p is number p + 1. The accountPosition check
    // makes -1 fall through to the settings' program whatever number 0 returns.
    QString command = account && accountPosition >= 0 ? account->MailProgram.trimmed() : QString();
    if (command.isEmpty())
        command = core.Options.Program.trimmed();
    if (command.isEmpty()) {
        core.Port().ShowError(QStringLiteral("Kein E-Mail Client festgelegt"));
        return false;
    }
    QString program;
    QString parameters;
    // The command is split into the program and its parameter text, which SplitParameters then
    // turns into separate arguments.
    SplitCommandLine(command, &program, &parameters);
    if (core.Dirs.IsPortable)
        program = AdjustPortablePath(program, core.Dirs.ProgramDir);
    if (StartProgram(program, SplitParameters(parameters)))
        return true;
    // The program name is HTML-escaped because the error text is markup.
    core.Port().ShowError(QStringLiteral("Das E-Mail Programm <b>%1</b> konnte nicht gestartet werden.")
                              .arg(program.toHtmlEscaped()));
    return false;
}

void ReplyToMail(TPravonCore& core, const TMailInformation* mail)
{
    if (!mail) {
        core.Port().ShowError(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
        return;
    }
    // An empty body means a mailto: URL without a body field, or xdg-email without --body.
    ComposeMail(core, mail->FromAddress(), ReplySubject(mail->Subject), QString());
}

void NewMailCommand(TPravonCore& core)
{
    ComposeMail(core, QString(), QString(), QString());
    // The flag is set whether or not the hand-over worked.
    core.FSelfMinimized = true;
}

bool StartProgramCommand(TPravonCore& core, bool rowCurrent, int accountPosition)
{
    if (core.FSelfMinimized) {
        // The flag is not cleared here, so later calls keep starting the default client.
        StartMailClient(core, -1);
        return true;
    }
    if (core.FBusy)
        return false;
    // FBusy is held while the client starts, so a call that arrives meanwhile returns false and
    // changes nothing.
    core.FBusy = true;
    if (!rowCurrent)
        core.Port().ShowError(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
    else
        StartMailClient(core, accountPosition);
    core.FBusy = false;
    core.FSelfMinimized = true;
    return true;
}
