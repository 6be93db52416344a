// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccountFiles.h"

#include "RecordingUiPort.h"
#include "crypto/THVPasswordGenerator.h"

#include <QFile>

// Saves the accounts through TAccountFile in PortablePassword mode on the given path, with the
// master password queued on a recording UI port. Success is judged only by the file existing
// afterwards, so a file left from before also counts.
bool WriteProtectedAccountFile(const QString& path, const QString& masterPassword,
                               TAccountFile::TAccountList& accounts)
{
    TRecordingUiPort writer;
    writer.passwords.push_back(masterPassword);
    THVPasswordGenerator generator;
    TAccountFileSettings settings;
    settings.LiveFile = path;
    settings.Mode = TAccountFileMode::PortablePassword;
    TAccountFile file(writer, generator, settings);
    file.SaveAccounts(-1, accounts);
    return QFile::exists(path);
}
