// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/HeadlessCommands.h"
#include "app/headless/JsonOutput.h"
#include "app/headless/MailOutput.h"
#include "app/headless/MessageCapture.h"
#include "app/headless/TerminalUiPort.h"
#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "model/TMailInformation.h"

#include <QElapsedTimer>
#include <cstdio>
#include <optional>

namespace {

// A signal is seen within this time; a pump per message would cost a system call each.
constexpr qint64 kPumpIntervalMs = 50;

// The messages of a classify run belong to one account that exists only in memory.
const QString kFileAccountName = QStringLiteral("Dateien");

TMailInformation CaptureMail(const TFileMessage& message, const TOptions& options)
{
    TMailInformation mail(MessageCapture::CapturedLines(message, options), message.Uid, true);
    mail.Size = QString::number(message.Size);
    return mail;
}

} // namespace

namespace HeadlessCommands {

void PrintOut(const QString& text)
{
    const QByteArray bytes = TTerminalUiPort::ForTerminal(text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

int Classify(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    TAccount& account = core.AddAccount();
    account.AccountName = kFileAccountName;
    account.Enabled = true;
    const int accountIndex = core.AccountCount() - 1;
    std::optional<TJsonArrayOutput> json;
    if (args.Json)
        json.emplace();
    int count = 0;
    QElapsedTimer sincePump;
    sincePump.start();

    const auto classify = [&](TFileMessage&& message) {
        TMailInformation captured = CaptureMail(message, core.Options);
        const int index = account.Mails.Add(captured);
        TMailInformation& mail = *account.Mails.Items(index);
        mail.New = true;
        core.Classifier().ClassifyMail(accountIndex, index, Stage::All, true);
        if (json) {
            json->Add(MailOutput::ToJson(account.AccountName, mail, core.Options, message.File));
        } else {
            PrintOut(MailOutput::ToText(account.AccountName, mail, core.Options, message.File));
            std::fflush(stdout);
        }
        ++count;
        // Each message is judged on its own; only what the filter learned carries over to the next.
        account.Mails.Delete(index);
        core.FPendingDeletes.clear();
        core.FMailEvents.clear();
        core.FImportantMailsHtml.clear();
        if (sincePump.elapsed() >= kPumpIntervalMs) {
            port.PumpMessages();
            sincePump.restart();
        }
        return true;
    };
    const bool allRead = MessageFiles::ReadMessages(
        args.Paths, classify, [](const QString& error) { TTerminalUiPort::PrintError(error); });
    if (json)
        json->Finish();
    core.RemoveAccount(accountIndex + 1);
    port.SetStatusText(QStringLiteral("%1 Nachrichten bewertet").arg(count));
    return allRead ? ExitCode::Ok : ExitCode::Error;
}

int Learn(TPravonCore& core, TTerminalUiPort& port, const THeadlessArguments& args)
{
    int count = 0;
    const bool good = !args.LearnSpam;
    const auto learn = [&](TFileMessage&& message) {
        const TMailInformation mail = CaptureMail(message, core.Options);
        core.ContentFilter.LearnMail(mail, good);
        ++count;
        return true;
    };
    const bool allRead = MessageFiles::ReadMessages(
        args.Paths, learn, [](const QString& error) { TTerminalUiPort::PrintError(error); });
    // The exit writes the table only when it knows more words than at start; learning known words changes
    // only their counts, and those must be kept too.
    if (count > 0)
        core.ExitHooks.FilterWordsAtLoad = -1;
    port.SetStatusText(QString());
    PrintOut(QStringLiteral("%1 Nachrichten als %2 gelernt. %3\n")
                 .arg(count)
                 .arg(good ? QStringLiteral("erwünscht") : QStringLiteral("Spam"))
                 .arg(core.ContentFilter.KnowledgeText()));
    return allRead ? ExitCode::Ok : ExitCode::Error;
}

} // namespace HeadlessCommands
