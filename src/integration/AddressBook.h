// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Addresses from an address book for the friend or foe list. Thunderbird's "abook.sqlite" is read
// through SQLite (read-only, from a private copy while Thunderbird holds a lock), the older "abook.mab"
// through a small Mork reader; any other file is scanned as text. The address pattern runs over every
// value; the result holds each address once (ignoring case), sorted.
namespace AddressBook {

constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
constexpr int kMaxValues = 500'000;
constexpr int kMaxValueLength = 64 * 1024;

// The address book of a Thunderbird profile: "abook.sqlite", else "abook.mab"; empty when neither exists.
QString ThunderbirdAddressBook(const QString& profileFolder);

// The addresses of a file of any of the three kinds (told apart by its first bytes).
bool ReadAddresses(const QString& fileName, QStringList* addresses, QString* error);

// The values named "PrimaryEmail", "SecondEmail" and "_vCard" of the table "properties".
bool ReadSqliteValues(const QString& fileName, QStringList* values, QString* error);
// The "PrimaryEmail" and "SecondEmail" cells of the rows a Mork file still holds (cut rows are gone).
bool ReadMorkValues(const QByteArray& content, QStringList* values, QString* error);
// Every match of the address pattern in the texts, once each ignoring case, sorted.
QStringList AddressesIn(const QList<QByteArray>& texts);

} // namespace AddressBook
