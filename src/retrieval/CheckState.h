// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "retrieval/OnlineCheck.h"
#include "retrieval/Pop3Setup.h"
#include "storage/LocalMailStore.h"

#include "core/Clock.h"

#include <QStringList>
#include <QTimer>

// State of the check cycle, deletion and timers that lives as long as the core.
struct TCheckState
{
    explicit TCheckState(const TClock& clock) : LocalStore(clock) {}

    // Read timeout and extra trusted certificates of the POP3 client; the connect timeout comes from the
    // options ("Timeout für Verbindung") at each connection.
    TPop3Options Pop3;
    TOnlineCheck OnlineCheck;
    // The global check timer ("Alle Postfächer in gleichem Zeitabstand prüfen").
    QTimer GlobalTimer;
    // The last UIDL listing and the lines of the last TOP or RETR.
    QStringList UidlBuffer;
    QStringList CapturedLines;
    // The local copies ("MailDB") and their dictionary; folders are taken from the core at each use.
    TLocalMailStore LocalStore;
};
