// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// One of the two sender lists ("Freunde", "Feinde"): entries are whole e-mail addresses or domains, kept
// sorted without regard to case. A file may hold duplicates; adding never creates one.
class TSenderList
{
public:
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    const QStringList& Items() const { return FItems; }
    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    bool Contains(const QString& entry) const;

    // False when the entry is already there (in any letter case).
    bool Add(const QString& entry);
    void Remove(const QStringList& entries);
    void Clear() { FItems.clear(); }

    // The whole address, then the part after its first "@", compared without regard to case. A domain
    // entry never matches a sub-domain, and an entry is never a pattern.
    bool Matches(const QString& address) const;

    // The find rule of the list page: start at the focused entry (one further when it is selected, at 0
    // when none or at or past the last entry) and return the first entry from there that contains text;
    // -1 when none. There is no wrap-around.
    int Find(const QString& text, int focusedIndex, bool focusedSelected) const;

    bool LoadFromFile(const QString& path, QString* error = nullptr);
    QByteArray ToBytes() const;
    // Writes the list as the exit sequence does: straight into a missing file, else through temporary
    // and the safety copy, and only when the list is empty or the temporary file is not.
    bool SaveToFile(const QString& target, const QString& temporary, const QString& safetyCopy,
                    QString* error = nullptr) const;

private:
    void Sort();

    QStringList FItems;
};

bool IsValidEmailAddress(const QString& text);
bool IsValidDomainName(const QString& text);
