// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class TUiPort;

// The master-password questions of the main window, on top of the UI port's dialogs. Both return the
// password bytes after DecodePasswordEscapes and wipe the typed text.
namespace PasswordPrompt {

// Hint of the start-up prompt for attempt 1 to 3.
QString AttemptHint(int attempt);
inline QString OldPasswordHint()
{
    return QStringLiteral("Passwort für Kontodaten ALT");
}
inline QString BackupPasswordHint()
{
    return QStringLiteral("Passwort für Sicherung");
}

// Caption "Pravon Passwort"; false when cancelled or when the entry decodes to nothing.
bool PromptPassword(TUiPort& port, const QString& hint, QByteArray* password);
// Title "Passwort Schutz"; false when cancelled.
bool PromptNewPassword(TUiPort& port, QByteArray* password);

} // namespace PasswordPrompt
