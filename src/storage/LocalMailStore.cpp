// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/LocalMailStore.h"

#include "core/DateText.h"
#include "core/TextCodec.h"
#include "core/UiPort.h"
#include "mime/MailParser.h"
#include "platform/Directories.h"
#include "storage/CompleteFile.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
// Colour value handed to AddMiniLog for the line that reports a copy that could not be loaded.
constexpr uint32_t kRed = 0x0000FF;

// Removes every "<" and ">" wherever it stands, not only an enclosing pair, so "Name <x>" becomes
// "Name x".
QString WithoutAngles(QString text)
{
    text.remove(QLatin1Char('<'));
    text.remove(QLatin1Char('>'));
    return text;
}

// Fails when the file cannot be opened or its size is over kMaxCopySize. The read asks for one
// octet more than the limit and the size is checked again, which catches a file that grew between
// the size check and the read; content is then filled but the result is false.
bool ReadBounded(const QString& path, QByteArray* content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > TLocalMailStore::kMaxCopySize)
        return false;
    *content = file.read(TLocalMailStore::kMaxCopySize + 1);
    return content->size() <= TLocalMailStore::kMaxCopySize;
}

// Turns the zero-based index of a file into a percent starting at 1. The product is taken in 64
// bits so a large index cannot overflow, and max(count, 1) keeps a count of zero from dividing by
// zero. For 4 files the calls get 1, 26, 51 and 76.
int Percent(int index, int count)
{
    return std::min(100, static_cast<int>(static_cast<qint64>(index) * 100 / std::max(count, 1)) + 1);
}
} // namespace

TLocalMailStore::TLocalMailStore(const TClock& clock) : FClock(clock) {}
TLocalMailStore::~TLocalMailStore() = default;

void TLocalMailStore::SetFolders(const QString& copyDir, const QString& dictionaryFile)
{
    // With nothing changed, an open dictionary stays open.
    if (copyDir == FCopyDir && dictionaryFile == FDictionaryFile)
        return;
    // Closing before the names change writes pending entries to the old dictionary file.
    UnPrepareLocalMailDictionary();
    FCopyDir = copyDir;
    // The trailing slash lets FCopyDir + name form a path; an empty folder stays empty, which
    // makes CopyFiles return nothing.
    if (!FCopyDir.isEmpty() && !FCopyDir.endsWith(QLatin1Char('/')))
        FCopyDir += QLatin1Char('/');
    FDictionaryFile = dictionaryFile;
}

QString TLocalMailStore::CopyFileName(const QDateTime& when)
{
    // Fixed-width digits, so within one century sorting names by text sorts them by time;
    // LocalCopyDate reads the first six digits back for the purge.
    return when.toString(QStringLiteral("yyMMddHHmmsszzz")) + QStringLiteral(".eml");
}

bool TLocalMailStore::SaveCopy(const QList<QByteArray>& lines, QString* fileName, QString* error)
{
    QByteArray content;
    // Every line gets CR LF, the last one too; an empty list gives an empty file that is still
    // saved.
    for (const QByteArray& line : lines) {
        content += line;
        content += "\r\n";
    }
    return SaveCopy(content, fileName, error);
}

bool TLocalMailStore::SaveCopy(const QByteArray& content, QString* fileName, QString* error)
{
    // No file name is tried when the copy folder cannot be provided.
    if (!MakePrivateFolder(FCopyDir, true)) {
        if (error)
            *error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(FCopyDir);
        return false;
    }
    // Two copies in the same millisecond must not share a file: the first one's message is already gone
    // from the server. The copy is written whole and flushed before the caller sends the deletion.
    QDateTime when = Now();
    for (;;) {
        const QString name = CopyFileName(when);
        // The time moves on before the checks, so a taken name and a lost race both lead to the
        // next millisecond: a taken ...042.eml is followed by a try of ...043.eml.
        when = when.addMSecs(1);
        if (QFileInfo::exists(FCopyDir + name))
            continue;
        QString failure;
        if (WriteCompleteFile(FCopyDir + name, content, &failure, true)) {
            if (fileName)
                *fileName = name;
            return true;
        }
        // A failed write whose name now exists counts as the name lost to another writer and is
        // retried; any other failure ends with the error text.
        if (QFileInfo::exists(FCopyDir + name))
            continue; // taken in the meantime
        if (error)
            *error = QStringLiteral("Die lokale Kopie %1 kann nicht gespeichert werden: %2")
                         .arg(FCopyDir + name, failure);
        return false;
    }
}

bool TLocalMailStore::PrepareLocalMailDictionary()
{
    // Closing first saves changes of an open dictionary, so each call reloads the file from the
    // disk.
    UnPrepareLocalMailDictionary();
    auto dictionary = std::make_unique<TIniFile>(FDictionaryFile);
    // On an empty file name or a failed load FDictionary stays null, and FindKey and
    // SaveDictionary then do nothing.
    if (FDictionaryFile.isEmpty() || !dictionary->Load())
        return false;
    FDictionary = std::move(dictionary);
    return true;
}

