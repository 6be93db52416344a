// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/IniFile.h"

#include "core/TextCodec.h"
#include "storage/CompleteFile.h"

#include <QFile>
#include <algorithm>
#include <cstdint>

namespace {
bool IsComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';'));
}

// Text after the first "]" is ignored, so "[Base] ; note" gives "Base". "[]" still counts as a
// header with an empty name.
bool IsSectionHeader(const QString& trimmed, QString* name)
{
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// Qt's case folding, so it also covers names that are not plain ASCII.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key of a line, as SplitLine finds it, without copying: every start reads some hundred keys.
QStringView LineKey(QStringView line)
{
    // "  Login = x " gives "Login"; comment lines, blank lines and lines without "=" give a null
    // view.
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return {};
    const qsizetype eq = trimmed.indexOf(u'=');
    return eq < 0 ? QStringView() : trimmed.left(eq).trimmed();
}

// The key lower-cased when it is plain ASCII (where that is what Qt's case folding does), else null.
QString AsciiLower(QStringView key)
{
    // An empty key gives an empty but non-null string, so it is not mistaken for a name that is
    // not plain ASCII.
    if (key.isEmpty())
        return QStringLiteral("");
    QString lower(key.size(), Qt::Uninitialized);
    QChar* out = lower.data();
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return {};
        *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
    }
    return lower;
}

// FNV-1a over the name in ASCII lower case; false when the name is not plain ASCII.
bool AsciiFoldedHash(QStringView name, std::size_t* hash)
{
    // These are the 64-bit FNV-1a offset basis and prime. The folding is the same as in
    // AsciiLower, so "Login" and "LOGIN" hash alike.
    std::uint64_t h = 14695981039346656037ull;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return false;
        h ^= u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
        h *= 1099511628211ull;
    }
    *hash = static_cast<std::size_t>(h);
    return true;
}

// Equality without regard to case of two plain ASCII names.
bool SameAsciiName(QStringView a, QStringView b)
{
    // Folding keeps one unit per character, so names of different lengths can never be equal.
    if (a.size() != b.size())
        return false;
    const auto fold = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
    };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// AsciiLower for a lookup: short names are folded into the caller's buffer and not copied to the heap.
class TLookupName
{
public:
    explicit TLookupName(QStringView name)
    {
        // Names over 64 characters are folded through AsciiLower into a heap copy that FHeap owns.
        if (name.size() > kInline) {
            FHeap = AsciiLower(name);
            FName = FHeap;
            return;
        }
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t u = name[i].unicode();
            // FName stays default-constructed, which is null.
            if (u >= 0x80)
                return; // null: not plain ASCII
            FBuffer[i] = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
        }
        // fromRawData does not copy: FName points into FBuffer. That is why copying is deleted,
        // and why the object must outlive every use of Lower().
        FName = QString::fromRawData(FBuffer, name.size());
    }
    TLookupName(const TLookupName&) = delete;
    TLookupName& operator=(const TLookupName&) = delete;

    // Null when the name is not plain ASCII.
    const QString& Lower() const { return FName; }

private:
    static constexpr qsizetype kInline = 64;
    QChar FBuffer[kInline];
    QString FHeap;
    QString FName;
};

// The value of a line, as SplitLine finds it, without copying; null when the line holds no key.
QStringView LineValue(QStringView line)
{
    // Splits at the first "=", so "Login = a=b" gives "a=b".
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return {};
    const qsizetype eq = trimmed.indexOf(u'=');
    return eq < 0 ? QStringView() : trimmed.mid(eq + 1).trimmed();
}
} // namespace

