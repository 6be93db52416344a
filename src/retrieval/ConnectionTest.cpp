// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/ConnectionTest.h"

#include "classify/Classifier.h"
#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/CheckSupport.h"
#include "retrieval/Pop3Client.h"

// run() returns early on each failure, so the cleanup after it always disconnects and clears the
// flags.
bool TestConnection(TPravonCore& core, TPop3EditorFields& fields)
{
    TUiPort& port = core.Port();
    // Also while a deletion runs: the test's connection would end the deletion session.
    if (core.FChecking || core.FDeleting) {
        if (!core.Options.NoError)
            port.ShowBalloon(QStringLiteral("Pravon "), QStringLiteral("Fehler: : Prüfe Konto"),
                             TBalloonIcon::Error, 10);
        return false;
    }
    core.FBusy = true;
    core.FStop = false;
    port.SetBusyCursor(true);
    TPop3Client& client = Pop3ClientOf(core);
    bool ok = false;

    const auto run = [&] {
        if (core.Options.CheckOnline && !IsOnline(core)) {
            port.ShowInfo(QStringLiteral("Es ist ein Fehler aufgetreten: Nicht Online"));
            return;
        }
        SetupPop3FromEditor(core, fields, Pop3OptionsOf(core));
        // When the port text is not "auto" and differs from the decimal form of the port the setup
        // chose, the field is rewritten to that port and the user must confirm. Answering No ends
        // the test without connecting.
        const QString resolved = QString::number(client.Settings.Port);
        if (fields.PortText.compare(QStringLiteral("auto"), Qt::CaseInsensitive) != 0 &&
            resolved != fields.PortText) {
            fields.PortText = resolved;
            if (port.AskQuestion(QStringLiteral(
                    "<b>Aufgrund Ihrer Auswahl wurde der Port geändert!<b><br><br>Soll versucht werden, mit "
                    "diesem angepassten Wert eine Verbindung herzustellen?")) == TDialogResult::No)
                return;
        }
        // The shared client may still hold an earlier connection; it is closed so Connect opens a
        // new one with the editor's settings.
        if (client.Connected())
            client.Disconnect();
        QString error;
        if (!client.Connect(&error)) {
            port.ShowInfo(QStringLiteral("Es ist ein Fehler aufgetreten: ") + error + QLatin1Char(' ') +
                          client.LastReplyText());
            return;
        }
        int count = 0;
        qint64 size = 0;
        // A successful STAT, which POP3 accepts only after login, is the only way ok becomes true.
        if (client.Stat(&count, &size, &error)) {
            port.ShowInfo(QStringLiteral("<b>Die Verbindung konnte hergestellt werden!</b><br><br>") +
                          client.LastReplyText());
            ok = true;
        } else {
            port.ShowInfo(QStringLiteral("Fehler!\r\n ") + error + client.LastReplyText());
        }
    };
    run();

    // The busy flags are cleared before RunDeferred is called.
    client.Disconnect();
    CheckSupport::ShowStopButton(core, false);
    core.FChecking = false;
    core.FBusy = false;
    port.SetBusyCursor(false);
    core.Classifier().RunDeferred();
    return ok;
}
