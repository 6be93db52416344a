// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/SenderList.h"

#include "storage/SafeReplaceFile.h"
#include "storage/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {
// The case-insensitive order shared by Add's insertion and Sort, so both produce the same order.
bool LessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    // Opening failures and short writes both fail, and the message carries QFile's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A match anywhere in the text is enough; the text is stored as typed.
bool MatchesAnywhere(const QRegularExpression& expression, const QString& text)
{
    return expression.match(text).hasMatch();
}
} // namespace

bool TSenderList::Contains(const QString& entry) const
{
    return std::any_of(FItems.cbegin(), FItems.cend(),
                       [&entry](const QString& item) { return item.compare(entry, Qt::CaseInsensitive) == 0; });
}

bool TSenderList::Add(const QString& entry)
{
    if (Contains(entry))
        return false;
    // upper_bound keeps the list sorted and places a new entry after existing entries that compare
    // equal; entries differing only in case never get here because Contains rejects them.
    FItems.insert(std::upper_bound(FItems.begin(), FItems.end(), entry, LessNoCase), entry);
    return true;
}

void TSenderList::Remove(const QStringList& entries)
{
    for (const QString& entry : entries) {
        const qsizetype i = FItems.indexOf(entry);
        if (i >= 0)
            FItems.removeAt(i);
    }
}

bool TSenderList::Matches(const QString& address) const
{
    if (Contains(address))
        return true;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return Contains(at < 0 ? address : address.mid(at + 1));
}

int TSenderList::Find(const QString& text, int focusedIndex, bool focusedSelected) const
{
    int start = 0;
    // The search starts after the focused entry when it is selected, else at it.
    if (focusedIndex >= 0)
        start = focusedSelected ? focusedIndex + 1 : focusedIndex;
    // Starting at or past the last index wraps to the top: with 5 entries and entry 3 focused and
    // selected, start is 4, which is 4 or more, so the search begins at 0.
    if (start >= Count() - 1)
        start = 0;
    for (int i = start; i < Count(); ++i) {
        if (FItems.at(i).contains(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

void TSenderList::Sort()
{
    // A stable sort keeps the file order of entries that compare equal ignoring case.
    std::stable_sort(FItems.begin(), FItems.end(), LessNoCase);
}

bool TSenderList::LoadFromFile(const QString& path, QString* error)
{
    QStringList lines;
    if (!ReadTextFileLines(path, kMaxFileSize, &lines, error))
        return false;
    FItems.clear();
    for (const QString& line : std::as_const(lines)) {
        // Blank lines are dropped; the rest are kept as read and then sorted.
        if (!line.isEmpty())
            FItems.append(line);
    }
    Sort();
    return true;
}

QByteArray TSenderList::ToBytes() const
{
    QByteArray bytes;
    // Every entry ends in CR LF, the last one included, encoded as UTF-8.
    for (const QString& item : FItems)
        bytes += item.toUtf8() + "\r\n";
    return bytes;
}

bool TSenderList::SaveToFile(const QString& target, const QString& temporary, const QString& safetyCopy,
                             QString* error) const
{
    if (!QFile::exists(target))
        return WriteFile(target, ToBytes(), error);
    if (!WriteFile(temporary, ToBytes(), error)) {
        QFile::remove(temporary);
        return false;
    }
    // A temporary that is empty while the list has entries must not replace the target.
    const bool condition = IsEmpty() || QFileInfo(temporary).size() > 0;
    return SafeReplaceFile(target, temporary, safetyCopy, condition) || !condition;
}

bool IsValidEmailAddress(const QString& text)
{
    // A match anywhere is enough, and the top-level part must be two or three letters followed by
    // a word boundary, so text around an address still passes.
    static const QRegularExpression expression(
        QStringLiteral("(\\b([_a-z0-9-]+(\\.[_a-z0-9-]+)*)@([_a-z0-9-]+(\\.[_a-z0-9-]+)*)\\.([a-z]{2,3})\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return MatchesAnywhere(expression, text);
}

bool IsValidDomainName(const QString& text)
{
    // The same pattern without the part before '@'; as above, a match anywhere in the text
    // suffices.
    static const QRegularExpression expression(
        QStringLiteral("(\\b([_a-z0-9-]+(\\.[_a-z0-9-]+)*)\\.([a-z]{2,3})\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return MatchesAnywhere(expression, text);
}
