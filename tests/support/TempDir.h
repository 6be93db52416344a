// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for one test, removed afterwards.
class TTempDir
{
public:
    QString Path() const { return FDir.path(); }
    QString File(const QString& name) const { return FDir.filePath(name); }
    // The name may hold subfolders, which are made first; the path is returned even when the file
    // could not be opened.
    QString Write(const QString& name, const QByteArray& content) const
    {
        const QString path = File(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }
    // A missing or unreadable file gives an empty array, the same as an empty file.
    QByteArray Read(const QString& name) const
    {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool Exists(const QString& name) const { return QFile::exists(File(name)); }

private:
    // QTemporaryDir removes the folder and everything in it when the object is destroyed.
    QTemporaryDir FDir;
};
