// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AccountFileFormat.h"

#include "core/TextCodec.h"
#include "crypto/BurnString.h"
#include "crypto/LegacyPassword.h"
#include "crypto/StringCipher.h"
#include "model/TAccount.h"
#include "storage/IniFile.h"

namespace AccountFileFormat {

namespace {

// A value that does not decrypt reads as an empty string, so a wrong key gives an empty login or
// password rather than a failure.
QString DecryptField(const QString& value, const QByteArray& masterKey)
{
    QByteArray plain;
    if (!DecryptString(value, masterKey, &plain))
        return {};
    QString text = TextCodec::DecodeFileLine(plain);
    BurnString(plain);
    return text;
}

// The text is encrypted as UTF-8, and the plain bytes are burned once the cipher text exists.
QString EncryptField(const QString& text, const QByteArray& masterKey)
{
    QByteArray plain = text.toUtf8();
    const QString value = EncryptString(plain, masterKey);
    BurnString(plain);
    return value;
}

// Any stored number outside 0..maximum falls back to 0. With maximum 2, a stored 3 or -1 both read
// as 0.
template <typename Enum>
Enum ReadEnum(const TIniFile& ini, const QString& section, const QString& key, int maximum)
{
    const int value = ini.ReadInteger(section, key, 0);
    return static_cast<Enum>(value >= 0 && value <= maximum ? value : 0);
}

} // namespace

bool HasCurrentVersion(const TIniFile& ini)
{
    return ini.SectionExists(SecuritySection()) &&
           ini.ReadInteger(SecuritySection(), QStringLiteral("Version"), 0) == kVersion;
}

// -1 means there is no Security section. -2 means the section has no Type; it matches no type, so
// LoadAccounts and ConvertAccountFile reject it.
int SecurityType(const TIniFile& ini)
{
    if (!ini.SectionExists(SecuritySection()))
        return -1;
    return ini.ReadInteger(SecuritySection(), QStringLiteral("Type"), -2);
}

// The result is false only when the section is missing; absent keys take defaults ("Unbenannt",
// port "110", interval 10, active). In the old format the login is stored in plain text and the
// password is decrypted with the legacy key. Otherwise both are decrypted with the master key.
bool ReadAccountSection(const TIniFile& ini, int n, bool oldFormat, const QByteArray& masterKey,
                        const QByteArray& legacyKey, TAccount& account)
{
    const QString section = AccountSection(n);
    if (!ini.SectionExists(section))
        return false;
    account.AccountName = ini.ReadString(section, QStringLiteral("Name"), QStringLiteral("Unbenannt"));
    account.Pop3Server = ini.ReadString(section, QStringLiteral("Server"));
    account.Pop3Port = ini.ReadString(section, QStringLiteral("Pop3Port"), QStringLiteral("110"));
    account.SSLType = ReadEnum<TSslType>(ini, section, QStringLiteral("SSLType"), 2);
    account.AuthType = ReadEnum<TAuthType>(ini, section, QStringLiteral("AuthType"), 2);
    const QString login = ini.ReadString(section, QStringLiteral("Login"));
    QString password = ini.ReadString(section, QStringLiteral("Password"));
    if (oldFormat) {
        account.Login = login;
        QByteArray plain = DecryptLegacyPassword(password, legacyKey);
        account.Password = TextCodec::DecodeFileLine(plain);
        BurnString(plain);
    } else {
        account.Login = DecryptField(login, masterKey);
        account.Password = DecryptField(password, masterKey);
    }
    account.Interval = ini.ReadInteger(section, QStringLiteral("Interval"), 10);
    account.MailProgram = ini.ReadString(section, QStringLiteral("MailProg"));
    account.Sound = ini.ReadString(section, QStringLiteral("SoundFile"));
    account.Color = ini.ReadString(section, QStringLiteral("Color"));
    account.Enabled = ini.ReadBool(section, QStringLiteral("Active"), true);
    return true;
}

// Always writes the current format: login and password are encrypted with the master key, and
// every other value is stored as plain text.
void WriteAccountSection(TIniFile& ini, int n, const TAccount& account, const QByteArray& masterKey)
{
    const QString section = AccountSection(n);
    ini.WriteString(section, QStringLiteral("Name"), account.AccountName);
    ini.WriteString(section, QStringLiteral("Server"), account.Pop3Server);
    ini.WriteString(section, QStringLiteral("Pop3Port"), account.Pop3Port);
    ini.WriteInteger(section, QStringLiteral("SSLType"), static_cast<int>(account.SSLType));
    ini.WriteInteger(section, QStringLiteral("AuthType"), static_cast<int>(account.AuthType));
    ini.WriteString(section, QStringLiteral("Login"), EncryptField(account.Login, masterKey));
    ini.WriteString(section, QStringLiteral("Password"), EncryptField(account.Password, masterKey));
    ini.WriteInteger(section, QStringLiteral("Interval"), account.Interval);
    ini.WriteString(section, QStringLiteral("MailProg"), account.MailProgram);
    ini.WriteString(section, QStringLiteral("SoundFile"), account.Sound);
    ini.WriteString(section, QStringLiteral("Color"), account.Color);
    ini.WriteBool(section, QStringLiteral("Active"), account.Enabled);
}

// The prefix is matched without regard to case, and only numeric suffixes above count are erased.
// With count 2, "Account_3" and "account_7" go, while "Account_2" and "Account_x" stay.
void RemoveStaleSections(TIniFile& ini, int count)
{
    const QString prefix = QStringLiteral("Account_");
    for (const QString& section : ini.ReadSections()) {
        if (!section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = section.mid(prefix.size()).toInt(&ok);
        if (ok && n > count)
            ini.EraseSection(section);
    }
}

QString InvalidFileText(const QString& path)
{
    return QStringLiteral(
               "Die Datei %1 ist ungültig! Bitte beenden Sie Pravon, löschen die Datei und starten "
               "anschließend Pravon wieder neu!")
        .arg(path);
}

// Same message as InvalidFileText but with an HTML line break, for the conversion dialogs.
QString InvalidSourceFileText(const QString& path)
{
    return QStringLiteral(
               "Die Datei %1 ist ungültig!<br>Bitte beenden Sie Pravon, löschen die Datei und starten "
               "anschließend Pravon wieder neu!")
        .arg(path);
}

// Puts the missing-keys notice in front of the invalid-file text, so the user also gets the advice
// to delete the file.
QString IncompleteKeysText(const QString& path)
{
    return QStringLiteral(
               "Die Account Datei enthält nicht alle erforderlichen Schlüsselinformationen!<br><br>") +
           InvalidFileText(path);
}

QString WrongPasswordThreeTimesText()
{
    return QStringLiteral(
        "Sie haben das Passwort mehrfach falsch eingegeben!<br><br>Halvenstor Pravon wird beendet.");
}

QString WrongConversionPasswordText()
{
    return QStringLiteral(
        "Sie haben das Passwort falsch eingegeben!<br><br><b>Die Umwandlung der Kontodaten kann "
        "nicht durchgeführt werden.</b>");
}

// Names the temporary path, the file the save was writing to when it failed.
QString SaveFailedText(const QString& temporaryPath)
{
    return QStringLiteral("Die Kontodaten konnten nicht nach %1 gesichert werden!").arg(temporaryPath);
}

QString OverwriteTargetText()
{
    return QStringLiteral(
        "Die Kontodatei im Zielverzeichnis existiert bereits!<br>br><b>Möchten Sie diese Datei "
        "tatsächlich überschreiben?</b");
}

QString MissingPortableKeyText()
{
    return QStringLiteral("Der Schlüssel für unverschlüsselte Kontodateien fehlt (Datei \"Pravon.keys\" beim "
                          "Programm).");
}

} // namespace AccountFileFormat
