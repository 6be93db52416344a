// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Deletion.h"

#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "mime/MailParser.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/CheckSupport.h"
#include "retrieval/Pop3Client.h"

#include <algorithm>
#include <deque>
#include <map>

using namespace CheckSupport;

namespace {

const QString kDeletionRunning = QStringLiteral("Es werden gerade noch andere Nachrichten gelöscht!");

QString ListedUidl(const QString& line, int* number)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {};
    *number = line.left(blank).toInt();
    return line.mid(blank + 1);
}

// The number the message with this UIDL has on the server now: k when it still sits there, else the
// number of the listing line with that UIDL, -1 when the message is gone.
int ServerNumber(const QStringList& listing, int k, const QString& uidl)
{
    int number = 0;
    if (k >= 1 && k <= listing.size() && ListedUidl(listing.at(k - 1), &number) == uidl && number == k)
        return k;
    for (const QString& line : listing) {
        if (ListedUidl(line, &number) == uidl)
            return number;
    }
    return -1;
}

// Fetches the whole message, keeps it as a local copy (on the disk before DELE) and enters it in the
// dictionary. False with the error when the message must not be deleted.
bool KeepLocalCopy(TPravonCore& core, TPop3Client& client, const TAccount& account, int number,
                   QString* error)
{
    TUiPort& port = core.Port();
    port.SetStatusText(QStringLiteral("Hole Nachricht von %1 für Quarantäne").arg(account.AccountName));
    // One byte array: a message of countless tiny lines costs about its size, not a string per line.
    QByteArray content;
    QString failure;
    if (!client.RetrieveRaw(number, &content, &failure)) {
        *error = QStringLiteral("Nachricht nicht abrufbar");
        return false;
    }
    TLocalMailStore& store = LocalStoreOf(core);
    QString fileName;
    if (!store.SaveCopy(content, &fileName, &failure)) {
        *error = failure;
        return false;
    }
    TStoredMail parsed;
    ParseStoredMail(content, &parsed);
    // A dictionary that cannot be written does not stop the deletion: the copy itself is safe.
    store.AddToLocalMailDictionary(fileName, parsed.MessageKey());
    return true;
}

// The loop of DeleteMessages with the DELE commands sent ahead in windows; the replies are taken in order,
// and a message leaves the list only when its DELE was answered "+OK".
void DeletePipelined(TPravonCore& core, TPop3Client& client, TAccount& account, const TIntArray& sorted,
                     bool showProgress, TDeleteResult* result, int* pending)
{
    struct TSent
    {
        QString Uidl;
        QString Subject;
    };
    std::deque<TSent> inFlight;
    QString error;
    auto it = sorted.rbegin();
    for (;;) {
        while (result->Ok && !core.FStop && it != sorted.rend() &&
               static_cast<int>(inFlight.size()) < TPop3Client::kPipelineWindow) {
            const int k = *it++;
            const TMailInformation* mail = account.Mails.Items(k - 1);
            if (!mail)
                continue;
            const QString uidl = mail->UID;
            const int s = ServerNumber(core.Check.UidlBuffer, k, uidl);
            if (s == -1) {
                ++result->Vanished;
                core.Port().AddMiniLog(account.AccountName.toHtmlEscaped(),
                                       QStringLiteral("Nicht mehr verfügbar ") + mail->Subject.toHtmlEscaped(),
                                       QString(), kRed);
                account.RemoveMail(uidl);
                continue;
            }
            if (!client.SendDelete(s, &error)) {
                result->Ok = false;
                result->Error = QStringLiteral("Kann Nachricht nicht löschen");
                break;
            }
            inFlight.push_back({uidl, mail->Subject});
        }
        if (inFlight.empty())
            return;
        const TSent sent = inFlight.front();
        inFlight.pop_front();
        if (!client.ReadDeleted(&error)) {
            if (result->Ok) {
                result->Ok = false;
                result->Error = QStringLiteral("Kann Nachricht nicht löschen");
            }
            if (!client.Connected())
                return;
            continue; // DELEs already sent are carried out at QUIT: their answers still count
        }
        ++*pending;
        if (showProgress)
            CircularProgress(core, *pending, static_cast<int>(sorted.size()));
        core.Port().AddMiniLog(account.AccountName.toHtmlEscaped(),
                               QStringLiteral("Lösche ") + sent.Subject.toHtmlEscaped(), QString(), kRed);
        account.RemoveMail(sent.Uidl);
    }
}

} // namespace

