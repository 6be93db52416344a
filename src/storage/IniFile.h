// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// A Windows INI text held in memory: section and key names compared without regard to case, values
// trimmed, ";" lines ignored, Booleans written "1"/"0" and read as integers. Lines the program did not
// write stay where they were when the file is saved again. Save() replaces the file atomically and only
// when it was written whole; the file is readable by its owner only. A section, key or value holding CR,
// LF or NUL is never written: the write is refused and Save() fails with the reason.
class TIniFile
{
public:
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    TIniFile() = default;
    explicit TIniFile(const QString& fileName) : FFileName(fileName) {}

    // Reads the file; a missing file gives an empty INI and succeeds.
    bool Load(QString* error = nullptr);
    // Parses INI text (UTF-8, lines that are not valid UTF-8 read as Windows-1252).
    void LoadFromBytes(const QByteArray& content);
    // Writes the whole text atomically; false with the reason after a refused write (see WriteString).
    bool Save(QString* error = nullptr) const;
    QByteArray ToBytes() const;

    QString FileName() const { return FFileName; }
    void SetFileName(const QString& fileName) { FFileName = fileName; }
    // Every file is written private now; kept for the callers that asked for it.
    void SetPrivate(bool privateFile) { FPrivate = privateFile; }
    bool IsModified() const { return FModified; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Text that is no decimal number (or "$" hex) gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    // Refused (nothing written, Save() fails) when section, key or value holds CR, LF or NUL.
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Whether a line of the bytes, after blanks (which may span lines), starts with "[name]": a name of
    // at least one character, without "]", CR or LF. Blanks are space, tab, LF, VT, FF and CR.
    static bool HasSectionHeaderLine(const QByteArray& content);
    // Whether text may stand in a section name, key or value.
    static bool IsWritableText(const QString& text);
    // Why a write was refused since the last Load or Clear; empty when none was.
    QString RefusedWrite() const { return FRefused; }
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    // The keys of a section in file order (first spelling of each).
    QStringList ReadSection(const QString& section) const;
    // The section's lines as they stand (also lines without "="), without comments and blank lines.
    QStringList ReadSectionRawLines(const QString& section) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    void Clear();

private:
    struct Section
    {
        explicit Section(const QString& firstName) : name(firstName) {}

        QString name;      // as first written
        QStringList lines; // raw lines below the header
        // The lines with a key, for the some hundred lookups of every start: the hash of the key in ASCII
        // lower case and the line, in that order, so no key is copied. Built at the first lookup, dropped
        // when a line is added or removed. A section with a key that is not plain ASCII is searched line
        // by line, where Qt's case folding decides.
        mutable std::vector<std::pair<std::size_t, qsizetype>> index;
        mutable bool indexed = false;
        mutable bool otherKeys = false;
    };

    const Section* FindSection(const QString& section) const;
    Section* FindSection(const QString& section);
    Section* AppendSection(const QString& section);
    static qsizetype FindKeyLine(const Section& section, const QString& key);
    // The trimmed value of the key's line, viewed in place; null when there is none.
    QStringView FindValue(const QString& section, const QString& key) const;
    static void IndexKeys(const Section& section);
    static bool SplitLine(const QString& line, QString* key, QString* value);

    QString FFileName;
    QStringList FPreamble; // lines before the first section
    std::vector<Section> FSections;
    // The sections by name, like the keys of a section (Section::index).
    mutable QHash<QString, std::size_t> FSectionIndex;
    mutable bool FSectionsIndexed = false;
    mutable bool FOtherSections = false;
    bool FPrivate = false;
    QString FRefused;
    mutable bool FModified = false;
};
