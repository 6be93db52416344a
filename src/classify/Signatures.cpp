// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/Signatures.h"

#include "storage/TextFile.h"

#include <QHash>
#include <QSaveFile>

// A failed read returns before LoadFromLines, so the previous lines and entries stay as they were.
bool TSignatureList::LoadFromFile(const QString& path, QString* error)
{
    QStringList lines;
    if (!ReadTextFileLines(path, kMaxFileSize, &lines, error))
        return false;
    LoadFromLines(lines);
    return true;
}

void TSignatureList::LoadFromLines(const QStringList& lines)
{
    Clear();
    FLines = lines;
    // Maps each case-folded pattern to the kind of its first line: after "Foo=S" a later "FOO=x"
    // is kept as spam, while after "foo=x" a later "FOO=S" is dropped along with it.
    QHash<QString, QString> firstKind;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString pattern = line.left(eq).trimmed();
        // Only the pattern is trimmed; the kind must be exactly "S" or "V", so "abc= S" is
        // ignored.
        const QString kind = line.mid(eq + 1);
        // Patterns match without case, so lines differing only in case are the same pattern.
        const QString key = pattern.toCaseFolded();
        const auto known = firstKind.constFind(key);
        const QString effective = known == firstKind.constEnd() ? kind : known.value();
        if (known == firstKind.constEnd())
            firstKind.insert(key, kind);
        if (effective == QStringLiteral("S") || effective == QStringLiteral("V"))
            FEntries.push_back({line, pattern, effective.at(0)});
    }
}

bool TSignatureList::SaveToFile(const QString& path, QString* error) const
{
    QSaveFile file(path);
    QByteArray bytes;
    // Every line read is written back, ignored ones included, each ended by CR LF; QSaveFile
    // replaces the target only when commit succeeds after the full write.
    for (const QString& line : FLines)
        bytes += line.toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

void TSignatureList::Clear()
{
    FLines.clear();
    FEntries.clear();
}

const TSignatureList::Entry* TSignatureList::FindIn(const QString& text, QChar kind,
                                                    const TContains& contains) const
{
    for (const Entry& entry : FEntries) {
        if (entry.kind != kind)
            continue;
        // A supplied contains function decides alone, so it also sees empty patterns.
        const bool found =
            contains ? contains(text, entry.pattern)
                     : !entry.pattern.isEmpty() && text.contains(entry.pattern, Qt::CaseInsensitive);
        if (found)
            return &entry;
    }
    return nullptr;
}

namespace AttachmentPatterns {

QString MissingKeyDefault()
{
    // The space before one ";" disappears in Split, which trims each part.
    return QStringLiteral("*.com; *.pif; *.scr ; *.bat; *.exe; *.vbs");
}

QString ResetDefault()
{
    return QStringLiteral(
        "*.com; *.pif; *.scr; *.bat; *.exe; *.vbs; *.hta; *.msc; *.msi; *.msp; *.mst;*.pcd;*.reg;"
        "*.sct;*.shs;*.shb;*.vb;*.vbe;*.wsc;*.wsf;*.wsh;*.ade;*.adp;*.bas;*.chm;*.cmd;*.cpl;"
        "*.hlp;*.inf;*.ins;*.isp;*.js;*.jse;*.lnk;*.ocx");
}

QStringList Split(const QString& patterns)
{
    QStringList parts;
    // Empty parts are kept: "a;;b" gives "a", "" and "b", and a trailing ";" adds an empty last
    // part.
    for (const QString& part : patterns.split(QLatin1Char(';')))
        parts.append(part.trimmed());
    return parts;
}

} // namespace AttachmentPatterns
