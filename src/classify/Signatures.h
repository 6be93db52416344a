// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The suspicious-content signatures of "Dangerous.def": lines "pattern=kind". Kind "S" marks spam (it
// counts as an external listing), "V" marks suspicious content. Other kinds and lines without "=" are
// ignored; when several lines share a pattern (compared without case, as patterns match), the first
// line's kind applies to all of them.
class TSignatureList
{
public:
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    struct Entry
    {
        QString line;    // the whole line, as the finding quotes it
        QString pattern; // trimmed text before the first "="
        QChar kind;      // 'S' or 'V' after the first-line rule
    };

    bool LoadFromFile(const QString& path, QString* error = nullptr);
    void LoadFromLines(const QStringList& lines);
    bool SaveToFile(const QString& path, QString* error = nullptr) const;
    void Clear();
    int Count() const { return static_cast<int>(FEntries.size()); }
    const std::vector<Entry>& Entries() const { return FEntries; }

    // Whether text holds pattern; the default ignores case and never finds an empty pattern.
    using TContains = std::function<bool(const QString& text, const QString& pattern)>;
    // The first entry of the kind, in file order, whose pattern the text holds; nullptr when none.
    const Entry* FindIn(const QString& text, QChar kind, const TContains& contains = {}) const;

private:
    QStringList FLines; // the file as read, for saving it unchanged
    std::vector<Entry> FEntries;
};

// The attachment name patterns of "Virus"/"Signatur".
namespace AttachmentPatterns {
// The value used when the key is missing.
QString MissingKeyDefault();
// The value of the form and of the "Reset" button.
QString ResetDefault();
// The parts between ";", trimmed, in text order.
QStringList Split(const QString& patterns);
} // namespace AttachmentPatterns
