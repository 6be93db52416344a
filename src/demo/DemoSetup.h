// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StandardPaths.h"
#include "platform/UserProtection.h"

#include <QString>
#include <QStringList>

// The demo account as the prepared data folder holds it.
namespace DemoAccount {
inline QString Name()
{
    return QStringLiteral("Demo-Postfach");
}
inline QString Server()
{
    return QStringLiteral("127.0.0.1");
}
inline QString Login()
{
    return QStringLiteral("demo");
}
// The friend and the family of the demo user; the prepared friend list holds them.
inline QStringList FriendAddresses()
{
    return {QStringLiteral("anna.becker@example.org"), QStringLiteral("gisela.hartmann@example.net"),
            QStringLiteral("felix.hartmann@example.org")};
}
} // namespace DemoAccount

// Fills an empty data folder for the demo mailbox on 127.0.0.1:port: "Pravon.acc" with the one active
// account "Demo-Postfach" (login "demo", this password, no TLS, USER/PASS), written user-protected like a
// normal installation writes it, so no master password is asked; the friend list "Pravon.wlf" with the
// friends' addresses; and the settings file (programName + ".ini", the running program's name by default)
// with the online check and the DNS blocklists off (protection level 3), since the demo needs no internet,
// and the check at program start on. "FirstStart" is left unset: the first start installs the shipped rules,
// signatures and zones, and with an account present it asks nothing. False with a German error text.
bool PrepareDemoDataDirectory(const QString& dataDir, quint16 port, const QString& password, QString* error,
                              const QString& programName = StandardPaths::ProgramName(),
                              const TUserProtectionContext& protection = TUserProtectionContext::Current());
