// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/TextFile.h"

#include "core/TextCodec.h"

#include <QFile>

bool ReadTextFileLines(const QString& path, qint64 maxSize, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // error is optional: with a null pointer only the false result reports the failure.
        if (error)
            *error =
                QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString());
        return false;
    }
    // A file over maxSize is refused whole, never read in part; read(maxSize) below still takes at
    // most maxSize bytes.
    if (file.size() > maxSize) {
        if (error)
            *error = QStringLiteral("Die Datei %1 ist zu groß.").arg(path);
        return false;
    }
    *lines = TextCodec::DecodeFileLines(file.read(maxSize));
    return true;
}
