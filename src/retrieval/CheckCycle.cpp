// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/CheckCycle.h"

#include "classify/Classifier.h"
#include "core/DateText.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "retrieval/CheckSupport.h"
#include "retrieval/Deletion.h"
#include "retrieval/Pop3Client.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

using namespace CheckSupport;

namespace {

// Shared by the check status text and the error text for a check already running.
const QString kCheckAccount = QStringLiteral("Prüfe Konto");

// Parses a LIST line "number size": "3 1520" gives Number 3, Size 1520; words after the size are
// ignored, and a line without a blank gives the default entry.
TListedSize ListedSizeOf(QByteArrayView line)
{
    TListedSize entry;
    line = line.trimmed();
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        return entry;
    QByteArrayView size = line.sliced(blank + 1).trimmed();
    const qsizetype end = size.indexOf(' ');
    entry.Number = line.first(blank).toInt();
    entry.Size = (end < 0 ? size : size.first(end)).toLongLong();
    return entry;
}

// The size LIST gave for a message number: the entry at number - 1, or the entry carrying that number
// when the listing is not in order.
qint64 ListedSize(const QList<TListedSize>& sizes, int number)
{
    // Fast path for a listing in order; otherwise a linear search, and 0 when the number was not
    // listed.
    if (number >= 1 && number <= sizes.size() && sizes.at(number - 1).Number == number)
        return sizes.at(number - 1).Size;
    for (const TListedSize& entry : sizes) {
        if (entry.Number == number)
            return entry.Size;
    }
    return 0;
}

// Steps 7 to 16 of a check: connect, list, capture, completion. Returns the check's result; sets
// *deleted when classification marked messages that were then deleted.
int CaptureAccount(TPravonCore& core, int n, TAccount& account, bool full, bool* deleted)
{
    TUiPort& port = core.Port();
    TPop3Client& client = Pop3ClientOf(core);
    const QString name = account.AccountName;
    QString error;

    // An open connection is reused only when it belongs to this same account n.
    if (!(client.Connected() && client.AccountNumber == n)) {
        SetupPop3ForAccount(core, n, true, Pop3OptionsOf(core));
        if (!client.Connect(&error)) {
            const QString text = QStringLiteral("Fehler: ") + error + QStringLiteral(" Verbindung zu ") +
                                 name + QStringLiteral(" nicht möglich");
            port.SetStatusText(text);
            LogError(core, text);
            return 0;
        }
    }

    account.Size = 0;
    int count = 0;
    qint64 octets = 0;
    if (!client.Stat(&count, &octets, &error)) {
        const QString text = QStringLiteral("Fehler: Kann Statistik nicht abrufen :") + name;
        port.SetStatusText(text);
        LogError(core, text);
        client.Disconnect();
        return 0;
    }
    account.MailCount = count;
    // The octet count is capped at the largest int.
    account.Size = static_cast<int>(std::min<qint64>(octets, std::numeric_limits<int>::max()));

    QList<TListedSize>& sizes = account.MessageNumbersWithSize;
    sizes.clear();
    // Each LIST reply line becomes one entry, in the order the server sent them.
    if (!client.List([&sizes](QByteArrayView line) { sizes.append(ListedSizeOf(line)); }, &error)) {
        port.SetStatusText(QStringLiteral("Fehler: LIST  Kommando :") + name);
        LogError(core, QStringLiteral("Fehler: LIST Kommando :") + name);
        client.Disconnect();
        return 0;
    }

    QStringList& listing = core.Check.UidlBuffer;
    listing.clear();
    if (!client.Uidl(&listing, &error)) {
        const QString text = QStringLiteral("Fehler:") + QStringLiteral("UID Kommando fehlgeschlagen") + name;
        port.SetStatusText(text);
        LogError(core, text);
        client.Disconnect();
        return 0;
    }

    // Renumbering and dropping vanished mails come before NewUidlLines, so new lines are judged
    // against what is still on the server.
    account.RenumberMails(listing);
    account.DropVanishedMails(&listing);
    const QStringList fresh = NewUidlLines(listing, account.UIDLs);
    // The new lines are shared with fresh; the rest of a large listing need not stay until the next check.
    listing.clear();

    // No new messages: every held mail loses its New mark, so no new-mail sound follows.
    if (fresh.isEmpty()) {
        CircularProgress(core, 0, 0);
        if (full) {
            account.Status = QStringLiteral("Schnellprüfung: ") + NowText(core);
            port.SetStatusText(account.Status);
        }
        for (int i = 0; i < account.Mails.Count(); ++i)
            account.Mails.Items(i)->New = false;
        return 0;
    }

    const int total = static_cast<int>(fresh.size());
    CircularProgress(core, 0, total);
    // The captured lines are added to UIDLs after the loop; a working copy of all known lines would cost a
    // list slot per message of a large mailbox.
    QStringList added;
    int result = 0;
    QString failure;
    // With PIPELINING the next commands are on their way while a message is classified.
    const bool pipelined = client.CanPipeline();
    int sent = 0;
    // With window W, while message q is read the commands for messages q to q + W - 1 are already
    // sent; sent counts commands sent, and a send failure leaves it unchanged.
    const auto sendAhead = [&](int q) {
        while (sent < total && sent - q < TPop3Client::kPipelineWindow) {
            const QString& next = fresh.at(sent);
            const int number = next.left(next.indexOf(QLatin1Char(' '))).toInt();
            const bool whole = core.Options.CapturesWholeMessage(ListedSize(account.MessageNumbersWithSize, number));
            // Each message is asked for whole or as its first 100 lines, depending on its listed
            // size.
            if (!client.SendCapture(number, whole, 100, &error))
                return;
            ++sent;
        }
    };
    for (int q = 0; q < total; ++q) {
        CircularProgress(core, q + 1, total);
        port.SetStatusText(QStringLiteral("[") + name + QStringLiteral("] Empfange Email Nr. ") +
                           QString::number(q + 1) + QStringLiteral(" von ") + QString::number(total));
        // The stop flag is tested once per message, set by PressStop while PumpMessages runs
        // below.
        if (core.FStop) {
            account.Status = QStringLiteral("Abbruch durch Nutzer.");
            account.MailCount = account.Mails.Count();
            core.FErrorMark = n;
            result = -1;
            break;
        }
        const QString& line = fresh.at(q);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const int number = line.left(blank).toInt();
        const QString uidl = line.mid(blank + 1);
        // Recorded as seen before the fetch, whether or not it succeeds.
        core.FSeenIndex.insert(uidl, 0);

        const qint64 size = ListedSize(account.MessageNumbersWithSize, number);
        const bool whole = core.Options.CapturesWholeMessage(size);
        QStringList& lines = core.Check.CapturedLines;
        bool fetched = false;
        if (pipelined) {
            sendAhead(q);
            if (sent <= q) {
                // Not even this message's command went out: the connection is gone.
                client.Abort();
                failure = error;
                break;
            }
            // Replies arrive in the order the commands went out, which follows fresh, so the
            // oldest reply is for message q.
            fetched = client.ReadCaptured(&lines, &error);
        } else {
            fetched = whole ? client.Retrieve(number, &lines, &error) : client.Top(number, 100, &lines, &error);
        }
        if (!fetched) {
            LogError(core, QStringLiteral("Fehler: Nachricht kann nicht abgerufen werden ") + name);
            // With the connection still up only this message is skipped; with it gone the loop
            // ends.
            if (!client.Connected()) {
                failure = error;
                break;
            }
            // Not recorded as known: the next check fetches it again.
            continue;
        }

        TMailInformation captured(lines, uidl, true);
        captured.Size = QString::number(size);
        captured.MailNumber = number;
        const int index = account.Mails.Add(captured);
        // The line kept is the original "number uidl" line from fresh.
        added.append(line);
        // The link text is "account,position", both from 1: account 2 and index 4 give "2,5".
        port.AddMiniLog(name.toHtmlEscaped(), captured.Subject.toHtmlEscaped(), QStringLiteral("%1,%2").arg(n).arg(index + 1),
                        kBlue);

        TMailInformation* mail = account.Mails.Items(index);
        mail->New = true;
        port.SetStatusText(QStringLiteral("Wende Regeln an auf ") + mail->Subject + QStringLiteral(" ..."));
        // The classifier takes the account index from 0, hence n - 1.
        core.Classifier().ClassifyMail(n - 1, index, Stage::All, true);
        port.SetStatusText(QString());

        // For the 5th message of 20 this gives 5 * 100 / 20 + 1 = 26, at most 100; the max with 1
        // avoids dividing by zero.
        const int progress =
            std::min(100, static_cast<int>((q + 1) * 100.0 / std::max(account.MailCount, 1)) + 1);
        port.ShowProgress(QString(), progress, 100);
        result = 1;
        // Lets the event loop run, which is how the stop button can set FStop during a check.
        port.PumpMessages();
    }
    // After STOP the replies still on their way are read and dropped; their messages stay unknown.
    if (client.Outstanding() > 0) {
        QString dropped;
        client.DropOutstanding(&dropped);
    }
    // What was captured is in Mails: record it as known also after an error, or it would come twice.
    account.UIDLs.append(added);
    account.MailCount = account.Mails.Count();

    // failure is set only where the loop broke on a lost connection.
    const bool captureFailed = !failure.isEmpty();
    if (captureFailed) {
        port.SetBusyCursor(false);
        const QString hint = name + TraySeparator() + failure + TraySeparator() + NowText(core);
        SetTrayHint(core, hint);
        account.Status = QStringLiteral("Fehler: : ") + failure;
        if (!core.Options.NoError)
            port.ShowBalloon(QStringLiteral("Pravon: Unkritisch- Fehler: "), hint, TBalloonIcon::Error, 15);
        LogError(core, QStringLiteral("Pravon: Unkritisch- Fehler:  ") + failure);
        core.FErrorMark = n;
        result = -1;
    }

    // Completion.
    if (!core.FStop && !captureFailed) {
        if (full)
            account.Status = QStringLiteral("Geprüft: ") + NowText(core);
        core.FErrorMark = 0;
    }
    // Messages that classification marked for deletion are deleted before this check returns.
    if (!core.FPendingDeletes.empty()) {
        DeletePendingMessages(core, n);
        *deleted = true;
    }
    if (!core.FImportantMailsHtml.isEmpty()) {
        TMailEvent event;
        event.EventKind = TMailEvent::ShowPopup;
        event.PopupTitle = QStringLiteral("Wichtig");
        event.PopupBody = core.FImportantMailsHtml;
        event.PopupDetail = core.FImportantMailsHtml;
        core.EnqueueEvent(event);
    }
    // The sound is queued only when at least one held mail is still marked New.
    if (account.MailCount > 0) {
        bool anyNew = false;
        for (int i = 0; i < account.Mails.Count() && !anyNew; ++i)
            anyNew = account.Mails.Items(i)->New;
        if (anyNew)
            QueueNewMailSound(core, account);
    }
    // A failed or stopped check keeps -1; otherwise the result is the number of mails held.
    if (result >= 0)
        result = account.MailCount;
    return result;
}

} // namespace

