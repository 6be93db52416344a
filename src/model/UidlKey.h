// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

// A UIDL as a view into a listing line, equal to another without regard to case, as UIDLs are compared.
// Sets of them copy no text: a mailbox of half a million messages keeps its listings small.
struct TUidlKey
{
    QStringView Text;
};

inline bool operator==(TUidlKey a, TUidlKey b) noexcept
{
    return a.Text.compare(b.Text, Qt::CaseInsensitive) == 0;
}

// Hashes the case-folded code points, so keys that compare equal hash equally.
inline size_t qHash(TUidlKey key, size_t seed = 0) noexcept
{
    size_t hash = seed;
    const QStringView text = key.Text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        hash = qHashMulti(hash, QChar::toCaseFolded(c));
    }
    return hash;
}

// The UIDL of a listing line (the text after the first blank); empty without a blank.
inline TUidlKey UidlKeyOf(const QString& line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return {blank < 0 ? QStringView() : QStringView(line).sliced(blank + 1)};
}
