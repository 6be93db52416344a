// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextCodec.h"

#include <QFile>
#include <QString>
#include <QStringList>

// Fixtures of tests/data/mime, as raw bytes or as the lines the POP3 client would hand over.
inline QByteArray MimeFixtureBytes(const char* name)
{
    QFile file(QStringLiteral(PRAVON_TEST_DATA_DIR "/mime/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QStringList MimeFixtureLines(const char* name)
{
    return TextCodec::DecodeFileLines(MimeFixtureBytes(name));
}
