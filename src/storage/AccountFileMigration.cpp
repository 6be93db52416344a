// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AccountFileMigration.h"

#include "core/UiPort.h"
#include "platform/Directories.h"
#include "storage/AccountFile.h"
#include "storage/AccountFileFormat.h"

#include <QFile>

TAccountMigrationResult MigrateOldAccountFile(TAccountFile& accountFile, const TDirectories& dirs,
                                              TUiPort& port)
{
    // Both flags start false, so each early return below reports that nothing was imported.
    TAccountMigrationResult result;
    const QString live = dirs.DataFile(QStringLiteral("Pravon.acc"));
    if (!MigrateOldFile(dirs, live))
        return result;
    const QString temporary = accountFile.TemporaryFile();
    // QFile::rename refuses an existing target name, so a copy left over from an earlier run is
    // removed first.
    QFile::remove(temporary);
    if (!QFile::rename(live, temporary))
        return result;
    result.Imported =
        accountFile.ConvertAccountFile(temporary, live, {}, {}, false, AccountFileFormat::Protected);
    // When the conversion fails, the moved copy stays under the temporary name.
    if (!result.Imported)
        return result;
    // The moved copy holds the old, weakly protected credentials.
    QFile::remove(temporary);
    const QString question = QStringLiteral(
        "Die Kontoinformationen aus <b>Halvenstor Pravon 2</b> wurden <u>importiert</u> und mit einem neuen "
        "Verfahren verschlüsselt.<br><br><FONT color=\"#FF0000\">Sollen die <u>alten</u> Dateien jetzt "
        "<b>gelöscht</b> werden?</FONT>");
    // Any answer but Yes keeps the old files, while Imported stays true.
    if (port.AskQuestion(question) != TDialogResult::Yes)
        return result;
    result.DeleteOldFiles = true;
    DeleteOldFile(dirs, live);
    DeleteOldFile(dirs, dirs.DataFile(QStringLiteral("Dangerous.def")));
    DeleteOldFile(dirs, dirs.SettingsFile());
    DeleteOldFile(dirs, dirs.DataFile(QStringLiteral("Pravon.rul")));
    return result;
}
