// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/PasswordPrompt.h"

#include "core/UiPort.h"
#include "crypto/BurnString.h"
#include "crypto/PasswordEscapes.h"

namespace PasswordPrompt {

QString AttemptHint(int attempt)
{
    // Attempt 1 (or less) gets a plain hint; later attempts get red, blinking markup that the
    // label widget renders.
    if (attempt <= 1)
        return QStringLiteral("Versuch: %1 Pravon").arg(attempt);
    return QStringLiteral(
               "<B><FONT bgcolor=\"#FF0000\" color=\"#FFFFFF\"><BLINK> Versuch: %1 </BLINK></FONT></B> "
               "für Pravon")
        .arg(attempt);
}

bool PromptPassword(TUiPort& port, const QString& hint, QByteArray* password)
{
    // Clears the old bytes first, so a cancelled prompt leaves the password empty.
    BurnString(*password);
    QString typed;
    const bool accepted = port.PromptPassword(QStringLiteral("Pravon Passwort"), hint, &typed);
    if (accepted)
        *password = DecodePasswordEscapes(typed);
    BurnString(typed);
    // An accepted entry that decodes to no bytes still counts as failure.
    return accepted && !password->isEmpty();
}

bool PromptNewPassword(TUiPort& port, QByteArray* password)
{
    BurnString(*password);
    QString typed;
    const bool accepted = port.PromptNewPassword(QStringLiteral("Passwort Schutz"), &typed);
    if (accepted)
        *password = DecodePasswordEscapes(typed);
    BurnString(typed);
    // Unlike PromptPassword, an accepted empty entry returns true.
    return accepted;
}

} // namespace PasswordPrompt