TPop3Options Pop3OptionsOf(const TPravonCore& core)
{
    // A copy of the stored POP3 options, with the timeout text taken from the general options.
    TPop3Options options = core.Check.Pop3;
    options.ConnectTimeoutText = core.Options.TimeOut;
    return options;
}

bool IsOnline(TPravonCore& core)
{
    // A hook from the user interface, when set, replaces the built-in online check.
    if (core.Port().Hooks.Check.isOnline)
        return core.Port().Hooks.Check.isOnline();
    TOnlineCheckSettings settings;
    settings.Standard = core.Options.OnlineCheckStandard;
    settings.TimeoutMs = Pop3ConnectTimeoutMs(core.Options.TimeOut);
    return core.Check.OnlineCheck.IsOnline(settings, [&core] { core.Port().PumpMessages(); });
}

int CheckAccount(TPravonCore& core, int accountNumber, bool full)
{
    TUiPort& port = core.Port();
    // A check already running or a program ending makes this return 0 without changing any state.
    if (core.FBusy || core.FEnding)
        return 0;
    core.FBusy = true;
    port.SetBusyCursor(true);
    // Used on every return after FBusy is set, so the flag and busy cursor are always reset.
    const auto finish = [&core, &port] {
        core.FBusy = false;
        if (core.Port().Hooks.Check.showCheckTime)
            core.Port().Hooks.Check.showCheckTime(DateText::FormatTime(core.Now().time()));
        port.SetBusyCursor(false);
    };

    TAccount* account = core.AccountByNumber(accountNumber);
    if (!account) {
        finish();
        return 0;
    }
    if (core.Options.CheckOnline && !IsOnline(core)) {
        account->Status = QStringLiteral("Nicht Online");
        port.SetStatusText(account->Status);
        finish();
        return 0;
    }
    // Rule sounds are muted on quick checks.
    core.FRuleSoundsMuted = !full;
    core.FImportantMailsHtml.clear();
    core.FPendingDeletes.clear();
    // A full check while FChecking is still set is refused and the account marked as in error.
    if (core.FChecking && full) {
        account->Status = QStringLiteral("Fehler: : ") + kCheckAccount;
        core.FErrorMark = accountNumber;
        finish();
        return 0;
    }

    core.FChecking = true;
    core.FStop = false;
    port.ShowProgress(QString(), 0, 100);
    CircularProgress(core, 0, 100);
    ShowStopButton(core, true);
    port.PumpMessages();
    port.SetStatusText(kCheckAccount + QStringLiteral(": ") + account->AccountName + QStringLiteral(" ..."));
    account->LastChecked = core.Now();

    bool deleted = false;
    const int result = CaptureAccount(core, accountNumber, *account, full, &deleted);

    TPop3Client& client = Pop3ClientOf(core);
    // Each check ends with the connection closed, so the next one connects again.
    if (client.Connected())
        client.Disconnect();
    core.FLastCheckText = NowText(core);
    port.ShowProgress(QString(), 0, 0);
    CircularProgress(core, 0, 0);
    ShowStopButton(core, false);
    core.FChecking = false;
    finish();

    // After deletions the numbers on the server have moved: a quick re-check brings the list in step.
    // It runs here, once this check has let go of its flags, so that it really runs.
    if (deleted)
        CheckAccount(core, accountNumber, false);
    // Re-classifications asked for during the check run now, once, over the finished lists.
    core.Classifier().RunDeferred();
    return result;
}

