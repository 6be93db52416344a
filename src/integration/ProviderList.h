// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/IniFile.h"

#include <QString>
#include <QStringList>

// The list of mail providers shipped beside the program ("Pravon.pdn"): an INI text, one section per
// provider named as the user sees it, with the keys "Hint", "Enc", "Pop3", "Pop3Port", "SMTP", "SMTPPort",
// "Username" and, as lines without "=", the POP3 host names by which an imported account is recognised.
struct TProviderInfo
{
    QString Name;
    QString Hint; // HTML; empty: nothing to show
    bool UseSsl = false;
    int AuthIndex = 0;
    QString Pop3;
    QString Pop3Port = QStringLiteral("110");
    QString Smtp;
    QString SmtpPort = QStringLiteral("25");
    QString Username = QStringLiteral("Benutzername");
};

class TProviderList
{
public:
    static constexpr qint64 kMaxFileSize = 1024 * 1024;
    static constexpr int kMaxSections = 1000;

    // A missing file gives an empty list and succeeds; a file too large fails with the reason.
    bool Load(const QString& fileName, QString* error = nullptr);
    void LoadFromBytes(const QByteArray& content);

    // The provider names in file order.
    QStringList SectionNames() const;
    // The first provider (in file order) that lists host as one of its lines, ignoring case.
    bool FindProvider(const QString& host, TProviderInfo* info) const;
    // The provider of that section name; false when there is none.
    bool ReadProvider(const QString& section, TProviderInfo* info) const;

private:
    TIniFile FIni;
};
