// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SettingsBackup.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "crypto/BurnString.h"
#include "crypto/LazyOpenssl.h"
#include "crypto/PasswordPrompt.h"
#include "platform/LazyZip.h"
#include "storage/AccountFileFormat.h"
#include "storage/CompleteFile.h"
#include "storage/SafeReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace SettingsBackup {

namespace {

const QString kExportQuestion = QStringLiteral(
    "Beim Export können die Kontodaten <i>(Benutzername und Kennwort)</i> entweder in unverschlüsselter "
    "Form oder in verschlüsselter Form exportiert werden.<br><br>Wenn Sie verschlüsselte "
    "Kontoinformationen zurückspielen möchten, benötigen Sie das festgelegte Kennwort!");
const QString kConversionFailed = QStringLiteral("Transformation der Kontodaten gescheitert!");
const QString kNoAccountFile = QStringLiteral("Keine Datei mit Kontoinformationen gefunden!");
const QString kNoData =
    QStringLiteral("Die Datei enthält keine Daten, die wieder hergestellt werden könnten!");
const QString kWrongPassword = QStringLiteral("<b>Das angegebene Passwort ist nicht korrekt!</b><br><br>Das "
                                              "Zurückspielen der Sicherung wird abgebrochen.");
const QString kOverwriteWarning = QStringLiteral(
    "<b>ACHTUNG</b>: Aktuelle Einstellungen , dazu gehören je nach Ihrer Auswahl Kontodaten, Regeln und "
    "Filter, Datenbank der künstlichen Intelligenz, etc., werden überschrieben. Der Import wird erst nach "
    "einem Neustart wirksam!<br><br><b>Soll der Import durchgeführt werden?</b>");
const QString kNotInBackup =
    QStringLiteral("Sie haben Daten ausgewählt, die in dieser Sicherung nicht enhalten sind!<br><br>%1<br><br>"
                   "<b>Möchten Sie dennoch fortfahren?</b>");
const QString kNotRestored = QStringLiteral("Folgende ausgewählte Daten wurden nicht wieder hergestellt!<br><br>");
const QString kRestartQuestion =
    QStringLiteral("Damit die zurückgespielten Einstellungen wirksam werden muss Halvenstor Pravon neu gestartet "
                   "werden!<br><br><b>Soll Pravon neu gestartet werden?</b>");
const QString kArchiveWriteFailed = QStringLiteral("Die Sicherung konnte nicht nach %1 geschrieben werden!<br><br>%2");

struct TZipDiscard
{
    // Discards the archive unless it was released, so every early return in WriteArchive leaves no
    // half-written file. After a successful zip_close the pointer is released instead.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using TZip = std::unique_ptr<zip_t, TZipDiscard>;

struct TBurner
{
    // Holds a reference, so the wiped array must be declared before the burner and live at least
    // as long. Every return path then wipes the secret.
    QByteArray& secret;
    ~TBurner() { BurnString(secret); }
};

QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

enum class TReadResult
{
    Ok,
    WrongPassword,
    Damaged,
};

// Reads one stream of an entry to its end; code gets the archive's error.
// crcUnchecked: a CRC error at the end is no error (the caller checked the data otherwise).
bool ReadStream(zip_t* zip, zip_uint64_t index, zip_flags_t flags, QByteArray* data, int* code,
                bool crcUnchecked = false)
{
    // data is emptied first, so on failure the caller never sees bytes left from an earlier call.
    data->clear();
    *code = ZIP_ER_OK;
    zip_file_t* file = zip_fopen_index(zip, index, flags);
    if (!file) {
        *code = zip_error_code_zip(zip_get_error(zip));
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        // The declared size may lie; the bound counts what really comes out.
        if (data->size() + n > kMaxEntrySize) {
            zip_fclose(file);
            BurnString(*data);
            *code = ZIP_ER_INCONS;
            return false;
        }
        data->append(buffer.data(), static_cast<qsizetype>(n));
    }
    if (n < 0)
        *code = zip_error_code_zip(zip_file_get_error(file));
    int closed = zip_fclose(file);
    // With crcUnchecked, a CRC error is dropped whether it came from reading or from closing.
    // Otherwise a read error wins over a close error, because closed is taken only when code is
    // still OK.
    if (crcUnchecked && closed == ZIP_ER_CRC)
        closed = ZIP_ER_OK;
    if (crcUnchecked && *code == ZIP_ER_CRC)
        *code = ZIP_ER_OK;
    if (*code == ZIP_ER_OK)
        *code = closed;
    // A failed read wipes what it already has, so partial plaintext does not stay behind.
    if (*code != ZIP_ER_OK)
        BurnString(*data);
    return *code == ZIP_ER_OK;
}

bool IsAes(const zip_stat_t& stat)
{
    // Counts as AES only when the stat actually reports an encryption method.
    return (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
           (stat.encryption_method == ZIP_EM_AES_128 || stat.encryption_method == ZIP_EM_AES_192 ||
            stat.encryption_method == ZIP_EM_AES_256);
}

// Checks a WinZip AES entry as stored (salt, check value, cipher text, authentication code) against the
// password. The archive library of this system compares the CRC of entries of the second AES kind,
// which is 0 by design (7-Zip writes them), and reports a wrong authentication code the same way; so the
// code is checked here, before the entry is read.
TReadResult CheckAesEntry(const QByteArray& stored, int method, const QByteArray& password)
{
    // For AES-256 the key is 32 bytes and the salt 16, so stored needs at least 16 + 2 + 10 = 28
    // bytes.
    const int keyLength = method == ZIP_EM_AES_128 ? 16 : (method == ZIP_EM_AES_192 ? 24 : 32);
    const int saltLength = keyLength / 2;
    constexpr int kCheckLength = 2, kCodeLength = 10;
    if (stored.size() < saltLength + kCheckLength + kCodeLength)
        return TReadResult::Damaged;
    // PBKDF2 output is laid out as encryption key, authentication key, then the 2-byte check
    // value. For AES-256 that is 66 bytes, with the check value at offsets 64 and 65.
    QByteArray keys(2 * keyLength + kCheckLength, Qt::Uninitialized);
    TBurner burner{keys};
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(stored.constData()), saltLength, 1000,
                               static_cast<int>(keys.size()), reinterpret_cast<unsigned char*>(keys.data())) != 1)
        return TReadResult::Damaged;
    // The check value depends only on salt and password, so a mismatch here means a wrong password
    // rather than damage.
    if (keys.right(kCheckLength) != stored.mid(saltLength, kCheckLength))
        return TReadResult::WrongPassword;
    const qsizetype textStart = saltLength + kCheckLength;
    const qsizetype textLength = stored.size() - textStart - kCodeLength;
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int codeLength = 0;
    // HMAC-SHA1 over the cipher text with the second key. Only the first 10 bytes are compared, in
    // constant time.
    if (!HMAC(EVP_sha1(), keys.constData() + keyLength, keyLength,
              reinterpret_cast<const unsigned char*>(stored.constData() + textStart), static_cast<size_t>(textLength),
              code, &codeLength))
        return TReadResult::Damaged;
    // The check value has already matched, so a wrong authentication code means damaged data, not
    // a wrong password.
    return CRYPTO_memcmp(code, stored.constData() + textStart + textLength, kCodeLength) == 0 ? TReadResult::Ok
                                                                                               : TReadResult::Damaged;
}

// Reads one entry to its end, so the archive checks its CRC and, with AES, its authentication code.
TReadResult ReadEntry(zip_t* zip, zip_uint64_t index, const QByteArray& password, QByteArray* data)
{
    data->clear();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, index, 0, &stat) != 0)
        return TReadResult::Damaged;
    // The declared size is checked before reading, and ReadStream bounds what actually comes out.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(kMaxEntrySize))
        return TReadResult::Damaged;
    const auto result = [](int code) {
        return code == ZIP_ER_WRONGPASSWD ? TReadResult::WrongPassword : TReadResult::Damaged;
    };
    int code = ZIP_ER_OK;
    const bool aes = IsAes(stat);
    // For AES, the raw stored bytes are read first, with the CRC ignored. They must match
    // comp_size exactly before the authentication check.
    if (aes) {
        if (!(stat.valid & ZIP_STAT_COMP_SIZE) || stat.comp_size > static_cast<zip_uint64_t>(kMaxEntrySize))
            return TReadResult::Damaged;
        QByteArray stored;
        ReadStream(zip, index, ZIP_FL_ENCRYPTED, &stored, &code, true);
        if (stored.size() != static_cast<qsizetype>(stat.comp_size))
            return TReadResult::Damaged;
        const TReadResult checked = CheckAesEntry(stored, stat.encryption_method, password);
        if (checked != TReadResult::Ok)
            return checked;
    }
    // The second AES kind stores no CRC (0, or not reported at all).
    const bool noCrc = aes && (!(stat.valid & ZIP_STAT_CRC) || stat.crc == 0);
    // The decrypted read must also match the declared size when one is reported.
    if (ReadStream(zip, index, 0, data, &code, noCrc) &&
        (!(stat.valid & ZIP_STAT_SIZE) || data->size() == static_cast<qsizetype>(stat.size)))
        return TReadResult::Ok;
    BurnString(*data);
    // A read that ended OK but with the wrong size becomes ZIP_ER_INCONS and so Damaged. Only
    // ZIP_ER_WRONGPASSWD maps to WrongPassword.
    return result(code == ZIP_ER_OK ? ZIP_ER_INCONS : code);
}

