// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Key derivation of the account file. These combinations are fixed by existing files, byte for byte.
namespace KeyDerivation {
constexpr int kPasswordIterations = 50000;
constexpr int kCheckIterations = 1000;
constexpr int kKeyLength = 100;
constexpr int kSaltLength = 20;
constexpr int kCheckValueLength = 16;
} // namespace KeyDerivation

// PBKDF1 with SHA-512 over the password and the first 8 salt bytes; every 64-byte chunk of the result
// repeats the leading part of the last hash.
QByteArray DeriveKey(const QByteArray& password, const QByteArray& salt, int iterations, int length);
// MGF1 with SHA-512 whose chunks all restart at counter 0: the leading part of SHA-512(seed || 00000000).
QByteArray DeriveMask(const QByteArray& seed, int length);
// The 16-byte check value of a password key under a check salt.
QByteArray DeriveCheckValue(const QByteArray& passwordKey, const QByteArray& checkSalt);
// Check salt followed by its check value: what the file stores (encrypted) to test a password.
QByteArray MakeCheck(const QByteArray& passwordKey, const QByteArray& checkSalt);
// True when a decrypted check matches the password key; compares in constant time.
bool VerifyCheck(const QByteArray& passwordKey, const QByteArray& decryptedCheck);
