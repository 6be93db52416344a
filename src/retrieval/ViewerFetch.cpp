// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/ViewerFetch.h"

#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "core/SizeText.h"
#include "core/UiPort.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/CheckSupport.h"
#include "retrieval/Pop3Client.h"

using namespace CheckSupport;

// The limit is inclusive: a size of 512000 passes without a question, while 512001 asks. Only an
// explicit No refuses; any other dialog result lets the message load.
bool ConfirmLargeMessage(TPravonCore& core, qint64 size)
{
    if (size <= kLargeMessageSize)
        return true;
    const QString text = QStringLiteral("<b>Die Nachricht ist sehr groß (") + FormatSize(size) +
                         QStringLiteral(")</b><br><br><b>Soll die Nachricht wirklich geladen werden?");
    return core.Port().AskSuppressible(text, 0, TDialogResult::Yes, core.Options.ShowMessage) !=
           TDialogResult::No;
}

bool FetchForViewer(TPravonCore& core, int accountNumber, int messageNumber, qint64 size, QByteArray* message)
{
    // An unknown account number gives a null account, and the fetch is refused like a running
    // check.
    TAccount* account = core.AccountByNumber(accountNumber);
    // A deletion session must not be cut short by the viewer's own connection.
    if (core.FChecking || core.FDeleting || !account)
        return false;
    TUiPort& port = core.Port();
    // FChecking blocks other checks and viewer fetches while this one runs. No return follows
    // before it is reset near the end, so every path clears it again.
    core.FChecking = true;
    port.ShowProgress(QString(), 0, 100);
    const QString name = account->AccountName;
    TPop3Client& client = Pop3ClientOf(core);
    bool fetched = false;

    QString error;
    // An open connection is reused only when it belongs to the same account; otherwise the client
    // is set up again for this account.
    bool connected = client.Connected() && client.AccountNumber == accountNumber;
    if (!connected) {
        SetupPop3ForAccount(core, accountNumber, true, Pop3OptionsOf(core));
        // The 5-second connect timeout is set after the account setup, so it is the value in force
        // for this connect.
        client.Settings.ConnectTimeoutMs = 5000;
        connected = client.Connect(&error);
        if (!connected) {
            const QString text = QStringLiteral("Fehler: Kann ") + name + QStringLiteral(" nicht prüfen");
            port.SetStatusText(text);
            LogError(core, text);
        }
    }
    if (connected) {
        port.SetBusyCursor(true);
        port.SetStatusText(QStringLiteral("Hole Nachricht von: ") + name + QStringLiteral(" ..."));
        // The octets as received: 8-bit bodies must reach the viewer's decoder unchanged.
        QByteArray octets;
        fetched = client.RetrieveRaw(messageNumber, &octets, &error);
        port.SetBusyCursor(false);
        if (!fetched) {
            const QString message = QStringLiteral("Die Nachricht kann nicht abgerufen werden!");
            const QString hint = name + TraySeparator() + message + TraySeparator() + NowText(core);
            SetTrayHint(core, hint);
            account->Status = QStringLiteral("Fehler: : ") + message;
            port.SetStatusText(account->Status);
            if (!core.Options.NoError)
                port.ShowBalloon(QStringLiteral("Pravon -unkritisch Fehler: "), hint, TBalloonIcon::Error, 15);
            LogError(core, QStringLiteral("Fehler: Nachricht kann nicht abgerufen werden") + name);
            // FErrorMark records which account last failed to deliver a message.
            core.FErrorMark = accountNumber;
        }
        // The connection is closed after every attempt, even a reused one, so the next fetch
        // starts with a fresh login.
        client.Disconnect();
        if (fetched) {
            port.SetStatusText(QStringLiteral("Dekodiere Nachricht von ") + name + QStringLiteral(" ..."));
            if (message)
                *message = octets;
            // The viewer gets HTML only when both conditions hold: a 600000-byte message is always
            // shown as plain text, whatever HTMLPreview says.
            if (core.Port().Hooks.Check.openViewer)
                core.Port().Hooks.Check.openViewer(octets,
                                                   size <= kLargeMessageSize && core.Options.HTMLPreview,
                                                   accountNumber, messageNumber);
        }
    }
    core.FChecking = false;
    port.ShowProgress(QString(), 0, 0);
    // Deferred classification runs only after FChecking is cleared and the progress bar is reset.
    core.Classifier().RunDeferred();
    return fetched;
}
