// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/BurnString.h"

#include "crypto/LazyOpenssl.h"

void BurnString(QByteArray& secret)
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}

void BurnString(QString& secret)
{
    // size() counts QChars, so the byte count is size times sizeof(QChar).
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()) * sizeof(QChar));
    secret.clear();
}
