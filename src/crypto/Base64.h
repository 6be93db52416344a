// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Base64 as stored in the program's text files: standard alphabet, "=" padding, no line breaks.
QString EncodeBase64(const QByteArray& bytes);
// A text whose length is not a multiple of 4 fails with "Base64: Incorrect string format".
bool DecodeBase64(const QString& text, QByteArray* bytes, QString* error = nullptr);
