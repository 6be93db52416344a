// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/TAccount.h"

#include <QString>
#include <QStringList>

class TPop3Client;
class TPravonCore;

// The parts of the program options the POP3 client uses.
struct TPop3Options
{
    QString ConnectTimeoutText = QStringLiteral("60"); // "Timeout für Verbindung", seconds as typed
    int ReadTimeoutMs = 60000;
    QString CaFile; // extra trusted certificates
    bool Pipelining = true; // send commands ahead when the server offers it
};

// The account editor's fields as they stand, before they are saved.
struct TPop3EditorFields
{
    QString Server;
    QString PortText;
    TSslType SSLType = TSslType::None;
    TAuthType AuthType = TAuthType::UserPass;
    QString Login;
    QString Password;
};

// "Timeout für Verbindung" in milliseconds; a text that is no number counts as 30 seconds.
int Pop3ConnectTimeoutMs(const QString& secondsText);

// The program's POP3 client, created on first use.
TPop3Client& Pop3ClientOf(TPravonCore& core);

// Clears the error mark and the last reply, sets the connect timeout, disconnects first if asked (after
// wiping the old credentials), applies the account's settings with the port resolved, and remembers the
// account. False when there is no such account.
bool SetupPop3ForAccount(TPravonCore& core, int accountNumber, bool disconnectFirst,
                         const TPop3Options& options);
// The same from the account editor's fields; the client is then set up for no account.
void SetupPop3FromEditor(TPravonCore& core, const TPop3EditorFields& fields, const TPop3Options& options);

// The listing lines ("number uidl") whose UIDL is not among those of the known lines (compared without
// regard to case), in listing order.
QStringList NewUidlLines(const QStringList& listing, const QStringList& knownLines);