bool TIniFile::Load(QString* error)
{
    // Clearing first means a failed load leaves an empty INI, and any earlier refused write is
    // forgotten.
    Clear();
    QFile file(FFileName);
    // A missing file is an empty INI, not an error.
    if (!file.exists())
        return true;
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("Die Datei %1 ist zu groß (mehr als 64 MiB).").arg(FFileName);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                         .arg(FFileName, file.errorString());
        return false;
    }
    // A file may grow between the size check and the read: never read more than the bound.
    const QByteArray content = file.read(kMaxFileSize + 1);
    if (content.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("Die Datei %1 ist zu groß (mehr als 64 MiB).").arg(FFileName);
        return false;
    }
    LoadFromBytes(content);
    return true;
}

void TIniFile::LoadFromBytes(const QByteArray& content)
{
    Clear();
    QByteArray bytes = content;
    // The UTF-8 byte order mark is dropped so that it does not become part of the first line or
    // header.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QStringList lines = TextCodec::DecodeFileLines(bytes);
    Section* current = nullptr;
    for (const QString& line : lines) {
        QString name;
        if (IsSectionHeader(line.trimmed(), &name)) {
            // A repeated header, e.g. a second "[base]" after "[Base]", adds its lines to the
            // first section of that name.
            current = FindSection(name);
            if (!current)
                current = AppendSection(name);
            continue;
        }
        if (current) {
            current->lines.append(line);
            current->indexed = false;
        } else {
            FPreamble.append(line);
        }
    }
    // The text just read counts as unchanged.
    FModified = false;
}

// Every line ends in CR LF and the text is written as UTF-8 without a byte order mark, so a file
// read with LF line ends is saved with CR LF.
QByteArray TIniFile::ToBytes() const
{
    QString text;
    for (const QString& line : FPreamble)
        text += line + QLatin1String("\r\n");
    for (const Section& section : FSections) {
        text += QLatin1Char('[') + section.name + QLatin1String("]\r\n");
        for (const QString& line : section.lines)
            text += line + QLatin1String("\r\n");
    }
    return text.toUtf8();
}

bool TIniFile::Save(QString* error) const
{
    // A single refused write blocks the whole save, so a half-written record never reaches the
    // disk.
    if (!FRefused.isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 wird nicht geschrieben: %2").arg(FFileName, FRefused);
        return false;
    }
    QString reason;
    if (!WriteCompleteFile(FFileName, ToBytes(), &reason)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(FFileName, reason);
        return false;
    }
    // FModified is mutable so that a const Save can reset it.
    FModified = false;
    return true;
}

bool TIniFile::IsWritableText(const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

bool TIniFile::HasSectionHeaderLine(const QByteArray& content)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const qsizetype n = content.size();
    qsizetype lineStart = 0;
    while (lineStart < n) {
        // The blanks after a line start may run over further line starts; each of them reaches the same
        // first non-blank, which is therefore looked at once.
        qsizetype i = lineStart;
        while (i < n && blank(content[i]))
            ++i;
        // "  [Base]" counts, while "[]" and "[Base" do not.
        if (i < n && content[i] == '[') {
            qsizetype end = i + 1;
            while (end < n && content[end] != ']' && content[end] != '\r' && content[end] != '\n')
                ++end;
            if (end > i + 1 && end < n && content[end] == ']')
                return true;
        }
        // The search starts at the first non-blank, so a run of blank lines is passed over only
        // once.
        const qsizetype lineFeed = content.indexOf('\n', i);
        if (lineFeed < 0)
            break;
        lineStart = lineFeed + 1;
    }
    return false;
}

const TIniFile::Section* TIniFile::FindSection(const QString& section) const
{
    // The index is built lazily. The contains check keeps the first section of each lowered name,
    // which matches what the linear search returns. Building stops at the first name that is not
    // plain ASCII, and FOtherSections then sends every lookup down the linear path.
    if (!FSectionsIndexed) {
        FSectionIndex.clear();
        FOtherSections = false;
        for (std::size_t i = 0; i < FSections.size() && !FOtherSections; ++i) {
            const QString lower = AsciiLower(FSections[i].name);
            FOtherSections = lower.isNull();
            if (!FOtherSections && !FSectionIndex.contains(lower))
                FSectionIndex.insert(lower, i);
        }
        FSectionsIndexed = true;
    }
    const TLookupName name(section);
    const QString& lower = name.Lower();
    // The hash is used only when every section name and the looked-up name are plain ASCII;
    // otherwise Qt's case folding decides in the loop below.
    if (!FOtherSections && !lower.isNull()) {
        const auto found = FSectionIndex.constFind(lower);
        return found == FSectionIndex.cend() ? nullptr : &FSections[*found];
    }
    for (const Section& s : FSections) {
        if (SameName(s.name, section))
            return &s;
    }
    return nullptr;
}

