// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// Every file and folder below a folder with the content hash and modification time of each file, to
// show that a run wrote nothing.
inline QStringList FolderSnapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = info.filePath().mid(folder.size());
        if (info.isFile()) {
            QFile file(info.filePath());
            QByteArray hash;
            if (file.open(QIODevice::ReadOnly))
                hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
            entry += QLatin1Char(' ') + QString::fromLatin1(hash) + QLatin1Char(' ') +
                     info.lastModified().toString(Qt::ISODateWithMs);
        } else {
            entry += QLatin1Char('/');
        }
        entries.append(entry);
    }
    entries.sort();
    return entries;
}