void QueueNewMailSound(TPravonCore& core, const TAccount& account)
{
    // The account's sound wins over the program-wide one.
    const QString file = account.Sound.isEmpty() ? core.Options.Sound : account.Sound;
    if (!core.Options.NoSounds && !file.isEmpty() && QFileInfo::exists(file)) {
        TMailEvent event;
        event.EventKind = TMailEvent::PlaySound;
        event.EventText = file;
        core.EnqueueEvent(event);
    }
    // Set even when no sound was queued, so later rule sounds in this check stay silent.
    core.FRuleSoundsMuted = true;
}

namespace {
// Runs once after a round of checks: list refreshed, hook told, spam removed, then all mails
// marked seen.
void AfterCheck(TPravonCore& core)
{
    RefreshMailList(core);
    if (const auto& finished = core.Port().Hooks.Check.checkFinished)
        finished();
    AutoDeleteSpam(core);
    core.MarkAllSeen();
}
} // namespace

bool CheckAllAccounts(TPravonCore& core)
{
    TUiPort& port = core.Port();
    if (core.FChecking) {
        if (!core.Options.NoError)
            port.ShowBalloon(QStringLiteral("Pravon "), QStringLiteral("Fehler: : ") + kCheckAccount,
                             TBalloonIcon::Error, 10);
        return false;
    }
    if (core.Options.CheckOnline && !IsOnline(core))
        return false;
    if (core.Port().Hooks.Check.clearMailList)
        core.Port().Hooks.Check.clearMailList();
    // Account numbers run from 1; every tab is updated back to idle, also for disabled accounts.
    for (int n = 1; n <= core.AccountCount(); ++n) {
        if (core.AccountByNumber(n)->Enabled) {
            port.UpdateAccountTab(n, true);
            CheckAccount(core, n, true);
        }
        port.UpdateAccountTab(n, false);
    }
    AfterCheck(core);
    return true;
}