struct TExportEntry
{
    QString Name;
    QString Path;
};

bool WriteArchive(const QString& path, const std::vector<TExportEntry>& entries, const QByteArray& comment,
                  const QByteArray& password, QString* error)
{
    int code = 0;
    // ZIP_EXCL fails on an existing path. ExportSettings builds into a fresh temporary folder, so
    // the name is free there.
    TZip zip(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!zip) {
        *error = ZipErrorText(code);
        return false;
    }
    for (const TExportEntry& entry : entries) {
        // libzip reads a file source only at zip_close, so every entry's file, including the
        // converted account file, must exist until then.
        zip_source_t* source = zip_source_file(zip.get(), QFile::encodeName(entry.Path).constData(), 0, -1);
        if (!source) {
            *error = QString::fromLocal8Bit(zip_strerror(zip.get()));
            return false;
        }
        const zip_int64_t index = zip_file_add(zip.get(), entry.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // Until zip_file_add succeeds the source still belongs to the caller, so it is freed
            // here. After success the archive owns it.
            zip_source_free(source);
            *error = QString::fromLocal8Bit(zip_strerror(zip.get()));
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // Every entry is deflated at level 9, and AES-256 applies only when a password is set.
        if (zip_set_file_compression(zip.get(), i, ZIP_CM_DEFLATE, 9) != 0 ||
            (!password.isEmpty() &&
             zip_file_set_encryption(zip.get(), i, ZIP_EM_AES_256, password.constData()) != 0)) {
            *error = QString::fromLocal8Bit(zip_strerror(zip.get()));
            return false;
        }
    }
    // The comment from BuildComment is at most two bytes per choice, so the 16-bit length cast
    // cannot overflow.
    if (zip_set_archive_comment(zip.get(), comment.constData(), static_cast<zip_uint16_t>(comment.size())) != 0 ||
        zip_close(zip.get()) != 0) {
        *error = QString::fromLocal8Bit(zip_strerror(zip.get()));
        return false;
    }
    (void)zip.release(); // zip_close freed it
    return true;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

const std::array<TChoice, kChoiceCount>& Choices()
{
    // Index equals position. FileName is both the entry name in the archive and the data file's
    // name under DataDir, and MessageName is what lists of missing data show.
    static const std::array<TChoice, kChoiceCount> choices = {{
        {0, QStringLiteral("Einstellungen (Verhalten)"), QStringLiteral("Pravon.ini"), QStringLiteral("Einstellungen")},
        {1, QStringLiteral("Freunde"), QStringLiteral("Pravon.wlf"), QStringLiteral("Freunde")},
        {2, QStringLiteral("Feinde"), QStringLiteral("Pravon.blf"), QStringLiteral("Feinde")},
        {3, QStringLiteral("Virusdefinition"), QStringLiteral("Dangerous.def"), QStringLiteral("Virusdefinitionen")},
        {4, QStringLiteral("Intelligenter Inhaltsfilter (KI)"), QStringLiteral("Pravon.afi"),
         QStringLiteral("Intelligenter Inhaltsfiler")},
        {5, QStringLiteral("Regeln"), QStringLiteral("Pravon.rul"), QStringLiteral("Regeln")},
        {6, QStringLiteral("E-Mail Konten"), QStringLiteral("Pravon.acc"), QStringLiteral("Konten")},
    }};
    return choices;
}

TChoices AllChoices()
{
    TChoices choices;
    choices.fill(true);
    return choices;
}

bool AnyChoice(const TChoices& choices)
{
    for (bool on : choices) {
        if (on)
            return true;
    }
    return false;
}

QByteArray BuildComment(const TChoices& choices)
{
    QByteArray comment;
    // For example, choices 0, 2 and 6 give "0_2_6_".
    for (int i = 0; i < kChoiceCount; ++i) {
        if (choices[i])
            comment += QByteArray::number(i) + '_';
    }
    return comment;
}

TChoices ReadComment(const QByteArray& comment)
{
    TChoices choices{};
    // Each digit directly before an underscore is taken. "0_2_6_" gives 0, 2 and 6, while a digit
    // without a following underscore, or one outside the choice range, is ignored.
    for (qsizetype i = 1; i < comment.size(); ++i) {
        const char digit = comment.at(i - 1);
        if (comment.at(i) == '_' && digit >= '0' && digit < '0' + kChoiceCount)
            choices[digit - '0'] = true;
    }
    return choices;
}

QString ArchiveName(const QDateTime& time)
{
    // The file name carries twelve digits, two each for year, month, day, 24-hour hour, minute and
    // second.
    return QStringLiteral("Pravon") + time.toString(QStringLiteral("yyMMddhhmmss")) + QStringLiteral(".pvbck");
}

QString TBackupPlace::DataFile(int choice) const
{
    // Settings and accounts can live outside DataDir. Without an account file object, the accounts
    // fall back to DataDir like the rest.
    if (choice == kSettingsChoice && !SettingsFile.isEmpty())
        return SettingsFile;
    if (choice == kAccountsChoice && AccountFile)
        return AccountFile->Settings().LiveFile;
    return QDir(DataDir).filePath(Choices()[choice].FileName);
}

QString NothingToSaveText()
{
    return QStringLiteral("Sie haben keine Auswahl zu sichernder Dateien getroffen!");
}

QString NothingToRestoreText()
{
    return QStringLiteral("Sie haben keine Auswahl wiederherzustellender Dateien getroffen!");
}

QString ImportedWarningText()
{
    return QStringLiteral("<b>Sie haben Einstellungen importiert!</b><br><br>Neue Einstellungen sind erst nach "
                          "einem Neustart möglich!");
}

QString ExportDoneText(const QString& archive)
{
    return QStringLiteral("Die Sicherung wurde erfolgreich erstellt!<br><br>") + archive.toHtmlEscaped();
}

QString InvalidBackupText()
{
    return QStringLiteral(
        "Bei dieser Datei handelt es sich um keine gültige Sicherung der Daten von Halvenstor Pravon 3!");
}

bool ExportSettings(TUiPort& port, const TBackupPlace& place, const TExportRequest& request, QString* archive)
{
    if (!AnyChoice(request.Choices)) {
        port.ShowError(NothingToSaveText());
        return false;
    }
    std::vector<TExportEntry> entries;
    // Plain files are taken as they are when they exist, and missing ones are skipped without a
    // message. The account file is handled below because it has to be converted.
    for (int i = 0; i < kAccountsChoice; ++i) {
        if (request.Choices[i] && QFileInfo(place.DataFile(i)).isFile())
            entries.push_back({Choices()[i].FileName, place.DataFile(i)});
    }

    bool encrypt = false;
    // A preset Encrypt skips the question, and otherwise the cancel button aborts the export.
    if (request.Encrypt) {
        encrypt = *request.Encrypt;
    } else {
        const TUiPort::TYesNoCancel answer = port.AskYesNoCancel(
            kExportQuestion, QStringLiteral("Verschlüsselt"), QStringLiteral("Unverschlüsselt"),
            QStringLiteral("Abbruch"));
        if (answer.cancel)
            return false;
        encrypt = answer.yes;
    }
    QByteArray password;
    TBurner burner{password};
    if (encrypt && !PasswordPrompt::PromptPassword(port, PasswordPrompt::BackupPasswordHint(), &password))
        return false;
    // The archive library takes the password as a C string.
    if (password.contains('\0')) {
        port.ShowError(kConversionFailed);
        return false;
    }

    // Converted account files hold credentials: they live only in this private folder.
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        port.ShowError(kArchiveWriteFailed.arg(QDir::tempPath(), temporary.errorString()));
        return false;
    }
    if (request.Choices[kAccountsChoice]) {
        const QString live = place.AccountFile ? place.AccountFile->Settings().LiveFile : QString();
        // A missing account file is reported, but the export goes on with the other entries.
        if (live.isEmpty() || !QFileInfo(live).isFile()) {
            port.ShowError(kNoAccountFile);
        } else {
            const QString copy = temporary.filePath(QStringLiteral("acc"));
            const QString converted = temporary.filePath(QStringLiteral("Pravon.acc"));
            const int type = encrypt ? AccountFileFormat::BackupPassword : AccountFileFormat::BackupPlain;
            // The live file is only read by QFile::copy. Its copy is converted to the backup type
            // that matches encrypt, with password as the new one.
            if (QFile::copy(live, copy) &&
                place.AccountFile->ConvertAccountFile(copy, converted, {}, password, false, type))
                entries.push_back({Choices()[kAccountsChoice].FileName, converted});
            else
                port.ShowError(kConversionFailed);
            // The unconverted copy goes at once. The converted file stays until the archive is
            // closed, and the temporary folder removes it on return.
            QFile::remove(copy);
        }
    }
    // With nothing to archive the export ends here, with no message beyond any error already
    // shown.
    if (entries.empty())
        return false;

    const QString target = QDir(request.Folder).filePath(ArchiveName(request.Now));
    const QString built = temporary.filePath(QStringLiteral("archive.zip"));
    QString error;
    QByteArray bytes;
    // The archive is built in the temporary folder, read back whole and written to the target. An
    // empty read-back counts as a failure even with empty error text.
    const bool written = WriteArchive(built, entries, BuildComment(request.Choices), password, &error) &&
                         !(bytes = ReadAll(built)).isEmpty() && WriteCompleteFile(target, bytes, &error, true);
    if (!written) {
        port.ShowError(kArchiveWriteFailed.arg(target.toHtmlEscaped(), error.toHtmlEscaped()));
        return false;
    }
    if (archive)
        *archive = target;
    port.ShowInfo(ExportDoneText(QDir::toNativeSeparators(target)));
    return true;
}

TRestoreOutcome RestoreSettings(TUiPort& port, const TBackupPlace& place, const QString& archive,
                                const TChoices& choices, bool askRestart)
{
    if (!AnyChoice(choices)) {
        port.ShowError(NothingToRestoreText());
        return TRestoreOutcome::Stopped;
    }
    int code = 0;
    // ZIP_CHECKCONS makes opening fail on an archive whose directories disagree, and that is
    // reported as an invalid backup.
    TZip zip(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip) {
        port.ShowError(InvalidBackupText());
        return TRestoreOutcome::Stopped;
    }
    if (zip_get_num_entries(zip.get(), 0) <= 0) {
        port.ShowError(kNoData);
        return TRestoreOutcome::Stopped;
    }

    QByteArray password;
    TBurner burner{password};
    zip_stat_t first;
    zip_stat_init(&first);
    if (zip_stat_index(zip.get(), 0, 0, &first) != 0) {
        port.ShowError(InvalidBackupText());
        return TRestoreOutcome::Stopped;
    }
    // Whether a password is asked depends on the first entry only. That entry is read fully, so a
    // wrong password shows before the overwrite question.
    if ((first.valid & ZIP_STAT_ENCRYPTION_METHOD) && first.encryption_method != ZIP_EM_NONE) {
        if (!PasswordPrompt::PromptPassword(port, PasswordPrompt::BackupPasswordHint(), &password))
            return TRestoreOutcome::Stopped;
        if (password.contains('\0') || zip_set_default_password(zip.get(), password.constData()) != 0) {
            port.ShowError(kWrongPassword);
            return TRestoreOutcome::Stopped;
        }
        QByteArray test;
        const TReadResult result = ReadEntry(zip.get(), 0, password, &test);
        BurnString(test);
        if (result != TReadResult::Ok) {
            port.ShowError(result == TReadResult::WrongPassword ? kWrongPassword : InvalidBackupText());
            return TRestoreOutcome::Stopped;
        }
    }

    if (port.AskWarning(kOverwriteWarning) != TDialogResult::Yes)
        return TRestoreOutcome::Stopped;

    int commentLength = 0;
    const char* commentText = zip_get_archive_comment(zip.get(), &commentLength, ZIP_FL_ENC_RAW);
    // An archive without a comment is not treated as a backup of this program.
    if (!commentText || commentLength <= 0) {
        port.ShowError(InvalidBackupText());
        return TRestoreOutcome::Stopped;
    }
    const TChoices contained = ReadComment(QByteArray(commentText, commentLength));
    QStringList missing;
    for (int i = 0; i < kChoiceCount; ++i) {
        if (choices[i] && !contained[i])
            missing << Choices()[i].MessageName;
    }
    if (!missing.isEmpty() &&
        port.AskQuestion(kNotInBackup.arg(missing.join(QStringLiteral(", ")))) != TDialogResult::Yes)
        return TRestoreOutcome::Stopped;

    // Every chosen entry is read and checked before the first file is replaced: a damaged archive
    // changes nothing. Only the known names are taken, never a path.
    QStringList notRestored;
    std::vector<std::pair<int, QByteArray>> found;
    struct TFoundBurner
    {
        std::vector<std::pair<int, QByteArray>>& items;
        ~TFoundBurner()
        {
            for (auto& item : items)
                BurnString(item.second);
        }
    } foundBurner{found};
    for (int i = 0; i < kChoiceCount; ++i) {
        if (!choices[i])
            continue;
        // The accounts entry is looked for only if the comment lists it, while the other entries
        // are looked up by name regardless.
        const zip_int64_t index =
            i == kAccountsChoice && !contained[i]
                ? -1
                : zip_name_locate(zip.get(), Choices()[i].FileName.toUtf8().constData(), ZIP_FL_ENC_RAW);
        if (index < 0) {
            notRestored << Choices()[i].MessageName;
            continue;
        }
        QByteArray data;
        // One unreadable entry stops the whole restore before any file is written.
        if (ReadEntry(zip.get(), static_cast<zip_uint64_t>(index), password, &data) != TReadResult::Ok) {
            port.ShowError(InvalidBackupText());
            return TRestoreOutcome::Stopped;
        }
        found.emplace_back(i, std::move(data));
    }

    bool restored = false;
    // The program is marked as imported before the first write, so the running program does not
    // save over the restored files.
    if (!found.empty() && place.markImported)
        place.markImported();
    // Plain files go first, and each one that fails is only listed, so the others are still
    // written.
    for (auto& [choice, data] : found) {
        if (choice == kAccountsChoice)
            continue;
        QString error;
        if (WriteCompleteFile(place.DataFile(choice), data, &error))
            restored = true;
        else
            notRestored << Choices()[choice].MessageName;
    }

    for (auto& [choice, data] : found) {
        if (choice != kAccountsChoice)
            continue;
        bool ok = false;
        QTemporaryDir temporary;
        TAccountFile* file = place.AccountFile;
        QString error;
        const QString extracted = temporary.filePath(QStringLiteral("Pravon.acc"));
        // The accounts entry is extracted into a private temporary folder and converted from the
        // backup's password to RestoredAccountType. SafeReplaceFile then swaps it in only if the
        // result is not empty.
        if (file && temporary.isValid() && WriteCompleteFile(extracted, data, &error, true)) {
            const QString live = file->Settings().LiveFile;
            const QString converted = file->TemporaryFile();
            QFile::remove(converted);
            if (file->ConvertAccountFile(extracted, converted, password, {}, false, place.RestoredAccountType)) {
                const qint64 size = QFileInfo(converted).size();
                ok = SafeReplaceFile(live, converted, file->SafetyFile(), size > 0, file->Settings().Replace);
            }
            QFile::remove(converted);
        }
        if (ok)
            restored = true;
        else
            notRestored << Choices()[kAccountsChoice].MessageName;
    }

    if (!notRestored.isEmpty()) {
        port.ShowInfo(kNotRestored + notRestored.join(QStringLiteral(", ")));
        // If anything was missing, a restart is not offered: the result is Partial when something
        // was written and Stopped otherwise.
        return restored ? TRestoreOutcome::Partial : TRestoreOutcome::Stopped;
    }
    if (!restored)
        return TRestoreOutcome::Stopped;
    if (askRestart && port.AskQuestion(kRestartQuestion) == TDialogResult::Yes)
        return TRestoreOutcome::RestartWanted;
    return TRestoreOutcome::Restored;
}

TBackupPlace PlaceOf(TPravonCore& core)
{
    TBackupPlace place;
    place.DataDir = core.Dirs.DataDir;
    place.SettingsFile = core.Dirs.SettingsFile();
    place.AccountFile = core.FAccountFile.get();
    const TAccountFileMode mode =
        core.FAccountFile ? core.FAccountFile->Settings().Mode : TAccountFileMode::Normal;
    // The core's portable flags take precedence over the account file's own mode.
    if (core.FPortableEncrypted || mode == TAccountFileMode::PortablePassword)
        place.RestoredAccountType = AccountFileFormat::PortablePassword;
    else if (core.FPortableUnencrypted || mode == TAccountFileMode::PortablePlain)
        place.RestoredAccountType = AccountFileFormat::PortablePlain;
    else
        place.RestoredAccountType = AccountFileFormat::Protected;
    // The lambda keeps a raw pointer, so the place must not outlive the core.
    TPravonCore* owner = &core;
    place.markImported = [owner] {
        // The restored files stay as they came until the next start; the restored account file has
        // another master key, so saving an account now would write under the old one.
        owner->FSettingsImported = true;
        owner->FAbort = true;
        if (owner->FAccountFile)
            owner->FAccountFile->RefuseSaving(ImportedWarningText());
    };
    return place;
}

} // namespace SettingsBackup
