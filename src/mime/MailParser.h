// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// What the quarantine list and the local mail dictionary read from a stored message copy.
struct TStoredMail
{
    QString From;      // decoded From value
    QString To;        // decoded To value
    QString Subject;   // decoded Subject value
    QString MessageID; // the Message-ID value as written, blanks trimmed
    QDateTime Date;    // local time; 30.12.1899 when missing or unreadable, invalid on a conversion error
    bool DateError = false;

    // "dd.MM.yyyy HH:mm:ss" (time left out at midnight), "ungültig" on a conversion error.
    QString DateText() const;
    // The dictionary key: the date in short form followed directly by the Message-ID.
    QString MessageKey() const;
};

// Parses a stored copy given as its lines (a final "." terminator line is ignored) or as the file's bytes.
// Returns false when the copy has no header at all; the fields then hold what could be read.
bool ParseStoredMail(const QStringList& lines, TStoredMail* mail);
bool ParseStoredMail(const QByteArray& content, TStoredMail* mail);
