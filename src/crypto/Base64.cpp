// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Base64.h"

QString EncodeBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

bool DecodeBase64(const QString& text, QByteArray* bytes, QString* error)
{
    bytes->clear();
    if (text.size() % 4 != 0) {
        if (error)
            *error = QStringLiteral("Base64: Incorrect string format");
        return false;
    }
    // Characters are not validated further: files written elsewhere decode as leniently as before.
    *bytes = QByteArray::fromBase64(text.toLatin1());
    return true;
}
