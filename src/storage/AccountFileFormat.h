// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class TAccount;
class TIniFile;

// Names, texts and section codecs of the account file ("Pravon.acc").
namespace AccountFileFormat {

constexpr int kVersion = 300;

enum TSecurityType
{
    Protected = 0,        // master key protected for the user (normal installation)
    PortablePlain = 1,    // portable key, nothing stored
    PortablePassword = 2, // master key under a password
    BackupPlain = 3,
    BackupPassword = 4,
};

inline QString SecuritySection()
{
    return QStringLiteral("Security");
}
inline QString BaseSection()
{
    return QStringLiteral("Base");
}
inline QString AccountSection(int n)
{
    return QStringLiteral("Account_") + QString::number(n);
}
inline QString NumAccountsKey()
{
    return QStringLiteral("NumAccounts");
}

// The security type of a file with a current "Security" section, or -1 when the section is missing
// (the previous version's format).
int SecurityType(const TIniFile& ini);
bool HasCurrentVersion(const TIniFile& ini);

// Reads section Account_n into account. Current format: Login and Password decrypted with masterKey
// (a value that cannot be decrypted reads empty). Old format: Login as it stands, Password through the
// legacy key. False when the section is missing.
bool ReadAccountSection(const TIniFile& ini, int n, bool oldFormat, const QByteArray& masterKey,
                        const QByteArray& legacyKey, TAccount& account);
// Writes section Account_n with its keys in their fixed order.
void WriteAccountSection(TIniFile& ini, int n, const TAccount& account, const QByteArray& masterKey);
// Removes Account_k sections for k > count: they would hold credentials of deleted accounts.
void RemoveStaleSections(TIniFile& ini, int count);

// The messages of the account file.
QString InvalidFileText(const QString& path);       // start-up form
QString InvalidSourceFileText(const QString& path); // conversion form
QString IncompleteKeysText(const QString& path);
QString WrongPasswordThreeTimesText();
QString WrongConversionPasswordText();
QString SaveFailedText(const QString& temporaryPath);
QString OverwriteTargetText();
QString MissingPortableKeyText();

} // namespace AccountFileFormat
