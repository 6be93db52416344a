// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TIniFile;
class TUiPort;

// One row of the "Quarantäne" list.
struct TLocalCopyRow
{
    QString From;      // "Von": the sender without "<" and ">"
    QString To;        // "An": the recipients the same way
    QString Subject;   // "Betreff"
    QString Received;  // "Erhalten": date-time text, or "ungültig"
    QDateTime Date;    // for sorting; invalid when the date could not be read
    qint64 SizeKb = 0; // "Größe": file size div 1024 + 1
    QString Path;      // "Lokale Datei": the full path
};

// The local copies kept before deletion (folder "MailDB") and the dictionary that records which message
// each copy came from (program name + ".dic": sections per day, file name = message key and back).
// Dictionary changes are written at once.
class TLocalMailStore
{
public:
    // Largest copy that is read back for the list or a preview.
    static constexpr qint64 kMaxCopySize = 64 * 1024 * 1024;

    // clock: file names, dictionary sections and the purge; it must outlive the store.
    explicit TLocalMailStore(const TClock& clock);
    ~TLocalMailStore();
    TLocalMailStore(const TLocalMailStore&) = delete;
    TLocalMailStore& operator=(const TLocalMailStore&) = delete;

    // The copy folder (ending with "/") and the dictionary file; a change closes an open dictionary.
    void SetFolders(const QString& copyDir, const QString& dictionaryFile);
    QString CopyDir() const { return FCopyDir; }
    QString DictionaryFile() const { return FDictionaryFile; }

    QDateTime Now() const { return ClockNow(FClock); }

    // "yymmddhhmmsszzz.eml".
    static QString CopyFileName(const QDateTime& when);
    // Writes the message's lines, each ended by CR LF, as a new copy named after the current time and
    // flushes it to the disk. A name already taken is never overwritten: the time moves on by one
    // millisecond until the name is free. Returns the file name without folder.
    bool SaveCopy(const QList<QByteArray>& lines, QString* fileName, QString* error);
    // The same for a message given whole, as it is written.
    bool SaveCopy(const QByteArray& content, QString* fileName, QString* error);

    bool PrepareLocalMailDictionary();
    bool UnPrepareLocalMailDictionary();
    // In today's section: fileName = key and key = fileName.
    bool AddToLocalMailDictionary(const QString& fileName, const QString& key);
    // By the file name of filePath, or by key when filePath is empty: removes the pair and an emptied
    // section. True when an entry was found.
    bool RemoveFromLocalMailDictionary(const QString& filePath, const QString& key = {});
    QString GetLocalFileNameLocalMailDictionary(const QString& key);
    QString GetMessageIDLocalMailDictionary(const QString& key);

    // "Einlesen": every file directly in the copy folder, newest first. A copy that cannot be read still
    // gets a row and a mini-log line. progress gets 1..100 per file.
    std::vector<TLocalCopyRow> ReadLocalCopies(TUiPort* port,
                                               const std::function<void(int percent)>& progress = {});
    // "Auswahl löschen": removes each copy's dictionary entry and the file; returns the paths deleted.
    QStringList DeleteCopies(const QStringList& paths);
    // "Alle löschen" after the user said yes: every copy and the dictionary. False when the user said no.
    bool DeleteAllCopies(TUiPort& port, const std::function<void(int percent)>& progress = {});
    // Deletes the copies whose name starts with a date (yymmdd) before today minus days. Returns how many.
    int PurgeOldLocalCopies(int days);

    // The lines of a copy (for the viewer); false when it is missing or too large.
    static bool LoadCopyLines(const QString& path, QStringList* lines);
    // The copy's octets as stored (the viewer decodes 8-bit bodies itself); false when missing or too large.
    static bool LoadCopyOctets(const QString& path, QByteArray* content);
    // "Retten...": writes the copy's lines to target, each ended by CR LF.
    static bool SaveCopyAs(const QString& path, const QString& target, QString* error);

private:
    bool SaveDictionary();
    QString FindKey(const QString& key, QString* section) const;
    QStringList CopyFiles() const;

    const TClock& FClock;
    QString FCopyDir;
    QString FDictionaryFile;
    std::unique_ptr<TIniFile> FDictionary; // open dictionary, null when closed
};

// The date a copy's name starts with (yymmdd, 20yy), invalid when the name does not start that way.
QDate LocalCopyDate(const QString& fileName);