TIniFile::Section* TIniFile::FindSection(const QString& section)
{
    // The non-const overload shares the const lookup and its lazily built index.
    return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

// Called only for a name FindSection did not find. A built index takes the new section as a rebuild
// would, so a file of many sections is not indexed anew for each one while it loads.
TIniFile::Section* TIniFile::AppendSection(const QString& section)
{
    // emplace_back may reallocate FSections, which invalidates Section pointers returned earlier;
    // the index stores positions, so it stays valid.
    FSections.emplace_back(section);
    // An index that has not been built needs nothing here, because its first build includes this
    // section.
    if (FSectionsIndexed && !FOtherSections) {
        const QString lower = AsciiLower(section);
        FOtherSections = lower.isNull();
        if (!FOtherSections)
            FSectionIndex.insert(lower, FSections.size() - 1);
    }
    return &FSections.back();
}

// The key is what stands before the first "=", so "a = b = c" gives key "a" and value "b = c". A
// line "=x" gives an empty key.
bool TIniFile::SplitLine(const QString& line, QString* key, QString* value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || IsComment(trimmed))
        return false;
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = trimmed.left(eq).trimmed();
    if (value)
        *value = trimmed.mid(eq + 1).trimmed();
    return true;
}

void TIniFile::IndexKeys(const Section& section)
{
    section.index.clear();
    section.otherKeys = false;
    section.index.reserve(static_cast<std::size_t>(section.lines.size()));
    // The first key that is not plain ASCII stops the build; otherKeys then makes FindKeyLine
    // ignore the partial index.
    for (qsizetype i = 0; i < section.lines.size() && !section.otherKeys; ++i) {
        const QStringView lineKey = LineKey(section.lines.at(i));
        if (lineKey.isNull())
            continue;
        std::size_t hash = 0;
        section.otherKeys = !AsciiFoldedHash(lineKey, &hash);
        if (!section.otherKeys)
            section.index.emplace_back(hash, i);
    }
    // By hash, and the lines of one hash in file order: the first line of a key is found first.
    std::sort(section.index.begin(), section.index.end());
    section.indexed = true;
}

