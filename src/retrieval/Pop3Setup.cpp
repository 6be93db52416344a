// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/Pop3Setup.h"

#include "core/PravonCore.h"
#include "model/UidlKey.h"
#include "retrieval/Pop3Client.h"

#include <QSet>
#include <algorithm>

namespace {

// Both setup paths share this. The connect timeout is set before any disconnect, and the old
// credentials are wiped before the new login and password are stored.
void Apply(TPravonCore& core, const QString& server, const QString& portText, TSslType ssl, TAuthType auth,
           const QString& login, const QString& password, bool disconnectFirst, const TPop3Options& options)
{
    TPop3Client& client = Pop3ClientOf(core);
    // The error mark and the last reply of an earlier run are reset before the new settings take
    // effect.
    core.FErrorMark = 0;
    client.ClearLastReply();
    client.Settings.ConnectTimeoutMs = Pop3ConnectTimeoutMs(options.ConnectTimeoutText);
    // Only an open connection is dropped, and its credentials are wiped before the disconnect. The
    // wipe below covers the case where nothing is disconnected.
    if (disconnectFirst && client.Connected()) {
        client.ClearCredentials();
        client.Disconnect();
    }
    client.ClearCredentials();
    client.Settings.Host = server.trimmed();
    // A port text such as "Auto" becomes 995 when ssl is implicit TLS, and 110 otherwise.
    client.Settings.Port = ResolvePop3Port(portText, ssl);
    client.Settings.TlsMode = ssl;
    client.Settings.AuthType = auth;
    client.Settings.Login = login;
    client.Settings.Password = password;
    client.Settings.ReadTimeoutMs = options.ReadTimeoutMs;
    client.Settings.CaFile = options.CaFile;
    client.Settings.Pipelining = options.Pipelining;
}

} // namespace

// For example, "90" gives 90000, and "200000" is capped at 86400 and gives 86400000. "-5" and "x"
// both give 30000, and "0" gives 0.
int Pop3ConnectTimeoutMs(const QString& secondsText)
{
    bool ok = false;
    const int seconds = secondsText.trimmed().toInt(&ok);
    // Beyond a day is no sensible wait; it also keeps the product within int.
    return (ok && seconds >= 0 ? std::min(seconds, 86400) : 30) * 1000;
}

TPop3Client& Pop3ClientOf(TPravonCore& core)
{
    // The client is made with the core's port on the first call. Later calls return the same
    // instance, which the core holds.
    if (!core.FPop3)
        core.FPop3 = std::make_unique<TPop3Client>(core.Port());
    return *core.FPop3;
}

bool SetupPop3ForAccount(TPravonCore& core, int accountNumber, bool disconnectFirst,
                         const TPop3Options& options)
{
    const TAccount* account = core.AccountByNumber(accountNumber);
    if (!account)
        return false;
    Apply(core, account->Pop3Server, account->Pop3Port, account->SSLType, account->AuthType, account->Login,
          account->Password, disconnectFirst, options);
    // An unknown account number has already returned above, before any setting was touched.
    Pop3ClientOf(core).AccountNumber = accountNumber;
    return true;
}

void SetupPop3FromEditor(TPravonCore& core, const TPop3EditorFields& fields, const TPop3Options& options)
{
    Apply(core, fields.Server, fields.PortText, fields.SSLType, fields.AuthType, fields.Login,
          fields.Password, true, options);
    // Zero means the client was set up from unsaved editor fields rather than from a stored
    // account.
    Pop3ClientOf(core).AccountNumber = 0;
}

QStringList NewUidlLines(const QStringList& listing, const QStringList& knownLines)
{
    // Views into the lines, no copies: the known lines of a large mailbox are many.
    QSet<TUidlKey> known;
    // Reserving up front avoids rehashing while the known keys are inserted.
    known.reserve(knownLines.size());
    for (const QString& line : knownLines)
        known.insert(UidlKeyOf(line));
    QStringList fresh;
    for (const QString& line : listing) {
        // Duplicates among the known lines collapse in the set. A listing line is kept each time
        // it appears, as long as its key is not known.
        if (!known.contains(UidlKeyOf(line)))
            fresh.append(line);
    }
    return fresh;
}