bool TLocalMailStore::UnPrepareLocalMailDictionary()
{
    if (!FDictionary)
        return true;
    // Saves only when something changed; false only when that save fails, and the dictionary is
    // closed either way.
    const bool ok = !FDictionary->IsModified() || FDictionary->Save();
    FDictionary.reset();
    return ok;
}

bool TLocalMailStore::SaveDictionary()
{
    return FDictionary && FDictionary->Save();
}

bool TLocalMailStore::AddToLocalMailDictionary(const QString& fileName, const QString& key)
{
    if (!PrepareLocalMailDictionary())
        return false;
    // Both directions go into the one section of today's date, so a file name finds its key, a key
    // finds its file name, and a removal finds the partner in the same section. The dictionary
    // stays open afterwards.
    const QString section = DateText::FormatDate(Now().date());
    FDictionary->WriteString(section, fileName, key);
    FDictionary->WriteString(section, key, fileName);
    return SaveDictionary();
}

QString TLocalMailStore::FindKey(const QString& key, QString* section) const
{
    if (!FDictionary || key.isEmpty())
        return {};
    // Sections are searched in the order ReadSections gives them; the first one holding the key
    // wins, and its value is the partner entry.
    for (const QString& name : FDictionary->ReadSections()) {
        if (FDictionary->ValueExists(name, key)) {
            if (section)
                *section = name;
            return FDictionary->ReadString(name, key);
        }
    }
    return {};
}

bool TLocalMailStore::RemoveFromLocalMailDictionary(const QString& filePath, const QString& key)
{
    if (!PrepareLocalMailDictionary())
        return false;
    // Lookup by bare file name: "C:/Mail/abc.eml" is searched as "abc.eml".
    const QString wanted = filePath.isEmpty() ? key : QFileInfo(filePath).fileName();
    QString section;
    const QString partner = FindKey(wanted, &section);
    // An empty section means nothing was found, also when no dictionary could be opened.
    if (section.isEmpty())
        return false;
    FDictionary->DeleteKey(section, wanted);
    // The partner sits in the same section because AddToLocalMailDictionary writes both entries
    // there.
    if (!partner.isEmpty())
        FDictionary->DeleteKey(section, partner);
    if (FDictionary->ReadSection(section).isEmpty())
        FDictionary->EraseSection(section);
    SaveDictionary();
    return true;
}

QString TLocalMailStore::GetLocalFileNameLocalMailDictionary(const QString& key)
{
    // A failed open leaves FDictionary null, so FindKey returns an empty string; the close
    // afterwards also closes a dictionary that earlier calls left open.
    PrepareLocalMailDictionary();
    const QString value = FindKey(key, nullptr);
    UnPrepareLocalMailDictionary();
    return value;
}

QString TLocalMailStore::GetMessageIDLocalMailDictionary(const QString& key)
{
    // One lookup serves both directions because each pair is stored both ways.
    return GetLocalFileNameLocalMailDictionary(key);
}

QStringList TLocalMailStore::CopyFiles() const
{
    if (FCopyDir.isEmpty())
        return {};
    const QDir dir(FCopyDir);
    QStringList paths;
    // Only files directly in the folder, hidden ones included; sorting by name puts the
    // time-stamped copies in time order.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        paths.append(FCopyDir + name);
    return paths;
}

std::vector<TLocalCopyRow> TLocalMailStore::ReadLocalCopies(TUiPort* port,
                                                            const std::function<void(int)>& progress)
{
    const QStringList paths = CopyFiles();
    std::vector<TLocalCopyRow> rows;
    rows.reserve(static_cast<size_t>(paths.size()));
    for (int i = 0; i < paths.size(); ++i) {
        // Progress comes before each file, so the last call reaches 100 only with at least 100
        // files: with 3 files it is 67.
        if (progress)
            progress(Percent(i, static_cast<int>(paths.size())));
        const QString& path = paths.at(i);
        TLocalCopyRow row;
        row.Path = path;
        // Integer division plus one: an empty file shows 1, a file of 1024 octets 2.
        row.SizeKb = QFileInfo(path).size() / 1024 + 1;
        QByteArray content;
        TStoredMail mail;
        const bool read = ReadBounded(path, &content);
        // A failed read or parse still yields a row, filled from mail as ParseStoredMail left it,
        // plus a mini-log line with the path HTML-escaped.
        if (!read || !ParseStoredMail(content, &mail)) {
            if (port)
                port->AddMiniLog(QString(), QStringLiteral("Fehler beim Laden der Maildatei ") + path.toHtmlEscaped(),
                                 QString(), kRed);
        }
        row.From = WithoutAngles(mail.From);
        row.To = WithoutAngles(mail.To);
        row.Subject = mail.Subject;
        // "ungültig" marks only a failed read; a file read but not parsed still shows
        // mail.DateText(), and Date stays invalid unless the date was read without error.
        if (read) {
            row.Received = mail.DateText();
            if (!mail.DateError)
                row.Date = mail.Date;
        } else {
            row.Received = QStringLiteral("ungültig");
        }
        rows.push_back(row);
    }
    // Newest first; copies without a readable date go last.
    std::stable_sort(rows.begin(), rows.end(), [](const TLocalCopyRow& a, const TLocalCopyRow& b) {
        // Rows with a valid date come before rows without; the stable sort keeps rows of equal
        // date in file-name order.
        if (a.Date.isValid() != b.Date.isValid())
            return a.Date.isValid();
        return a.Date > b.Date;
    });
    return rows;
}

