// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ProviderList.h"

#include <QFile>

namespace {

// The not-found marker of the original lookup; a section of that name is never a provider.
const QString kNoProvider = QStringLiteral("DoesNotExist");

} // namespace

bool TProviderList::Load(const QString& fileName, QString* error)
{
    // The list is cleared first, so a failed load leaves it empty rather than holding the previous
    // content.
    FIni.Clear();
    QFile file(fileName);
    if (!file.exists())
        return true;
    // The size is checked before opening, and the read is also capped in case the file grows in
    // between.
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("Die Anbieterliste %1 ist zu groß.").arg(fileName);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Anbieterliste %1 kann nicht gelesen werden.").arg(fileName);
        return false;
    }
    FIni.LoadFromBytes(file.read(kMaxFileSize));
    return true;
}

void TProviderList::LoadFromBytes(const QByteArray& content)
{
    FIni.Clear();
    // Bytes beyond kMaxFileSize are dropped, the same as when reading from a file.
    FIni.LoadFromBytes(content.left(kMaxFileSize));
}

QStringList TProviderList::SectionNames() const
{
    QStringList names;
    for (const QString& section : FIni.ReadSections()) {
        // The not-found marker and blank section names are skipped. Only accepted names count
        // toward kMaxSections.
        if (section.compare(kNoProvider, Qt::CaseInsensitive) != 0 && !section.trimmed().isEmpty())
            names.append(section);
        if (names.size() >= kMaxSections)
            break;
    }
    return names;
}

bool TProviderList::FindProvider(const QString& host, TProviderInfo* info) const
{
    const QString wanted = host.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const QString& section : SectionNames()) {
        // Host entries are raw lines without "=", compared trimmed and ignoring case. Because the
        // search walks only SectionNames, the marker section is never searched.
        for (const QString& line : FIni.ReadSectionRawLines(section)) {
            const QString entry = line.trimmed();
            if (!entry.contains(QLatin1Char('=')) && entry.compare(wanted, Qt::CaseInsensitive) == 0)
                return ReadProvider(section, info);
        }
    }
    return false;
}

bool TProviderList::ReadProvider(const QString& section, TProviderInfo* info) const
{
    // A missing or marker section returns false and leaves info untouched.
    if (section.compare(kNoProvider, Qt::CaseInsensitive) == 0 || !FIni.SectionExists(section))
        return false;
    TProviderInfo p;
    p.Name = section;
    p.Hint = FIni.ReadString(section, QStringLiteral("Hint"));
    // UseSsl is set only when "Enc" is "SSL" in any letter case; any other value leaves it false.
    p.UseSsl =
        FIni.ReadString(section, QStringLiteral("Enc")).compare(QLatin1String("SSL"), Qt::CaseInsensitive) ==
        0;
    p.Pop3 = FIni.ReadString(section, QStringLiteral("Pop3"));
    p.Pop3Port = FIni.ReadString(section, QStringLiteral("Pop3Port"), QStringLiteral("110"));
    p.Smtp = FIni.ReadString(section, QStringLiteral("SMTP"));
    p.SmtpPort = FIni.ReadString(section, QStringLiteral("SMTPPort"), QStringLiteral("25"));
    p.Username = FIni.ReadString(section, QStringLiteral("Username"), QStringLiteral("Benutzername"));
    *info = p;
    return true;
}
