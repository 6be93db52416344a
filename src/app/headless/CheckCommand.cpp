// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/HeadlessCommands.h"
#include "app/headless/JsonOutput.h"
#include "app/headless/MailOutput.h"
#include "app/headless/TerminalUiPort.h"
#include "core/PravonCore.h"
#include "integration/MailEvents.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/Deletion.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

int WaitingCount(const TPravonCore& core)
{
    int count = 0;
    for (int n = 1; n <= core.AccountCount(); ++n) {
        const TAccount& account = *core.AccountByNumber(n);
        if (account.Enabled)
            count += account.Mails.Count();
    }
    return count;
}

// An account whose check failed keeps its error in its status line.
bool ReportFailedAccounts(const TPravonCore& core, int onlyNumber, const QStringList& loggedErrors,
                          bool verbose)
{
    bool failed = false;
    QStringList failures;
    for (int n = 1; n <= core.AccountCount(); ++n) {
        const TAccount& account = *core.AccountByNumber(n);
        if (!account.Enabled || (onlyNumber > 0 && n != onlyNumber))
            continue;
        if (account.Status.startsWith(QStringLiteral("Fehler")) ||
            account.Status == QStringLiteral("Nicht Online") ||
            account.Status == QStringLiteral("Abbruch durch Nutzer.")) {
            TTerminalUiPort::PrintError(QStringLiteral("[") + account.AccountName + QStringLiteral("] ") +
                                        TTerminalUiPort::PlainText(account.Status));
            failures.append(TTerminalUiPort::PlainText(account.Status).remove(QStringLiteral("Fehler: : ")));
            failed = true;
        }
    }
    // A connection, login or listing that failed leaves the account's status line as it was and shows its
    // text in the status bar and the log book only: that text is the report here.
    for (const QString& logged : loggedErrors) {
        const QString text = TTerminalUiPort::PlainText(logged);
        const bool reported = std::any_of(failures.cbegin(), failures.cend(),
                                          [&text](const QString& f) { return !f.isEmpty() && text.endsWith(f); });
        if (!verbose && !reported)
            TTerminalUiPort::PrintError(text);
        failed = true;
    }
    return failed || core.FErrorMark != 0;
}

} // namespace

namespace HeadlessCommands {

int Check(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    if (core.AccountCount() == 0) {
        TTerminalUiPort::PrintError(
            QStringLiteral("Es wurden noch keine Konten angelegt. \"Pravon accounts add\" "
                           "legt eines an, \"Pravon check --demo\" zeigt das Demo-Postfach."));
        return ExitCode::Error;
    }
    int only = 0;
    if (!args.Account.isEmpty()) {
        only = FindAccountByName(core, args.Account);
        if (only == 0) {
            TTerminalUiPort::PrintError(
                QStringLiteral("Es gibt kein Konto mit dem Namen %1.").arg(args.Account));
            return ExitCode::Error;
        }
        if (!core.AccountByNumber(only)->Enabled) {
            TTerminalUiPort::PrintError(
                QStringLiteral("Das Konto %1 ist nicht aktiv.").arg(core.AccountByNumber(only)->AccountName));
            return ExitCode::Error;
        }
    }
    const int errorsBefore = port.ErrorCount();
    port.TakeLoggedErrors();
    const bool ran = only > 0 ? CheckOneAccount(core, only - 1) : CheckAllAccounts(core);
    bool failed = !ran || ReportFailedAccounts(core, only, port.TakeLoggedErrors(), args.Verbose) ||
                  port.ErrorCount() != errorsBefore;
    if (!ran)
        TTerminalUiPort::PrintError(
            QStringLiteral("Die Prüfung konnte nicht laufen (kein Zugang zum Internet?)."));
    // The queued sounds, popups and announcements: --verbose names them, nothing is played.
    ProcessMailEvents(core);

    // Every waiting message of the active accounts, as the mail list shows it.
    std::optional<TJsonArrayOutput> json;
    if (args.Json)
        json.emplace();
    for (int n = 1; n <= core.AccountCount(); ++n) {
        TAccount& account = *core.AccountByNumber(n);
        if (!account.Enabled)
            continue;
        for (int i = 0; i < account.Mails.Count(); ++i) {
            TMailInformation& mail = *account.Mails.Items(i);
            if (json)
                json->Add(MailOutput::ToJson(account.AccountName, mail, core.Options));
            else
                PrintOut(MailOutput::ToText(account.AccountName, mail, core.Options));
        }
    }
    if (json)
        json->Finish();
    std::fflush(stdout);

    // A stopped check (Ctrl+C, SIGTERM) deletes nothing.
    if (args.DeleteSpam && !core.FStop) {
        // The option on the command line is the user's answer to "Nachrichten vom Server löschen?".
        const bool confirm = core.Options.DeleteComfirm;
        core.Options.DeleteComfirm = false;
        const int before = WaitingCount(core);
        TMailRows mailRows = MailRowsFromAccounts(core);
        const int errors = port.ErrorCount();
        port.TakeLoggedErrors();
        DeleteSpam(core, mailRows);
        // A message that could not be deleted (its copy did not fit, the server refused) is logged.
        const QStringList deletionErrors = port.TakeLoggedErrors();
        if (!args.Verbose) {
            for (const QString& error : deletionErrors)
                TTerminalUiPort::PrintError(TTerminalUiPort::PlainText(error));
        }
        core.Options.DeleteComfirm = confirm;
        const int deleted = before - WaitingCount(core);
        TTerminalUiPort::PrintError(QStringLiteral("%1 Nachrichten gelöscht.").arg(deleted));
        failed = failed || port.ErrorCount() != errors || !deletionErrors.isEmpty();
    }
    return failed ? ExitCode::Error : ExitCode::Ok;
}

} // namespace HeadlessCommands
