// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What protected data is bound to: the per-user key file, the user id and the program's file name.
struct TUserProtectionContext
{
    QString KeyFile; // 32 random bytes, mode 0600, outside the data folder
    quint32 UserId = 0;
    QString ProgramFileName; // name of the executable, without folder

    // $XDG_CONFIG_HOME/Kalvo/user.key, the real user id and the running executable's name.
    static TUserProtectionContext Current();
};

// Encrypts data with AES-256-GCM under the user's key (created on first use) and returns it in Base64;
// empty with an error text when the key cannot be created or read.
QString ProtectForUser(const QByteArray& data, const TUserProtectionContext& context,
                       QString* error = nullptr);
// Fails with an error text for another user, another program file name, another key or a damaged value;
// never returns wrong bytes.
bool UnprotectForUser(const QString& text, const TUserProtectionContext& context, QByteArray* data,
                      QString* error = nullptr);
