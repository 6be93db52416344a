// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Reads a password of the previous version's account file: hexadecimal digits of Blowfish-ECB cipher
// text under the legacy key. Whole 8-byte blocks are decrypted, a trailing partial block stays as it is.
// An empty legacy key or text that is not hexadecimal gives an empty password.
QByteArray DecryptLegacyPassword(const QString& hex, const QByteArray& legacyKey);
// The inverse, for tests and for tools that write the old format.
QString EncryptLegacyPassword(const QByteArray& plain, const QByteArray& legacyKey);