TDeleteResult DeleteMessages(TPravonCore& core, int accountNumber, const TIntArray& numbers,
                             bool showProgress)
{
    TUiPort& port = core.Port();
    TDeleteResult result;
    TAccount* account = core.AccountByNumber(accountNumber);
    if (!account || core.FEnding)
        return result;
    core.FDeleting = true;
    TPop3Client& client = Pop3ClientOf(core);
    QString error;
    int pending = 0;

    const auto fail = [&result](const QString& text) {
        result.Ok = false;
        result.Error = text;
    };

    if (!(client.Connected() && client.AccountNumber == accountNumber)) {
        SetupPop3ForAccount(core, accountNumber, true, Pop3OptionsOf(core));
        if (!client.Connect(&error))
            fail(QStringLiteral("Fehler: ") + error + QStringLiteral(" Verbindung zu ") +
                 account->AccountName + QStringLiteral(" nicht möglich"));
    }
    QStringList& listing = core.Check.UidlBuffer;
    listing.clear();
    if (result.Ok && !client.Uidl(&listing, &error))
        fail(QStringLiteral("Kann UIDL nicht abrufen"));

    TIntArray sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Local copies need each message fetched before its DELE: only without them do DELEs go ahead.
    if (result.Ok && !core.Options.KillSecure && client.CanPipeline()) {
        DeletePipelined(core, client, *account, sorted, showProgress, &result, &pending);
        sorted.clear();
    }
    for (auto it = sorted.rbegin(); result.Ok && it != sorted.rend(); ++it) {
        if (core.FStop)
            break;
        const int k = *it;
        const TMailInformation* mail = account->Mails.Items(k - 1);
        if (!mail)
            continue;
        const QString uidl = mail->UID;
        const QString subject = mail->Subject;
        const int s = ServerNumber(listing, k, uidl);
        if (s != -1) {
            if (core.Options.KillSecure) {
                QString copyError;
                if (!KeepLocalCopy(core, client, *account, s, &copyError)) {
                    fail(copyError);
                    break;
                }
            }
            if (!client.Delete(s, &error)) {
                fail(QStringLiteral("Kann Nachricht nicht löschen"));
                break;
            }
            ++pending;
            if (showProgress)
                CircularProgress(core, pending, static_cast<int>(sorted.size()));
        } else {
            ++result.Vanished;
        }
        // The mini-log is rich text: what comes from the message or the account is escaped.
        port.AddMiniLog(account->AccountName.toHtmlEscaped(),
                        (s == -1 ? QStringLiteral("Nicht mehr verfügbar ") : QStringLiteral("Lösche ")) +
                            subject.toHtmlEscaped(),
                        QString(), kRed);
        account->RemoveMail(uidl);
    }

    // Only QUIT makes the server carry out the deletions; a broken connection keeps every message.
    if (client.Connected()) {
        client.Disconnect();
        if (client.LastReplyCode() == QStringLiteral("+OK"))
            result.Deleted = pending;
    }
    if (!result.Ok)
        LogError(core, result.Error + QStringLiteral(" (") + account->AccountName + QLatin1Char(')'));
    core.FDeleting = false;
    return result;
}

void DeletePendingMessages(TPravonCore& core, int accountNumber)
{
    if (core.FDeleting) {
        LogNote(core, kDeletionRunning);
        return;
    }
    TAccount* account = core.AccountByNumber(accountNumber);
    if (!account)
        return;
    core.FDeleting = true;
    const TIntArray numbers = core.FPendingDeletes;
    const TDeleteResult result = DeleteMessages(core, accountNumber, numbers, false);
    core.FDeleting = false;
    // The quick re-check follows once the calling check has finished (CheckAccount).
    RefreshMailList(core);
    account->Status = QString::number(result.Deleted) + QStringLiteral(" Nachricht(en) gelöscht.");
    core.Port().SetStatusText(account->Status);
}

TMailRows MailRowsFromAccounts(TPravonCore& core)
{
    TMailRows rows;
    const TOptions& options = core.Options;
    for (int a = 0; a < core.AccountCount(); ++a) {
        TAccount* account = core.AccountByNumber(a + 1);
        if (!account->Enabled)
            continue;
        for (int m = 0; m < account->Mails.Count(); ++m) {
            TMailInformation& mail = *account->Mails.Items(m);
            TMailRow row;
            row.AccountPosition = a;
            row.MailNumber = m + 1;
            row.StatusImage =
                VerdictLabel(mail, options.SpamPointLimit, options.BayesLimit, options.AIFilter).Image;
            row.Uid = mail.UID;
            rows.push_back(row);
        }
    }
    return rows;
}

