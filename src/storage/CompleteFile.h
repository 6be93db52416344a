// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Writes content as the file path, whole or not at all: a temporary file beside it is written with every
// write checked, flushed to the disk, its size compared with content, and only then renamed onto path.
// On any failure the temporary file is removed, path is left as it was, and error gets the system's
// reason (for the caller's own message).
// QSaveFile is not enough for mail that is deleted on the server afterwards: Qt 6.4 reports success for a
// file cut short by a full disk.
// exclusive: never replace an existing path (a name taken in the meantime is a failure).
// The new file is readable by its owner only.
bool WriteCompleteFile(const QString& path, const QByteArray& content, QString* error,
                       bool exclusive = false);