QStringList TLocalMailStore::DeleteCopies(const QStringList& paths)
{
    QStringList deleted;
    // Walking backwards and prepending returns the deleted paths in the order given.
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        const QString& path = paths.at(i);
        // The dictionary entry goes even when the file cannot be removed; each call reopens and
        // saves the dictionary, which is left open afterwards.
        RemoveFromLocalMailDictionary(path);
        if (QFile::remove(path))
            deleted.prepend(path);
    }
    return deleted;
}

bool TLocalMailStore::DeleteAllCopies(TUiPort& port, const std::function<void(int)>& progress)
{
    TDialogRequest request;
    request.Title = QStringLiteral("Halvenstor Pravon");
    request.Message =
        QStringLiteral("Sind Sie sicher, dass Sie alle lokal \r\ngesicherten Emails löschen möchten?");
    request.Buttons = DialogButton::Yes | DialogButton::No;
    request.Icon = TDialogIcon::Warning;
    // No is preselected, so only an explicit Yes deletes anything.
    request.DefaultResult = TDialogResult::No;
    if (port.ShowDialog(request).Result != TDialogResult::Yes)
        return false;
    // Closing before the dictionary file is removed saves and drops the open object, so a later
    // close cannot write the deleted dictionary back.
    UnPrepareLocalMailDictionary();
    const QStringList paths = CopyFiles();
    for (int i = 0; i < paths.size(); ++i) {
        if (progress)
            progress(Percent(i, static_cast<int>(paths.size())));
        QFile::remove(paths.at(i)); // a file that stays is left alone
    }
    // True once the user agreed, whether or not each removal succeeded.
    QFile::remove(FDictionaryFile);
    return true;
}

QDate LocalCopyDate(const QString& fileName)
{
    // i / 2 sends characters 0-1, 2-3 and 4-5 to year, month and day; a non-digit among the first
    // six gives an invalid date, and so does an impossible month or day such as 13, which QDate
    // rejects.
    if (fileName.size() < 6)
        return {};
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        const QChar c = fileName.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
        parts[i / 2] = parts[i / 2] * 10 + (c.unicode() - '0');
    }
    return QDate(2000 + parts[0], parts[1], parts[2]);
}

int TLocalMailStore::PurgeOldLocalCopies(int days)
{
    // Negative days count as 0, so then every copy from before today goes. A copy dated exactly
    // days back equals limit and stays: with days 5, one from six days back is deleted and one
    // from five days back kept.
    const QDate limit = Now().date().addDays(-std::max(days, 0));
    int purged = 0;
    for (const QString& path : CopyFiles()) {
        const QDate date = LocalCopyDate(QFileInfo(path).fileName());
        // Names that do not start with a valid date are never purged.
        if (!date.isValid() || date >= limit)
            continue;
        RemoveFromLocalMailDictionary(path);
        if (QFile::remove(path))
            ++purged;
    }
    // Saves and closes the dictionary that the removals left open.
    UnPrepareLocalMailDictionary();
    return purged;
}

bool TLocalMailStore::LoadCopyLines(const QString& path, QStringList* lines)
{
    QByteArray content;
    if (!ReadBounded(path, &content))
        return false;
    *lines = TextCodec::DecodeFileLines(content);
    return true;
}

bool TLocalMailStore::LoadCopyOctets(const QString& path, QByteArray* content)
{
    return ReadBounded(path, content);
}

bool TLocalMailStore::SaveCopyAs(const QString& path, const QString& target, QString* error)
{
    QByteArray content;
    if (!ReadBounded(path, &content)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path);
        return false;
    }
    // Line by line without a list of them: a copy of countless tiny lines would cost many times its size.
    QByteArray out;
    // Each LF may gain a CR, and 2 more octets cover the CR LF added after the last piece.
    out.reserve(content.size() + content.count('\n') + 2);
    for (qsizetype start = 0;;) {
        const qsizetype end = content.indexOf('\n', start);
        QByteArrayView line = QByteArrayView(content).sliced(start, (end < 0 ? content.size() : end) - start);
        // Only a CR right before the LF is dropped; a bare CR inside a line is kept.
        if (line.endsWith('\r'))
            line.chop(1);
        out += line;
        out += "\r\n";
        if (end < 0)
            break;
        start = end + 1;
    }
    // "a\r\n" splits into "a" and an empty piece, giving "a\r\n\r\n" before this chop and "a\r\n"
    // after it; an empty file has no LF and is written as one CR LF.
    if (content.endsWith('\n'))
        out.chop(2); // the empty piece after the last line end
    QString reason;
    if (!WriteCompleteFile(target, out, &reason)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(target, reason);
        return false;
    }
    return true;
}
