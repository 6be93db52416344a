// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The string cipher of the account file: an 8-byte little-endian length, then AES-256-CBC with a zero IV
// over the zero-filled plain text, all in Base64. The AES key is the first 32 bytes of key, zero-filled.
QString EncryptString(const QByteArray& plain, const QByteArray& key);
// Empty text gives empty bytes. Fails with "Invalid buffer size for decryption" when the cipher text is
// no whole number of blocks, with "Stream read error" when the value is too short for its length or its
// length prefix promises more bytes than it holds (a damaged value never yields wrong bytes silently).
bool DecryptString(const QString& text, const QByteArray& key, QByteArray* plain, QString* error = nullptr);