bool CheckOneAccount(TPravonCore& core, int accountPosition)
{
    TUiPort& port = core.Port();
    if (core.FChecking) {
        if (!core.Options.NoError)
            port.ShowBalloon(QStringLiteral("Pravon"), QStringLiteral("Fehler: ") + kCheckAccount,
                             TBalloonIcon::Error, 10);
        return false;
    }
    if (core.Options.CheckOnline && !IsOnline(core)) {
        port.AddMiniLog(QStringLiteral("Fehler"),
                        QStringLiteral("Pravon hat keinen Zugriff auf das Internet - Status offline"),
                        QString(), kRed);
        return false;
    }
    // Positions count from 0, account numbers from 1.
    const int n = accountPosition + 1;
    const TAccount* account = core.AccountByNumber(n);
    if (!account)
        return false;
    if (account->Enabled) {
        port.UpdateAccountTab(n, true);
        CheckAccount(core, n, true);
    }
    port.UpdateAccountTab(n, false);
    AfterCheck(core);
    return true;
}

void ResetAccount(TPravonCore& core, int accountNumber)
{
    TAccount* account = core.AccountByNumber(accountNumber);
    // Refused while any check or reset holds FBusy.
    if (core.FBusy || !account)
        return;
    core.FBusy = true;
    account->DropVanishedMails(nullptr);
    account->MessageNumbersWithSize.clear();
    account->UIDLs.clear();
    RefreshMailList(core);
    core.FBusy = false;
    core.Classifier().RunDeferred();
}