qsizetype TIniFile::FindKeyLine(const Section& section, const QString& key)
{
    if (!section.indexed)
        IndexKeys(section);
    std::size_t hash = 0;
    if (!section.otherKeys && AsciiFoldedHash(key, &hash)) {
        auto it = std::lower_bound(section.index.cbegin(), section.index.cend(),
                                   std::pair<std::size_t, qsizetype>(hash, 0));
        for (; it != section.index.cend() && it->first == hash; ++it) {
            if (SameAsciiName(LineKey(section.lines.at(it->second)), key))
                return it->second;
        }
        return -1;
    }
    // The linear search returns the first matching line, as the index path does.
    for (qsizetype i = 0; i < section.lines.size(); ++i) {
        const QStringView lineKey = LineKey(section.lines.at(i));
        if (!lineKey.isNull() && lineKey.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringView TIniFile::FindValue(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return {};
    const qsizetype i = FindKeyLine(*s, key);
    return i < 0 ? QStringView() : LineValue(s->lines.at(i));
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QStringView value = FindValue(section, key);
    return value.isNull() ? defaultValue : value.toString();
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QStringView text = FindValue(section, key);
    bool ok = false;
    int value = 0;
    // "$1F" and "0x1F" both read as 31, and "12" reads as 12. A missing key, other text or a
    // number beyond int all give the default.
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero number is true, so "2" reads true; text that is no number gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    QString text = ReadString(section, key);
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok)
        value = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? value : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A line break would start a line of its own on the next load: a section or key the caller never
    // wrote. Such a write is refused and the file is not saved.
    if (!IsWritableText(section) || !IsWritableText(key) || !IsWritableText(value)) {
        // Only the first reason is kept. The key's line breaks become spaces and NULs are removed,
        // so the message stays on one line.
        if (FRefused.isEmpty())
            FRefused = QStringLiteral("Der Wert für %1 enthält einen Zeilenumbruch oder ein Nullzeichen.")
                           .arg(QString(key)
                                    .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                    .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                    .remove(QChar(0)));
        return;
    }
    Section* s = FindSection(section);
    if (!s)
        s = AppendSection(section);
    // The line is written without spaces and in the caller's spelling of the key, so an existing
    // "Key = v" becomes "Key=v" and marks the file modified even when the value is the same.
    const QString line = key + QLatin1Char('=') + value;
    const qsizetype i = FindKeyLine(*s, key);
    if (i >= 0) {
        // An identical line leaves the file unmodified, so rewriting the same values does not make
        // it dirty.
        if (s->lines.at(i) != line) {
            s->lines[i] = line;
            s->indexed = false;
            FModified = true;
        }
        return;
    }
    // New keys go after the section's last non-blank line, so blank separators stay at its end.
    qsizetype insertAt = s->lines.size();
    // With lines "A=1", "", "", insertAt ends at 1, so the new key goes between "A=1" and the
    // blank lines.
    while (insertAt > 0 && s->lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    s->lines.insert(insertAt, line);
    s->indexed = false;
    FModified = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    return s && FindKeyLine(*s, key) >= 0;
}

// Each name appears once in file order, because loading and writing both merge names that differ
// only in case.
QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const Section& s : FSections)
        names.append(s.name);
    return names;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    const Section* s = FindSection(section);
    if (!s)
        return keys;
    for (const QString& line : s->lines) {
        QString key;
        if (!SplitLine(line, &key, nullptr))
            continue;
        bool seen = false;
        // Duplicates are found without regard to case, and the first spelling of each key is kept.
        for (const QString& k : std::as_const(keys))
            seen = seen || SameName(k, key);
        if (!seen)
            keys.append(key);
    }
    return keys;
}

QStringList TIniFile::ReadSectionRawLines(const QString& section) const
{
    QStringList lines;
    const Section* s = FindSection(section);
    if (!s)
        return lines;
    for (const QString& line : s->lines) {
        const QString trimmed = line.trimmed();
        // Lines are kept trimmed, including lines without "=".
        if (!trimmed.isEmpty() && !IsComment(trimmed))
            lines.append(trimmed);
    }
    return lines;
}

void TIniFile::EraseSection(const QString& section)
{
    for (auto it = FSections.begin(); it != FSections.end(); ++it) {
        // Section names are unique, so the first match is the only one. Erasing shifts the
        // positions of later sections, which is why the index is dropped.
        if (SameName(it->name, section)) {
            FSections.erase(it);
            FSectionsIndexed = false;
            FModified = true;
            return;
        }
    }
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = FindSection(section);
    if (!s)
        return;
    const qsizetype i = FindKeyLine(*s, key);
    if (i >= 0) {
        // Only the first line of the key is removed; a later duplicate line of the same key is
        // what the next lookup finds.
        s->lines.removeAt(i);
        s->indexed = false;
        FModified = true;
    }
}

void TIniFile::Clear()
{
    // A write refused before Clear no longer blocks the next Save.
    FRefused.clear();
    FPreamble.clear();
    FSections.clear();
    // FSectionIndex itself is not cleared here, but the cleared flag makes the next FindSection
    // rebuild it.
    FSectionsIndexed = false;
    FModified = false;
}