TMailRows CurrentMailRows(TPravonCore& core)
{
    return core.Port().Hooks.Check.mailRows ? core.Port().Hooks.Check.mailRows() : MailRowsFromAccounts(core);
}

namespace {
// The number the row's message has in its account's Mails now; 0 when it is gone.
int CurrentNumber(const TPravonCore& core, const TMailRow& row)
{
    const TAccount* account = core.AccountByNumber(row.AccountPosition + 1);
    if (!account)
        return 0;
    const TMailInformation* mail = account->Mails.Items(row.MailNumber - 1);
    if (row.Uid.isEmpty() || (mail && mail->UID == row.Uid))
        return mail ? row.MailNumber : 0;
    for (int i = 0; i < account->Mails.Count(); ++i) {
        if (account->Mails.Items(i)->UID == row.Uid)
            return i + 1;
    }
    return 0;
}
} // namespace

void DeleteSelected(TPravonCore& core, TMailRows& rows)
{
    TUiPort& port = core.Port();
    const auto count =
        std::count_if(rows.begin(), rows.end(), [](const TMailRow& row) { return row.Checked; });
    if (count == 0) {
        port.ShowInfo(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
        return;
    }
    if (core.FDeleting) {
        port.ShowInfo(kDeletionRunning);
        return;
    }
    if (core.Options.DeleteComfirm &&
        port.AskQuestion(QStringLiteral("<b>Nachrichten vom Server löschen?</b><br><br>") +
                         QStringLiteral("Anzahl zu löschender Nachrichten: %1").arg(count) +
                         QStringLiteral("<br><br>Ausgewählte Nachrichten werden gelöscht.")) !=
            TDialogResult::Yes)
        return;

    // Account number -> its numbers; accounts in the order their first row was met, from the last row.
    std::vector<std::pair<int, TIntArray>> groups;
    int collected = 0;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!it->Checked || it->StatusImage == 10)
            continue;
        const int number = CurrentNumber(core, *it);
        if (number == 0)
            continue;
        const int accountNumber = it->AccountPosition + 1;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [accountNumber](const auto& g) { return g.first == accountNumber; });
        if (group == groups.end()) {
            groups.push_back({accountNumber, {}});
            group = groups.end() - 1;
        }
        group->second.push_back(number);
        ++collected;
    }

    core.FStop = false;
    ShowStopButton(core, true);
    CircularProgress(core, 0, collected);
    for (const auto& [accountNumber, numbers] : groups) {
        if (core.FStop)
            break;
        DeleteMessages(core, accountNumber, numbers, true);
        port.PumpMessages();
    }
    ShowStopButton(core, false);
    CircularProgress(core, 0, 0);
    core.FBusy = false;
    for (const auto& group : groups)
        CheckAccount(core, group.first, false);
    RefreshMailList(core);
}

void DeleteSelectedCommand(TPravonCore& core, TMailRows& rows)
{
    if (core.FBusy)
        return;
    core.FBusy = true;
    DeleteSelected(core, rows);
    core.FBusy = false;
    core.Classifier().RunDeferred();
}

void DeleteSpam(TPravonCore& core, TMailRows& rows)
{
    bool any = false;
    for (TMailRow& row : rows) {
        if (row.StatusImage == 16 || row.StatusImage == 17 || row.StatusImage == 18) {
            row.Checked = true;
            any = true;
        }
    }
    if (any)
        DeleteSelected(core, rows);
}

void AutoDeleteSpam(TPravonCore& core)
{
    // Holds the busy flag like "Lösche Auswahl", so no timer check uses the client during the deletion.
    if (!core.Options.AutoCleanSpam || core.FBusy)
        return;
    // The user's own choice comes back whatever happens below.
    struct TRestore
    {
        TOptions& options;
        bool killSecure = options.KillSecure;
        bool confirm = options.DeleteComfirm;
        ~TRestore()
        {
            options.KillSecure = killSecure;
            options.DeleteComfirm = confirm;
        }
    } restore{core.Options};
    core.Options.KillSecure = true;
    core.Options.DeleteComfirm = false;
    TMailRows rows = CurrentMailRows(core);
    bool any = false;
    for (TMailRow& row : rows) {
        if (row.StatusImage == 16) {
            row.Checked = true;
            any = true;
        }
    }
    if (any)
        DeleteSelectedCommand(core, rows);
}

TLocalMailStore& LocalMailStoreOf(TPravonCore& core)
{
    return LocalStoreOf(core);
}

int PurgeOldLocalCopies(TPravonCore& core)
{
    return LocalStoreOf(core).PurgeOldLocalCopies(core.Options.OldMailsDelete);
}