void PressStop(TPravonCore& core)
{
    // With captures sent ahead the check ends after the message being read and drops the rest of the
    // replies; otherwise the waiting command is cut at once, and a deletion cut before QUIT deletes nothing.
    if (core.FPop3 && core.FPop3->Connected() && (core.FPop3->Outstanding() == 0 || core.FDeleting))
        core.FPop3->Abort();
    // Set after the abort so the loop in CaptureAccount stops at its next test.
    core.FStop = true;
    core.FChecking = false;
    core.FDeleting = false;
}

std::vector<TAccountMenuItem> AccountMenuItems(const TPravonCore& core, bool trayMenu)
{
    std::vector<TAccountMenuItem> items;
    // The "all" entry appears only with more than one account.
    if (core.AccountCount() > 1) {
        items.push_back({TAccountMenuItem::CheckAll, QStringLiteral("ALLE"), -1, {}});
        items.push_back({TAccountMenuItem::Separator, QString(), -1, {}});
    }
    std::vector<TAccountMenuItem> resets;
    for (int i = 0; i < core.AccountCount(); ++i) {
        const TAccount* account = core.AccountByNumber(i + 1);
        if (!account->Enabled)
            continue;
        items.push_back({TAccountMenuItem::CheckAccount, account->AccountName, i, {}});
        resets.push_back({TAccountMenuItem::ResetAccount, account->AccountName, i, {}});
    }
    // The reset submenu appears only outside the tray and only when items holds more than two
    // entries: two enabled accounts give 4, one account alone gives 1 and no submenu.
    if (!trayMenu && items.size() > 2) {
        items.push_back({TAccountMenuItem::Separator, QString(), -1, {}});
        items.push_back({TAccountMenuItem::Submenu, QStringLiteral("Zurücksetzen"), -1, resets});
    }
    return items;
}

void ActivateAccountMenuItem(TPravonCore& core, const TAccountMenuItem& item)
{
    switch (item.Kind) {
    case TAccountMenuItem::CheckAll:
        CheckAllAccounts(core);
        break;
    case TAccountMenuItem::CheckAccount:
        CheckOneAccount(core, item.AccountPosition);
        break;
    case TAccountMenuItem::ResetAccount:
        // The menu stores positions from 0, ResetAccount takes numbers from 1.
        ResetAccount(core, item.AccountPosition + 1);
        break;
    case TAccountMenuItem::Separator:
    case TAccountMenuItem::Submenu:
        break;
    }
}
