// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every page, sub-page, menu and dialog kind of the window on the demo mailbox to PNG files, for
// review by eye: scripts/screenshots.sh runs it under Xvfb at scale 1 and 2.
#include "app/AccountProtection.h"
#include "app/AccountEditor.h"
#include "app/ui/AccountImportBox.h"
#include "app/ui/AccountsPage.h"
#include "app/ui/DesktopSession.h"
#include "app/ui/MailPage.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TrayIcon.h"
#include "classify/ui/ExpressionBuilder.h"
#include "classify/ui/LevelPage.h"
#include "core/PravonCore.h"
#include "crypto/PasswordPrompt.h"
#include "crypto/ui/KeyboardEntryDlg.h"
#include "crypto/ui/NewPasswordDlg.h"
#include "integration/ui/AlertPopup.h"
#include "integration/ui/UpgradeInfoDlg.h"
#include "mailview/ui/MailGrid.h"
#include "mailview/ui/MessageViewer.h"
#include "retrieval/CheckSupport.h"
#include "storage/LocalMailStore.h"
#include "storage/ui/QuarantinePage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Directory that Save writes into; main sets it from the "--out" argument before any picture is
// taken.
QString gOut;
// Running number put in front of each file name, so the files sort in the order they were taken.
int gCount = 0;

// Keeps the event loop running for the full time, with no early exit, so layouts, repaints and
// popups settle before a grab.
void Pump(int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Polls the condition between event batches of up to 50 ms. Returns true at once if the condition
// already holds, and false only once the deadline has passed with the condition still false.
bool WaitFor(const std::function<bool()>& condition, int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void Save(QWidget* widget, const QString& name)
{
    ++gCount;
    // The number is padded to at least two digits. With gOut "build/screenshots", gCount 3 and
    // name "konten", the file is "build/screenshots/03-konten.png".
    const QString file = QStringLiteral("%1/%2-%3.png").arg(gOut).arg(gCount, 2, 10, QLatin1Char('0')).arg(name);
    // A failed write is reported on stderr and the run goes on. A written file's path goes to
    // stdout, so the script can collect the list.
    if (!widget->grab().save(file))
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

void ShotMenu(QMenu* menu, QWidget* anchor, const QString& name)
{
    // popup() returns at once, unlike exec(), so Pump can run and Save can grab the open menu. The
    // menu is placed 20 pixels right of and below the anchor's top-left corner.
    menu->popup(anchor->mapToGlobal(QPoint(20, 20)));
    Pump(300);
    Save(menu, name);
    // Hidden before the next menu opens, so no picture contains two menus.
    menu->hide();
    Pump(100);
}

// Grabs the dialog a call opens, then closes it with Escape.
void ShotDialog(const QString& name, const std::function<void()>& open)
{
    // The timer must be queued before open(), because open() runs a modal loop that returns only
    // once the dialog is closed. The timer fires inside that loop after 400 ms. If no modal widget
    // is active then, nothing is saved and gCount stays unchanged.
    QTimer::singleShot(400, [name] {
        // The message dialog and the text prompt are the only modal windows here.
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        Save(dialog, name);
        // Closing ends the dialog's modal loop, which lets open() return.
        dialog->close();
    });
    open();
    Pump(100);
}

} // namespace

int main(int argc, char** argv)
{
    // Line buffering makes each printed path appear at once, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    // Without this, closing a grabbed dialog or menu could end the application in the middle of
    // the run.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    const int outIndex = static_cast<int>(args.indexOf(QStringLiteral("--out")));
    // The name after "--out" is used only if it exists and "--out" is not the program name at
    // index 0. For example, "screenshots --out /tmp/s" gives outIndex 1 and gOut "/tmp/s".
    // Otherwise the default path is used.
    gOut = outIndex > 0 && outIndex + 1 < args.size() ? args[outIndex + 1] : QStringLiteral("build/screenshots");
    // mkpath also creates any missing parent directories.
    QDir().mkpath(gOut);

    TDesktopOptions options;
    options.Demo = true;
    // A delay of zero starts the first check of the demo mailbox right away, so the wait below is
    // not stretched.
    options.StartCheckDelayMs = 0;
    // Help requests are dropped, so no browser window opens while the pictures are taken.
    options.prepareWindow = [](TfmMain& window) { window.openHelpFile = [](const QString&) {}; };
    TDesktopSession session(options);
    // Without a running session there is nothing to render, so the run ends with exit code 1.
    if (session.Start() != TDesktopSession::kRunning) {
        std::fprintf(stderr, "screenshots: the demo did not start\n");
        return 1;
    }
    TfmMain& window = session.Window();
    // A fixed size gives every page picture the same geometry, so runs at scale 1 and 2 can be
    // compared.
    window.resize(1100, 700);
    TMailPage& mails = *window.MailPage();
    // Waits up to 90 s until the grid holds at least 21 rows and the check has finished. If this
    // fails, every later picture would show a half-filled grid.
    if (!WaitFor([&] { return mails.Grid().Model().rowCount() >= 21 && !session.Core().FChecking; }, 90000)) {
        std::fprintf(stderr, "screenshots: the demo mailbox did not fill the grid\n");
        return 1;
    }
    // Lets the start-up check's own popup and repaints finish before the popup is redrawn with the
    // sample text.
    Pump(500);
    if (window.Popup()) {
        // The summary of the start-up check.
        window.ShowPopup(QStringLiteral("E-Mail Nachricht"),
                         QStringLiteral("<b>Konto:</b> Demo-Postfach<hr><br><b>Nachrichten insgesamt:</b><IND "
                                        "x=\"150\">21<br><b>Nachrichten neu:</b><IND x=\"150\">21<br>"),
                         TPopupPreset::Summary);
        Pump(600);
        // Saved and then hidden, so it does not overlap the page pictures.
        Save(window.Popup(), QStringLiteral("popup"));
        window.Popup()->hide();
    }
    // A selected row makes the mail page show its selection state and any per-message controls.
    mails.Grid().SelectRow(2);
    Pump(200);

    // Each page id is paired with its file name; the pages are shot in this order.
    const struct
    {
        TPageId id;
        const char* name;
    } pages[] = {{TPageId::Mails, "emails"},
                 {TPageId::Accounts, "konten"},
                 {TPageId::RulesLevel, "regeln-schutzstufe"},
                 {TPageId::RulesContentFilter, "regeln-inhaltsfilter"},
                 {TPageId::RulesRules, "regeln-regeln"},
                 {TPageId::RulesFriendFoe, "regeln-freund-feind"},
                 {TPageId::RulesExternal, "regeln-externe-quellen"},
                 {TPageId::SettingsGeneral, "einstellungen-allgemeines"},
                 {TPageId::SettingsInterval, "einstellungen-pruefintervall"},
                 {TPageId::SettingsHotKeys, "einstellungen-tastaturkuerzel"},
                 {TPageId::SettingsLook, "einstellungen-aussehen"},
                 {TPageId::SettingsLogBook, "einstellungen-logbuch"},
                 {TPageId::SettingsQuarantine, "einstellungen-quarantaene"},
                 {TPageId::ImportExport, "import-export"}};
    // Local copies of a few demo messages, so the page "Quarantäne" shows rows.
    if (TAccount* account = session.Core().AccountByNumber(1)) {
        // The copies are saved before the page loop, so the quarantine page already has rows when
        // it is shot.
        TLocalMailStore& store = CheckSupport::LocalStoreOf(session.Core());
        // Takes at most four messages. Each one's raw lines are joined with CRLF and end with a
        // final CRLF.
        for (int i = 0; i < std::min(4, account->Mails.Count()); ++i)
            store.SaveCopy(account->Mails.Items(i)->RawMail.join(QStringLiteral("\r\n")).toUtf8() + "\r\n", nullptr, nullptr);
    }
    // Level 4: every sub-page of "Regeln && Filter" is shown.
    if (auto* level = qobject_cast<TLevelPage*>(window.Page(TPageId::RulesLevel)))
        level->ChooseLevel(4);
    // Level 4 stays in force for the whole loop; only the level page briefly switches to 5.
    for (const auto& page : pages) {
        window.ShowPage(page.id);
        Pump(200);
        Save(&window, QString::fromLatin1(page.name));
        if (page.id == TPageId::RulesLevel) {
            // Level 5 shows the stage switches.
            if (auto* level = qobject_cast<TLevelPage*>(window.Page(TPageId::RulesLevel))) {
                // The current level is stored and restored after the level-5 picture, so the later
                // rule pages are shot at level 4.
                const int before = session.Core().Options.FilterLevel;
                level->ChooseLevel(5);
                Pump(200);
                Save(&window, QStringLiteral("regeln-schutzstufe-5"));
                level->ChooseLevel(before);
            }
        }
        if (page.id == TPageId::RulesRules) {
            ShotDialog(QStringLiteral("dialog-suchausdruck"), [&] {
                // Built on the stack inside open(), so exec() runs modally and ShotDialog's timer
                // can grab and close it.
                TExpressionBuilderDlg builder(QStringLiteral("(Gewinn OR Preis) NEAR Euro*"), 80, &window);
                builder.SetSample(QStringLiteral("Sie haben einen Preis gewonnen: 1000 Euro!"));
                builder.exec();
            });
        }
        if (page.id == TPageId::SettingsHotKeys) {
            ShotDialog(QStringLiteral("dialog-neue-hauptversion"), [&] {
                TfmUpgradeInfo info(QStringLiteral("<h2>Halvenstor Pravon 4</h2><p>Die neue Hauptversion prüft auch "
                                                   "IMAP-Postfächer.</p><p><a href=\"https://example.org/pravon4\">"
                                                   "Mehr erfahren</a></p>"),
                                    &window);
                info.exec();
            });
        }
        if (page.id == TPageId::SettingsGeneral) {
            // The inner pages: "Löschen" is in the picture above.
            if (auto* inner = window.findChild<QTabWidget*>(QStringLiteral("pcGeneral"))) {
                // Starts at index 1 because the page picture above already shows index 0. The file
                // suffix drops the first two characters of the object name and lowercases the
                // rest: "tsAbc" gives "einstellungen-allgemeines-abc".
                for (int i = 1; i < inner->count(); ++i) {
                    inner->setCurrentIndex(i);
                    Pump(200);
                    Save(&window, QStringLiteral("einstellungen-allgemeines-") + inner->widget(i)->objectName().mid(2).toLower());
                }
                // Reset to the first tab, so the page looks as it did at the start.
                inner->setCurrentIndex(0);
            }
        }
    }
    if (auto* quarantine = qobject_cast<TQuarantinePage*>(window.Page(TPageId::SettingsQuarantine))) {
        window.ShowPage(TPageId::SettingsQuarantine);
        Pump(200);
        // Row 0 exists because of the copies saved earlier. Selecting it makes the context menu
        // show its per-row state.
        quarantine->Grid()->selectRow(0);
        ShotMenu(quarantine->Menu(), quarantine->Grid()->viewport(), QStringLiteral("menu-quarantaene"));
    }
    window.ShowPage(TPageId::Mails);
    Pump(200);

    // Every mail-page menu opens at the same spot over the grid, so the pictures line up.
    QWidget* grid = mails.Grid().View();
    ShotMenu(mails.SelectMenu(), grid, QStringLiteral("menu-auswahl"));
    ShotMenu(mails.RowMenu(), grid, QStringLiteral("menu-aktionen"));
    ShotMenu(mails.ActionsMenu(), grid, QStringLiteral("menu-aktion"));
    ShotMenu(mails.AccountMenu(), grid, QStringLiteral("menu-pruefe-konto"));

    // The safe viewer on the demo's HTML message, once per page.
    const TMailListRows& rows = mails.Grid().Model().Rows();
    // Only the first row whose subject starts with "Adventsaktion" is previewed; the break stops
    // the search.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].Subject.startsWith(QStringLiteral("Adventsaktion")))
            continue;
        mails.Grid().SelectRow(static_cast<int>(i));
        // The timer is queued before Preview, which blocks in the viewer's modal loop. Its 800 ms,
        // longer than ShotDialog's 400, gives the viewer time to render. Inside, each of the three
        // tabs is shown and saved, and then the viewer is closed.
        QTimer::singleShot(800, [] {
            auto* viewer = qobject_cast<TfrmExMsgView*>(QApplication::activeModalWidget());
            if (!viewer)
                return;
            auto* pages = viewer->findChild<QTabWidget*>(QStringLiteral("pcSource"));
            const QStringList names{QStringLiteral("vorschau-quelltext"), QStringLiteral("vorschau-html"),
                                    QStringLiteral("vorschau-raw")};
            for (int page = 0; page < names.size(); ++page) {
                pages->setCurrentIndex(page);
                Pump(300);
                Save(viewer, names[page]);
            }
            viewer->close();
        });
        mails.Preview();
        Pump(100);
        break;
    }
    // The tray may be absent, for example when no system tray is available; its menu is then
    // skipped.
    if (session.Tray())
        ShotMenu(session.Tray()->Menu(), grid, QStringLiteral("menu-tray"));

    const QString text = QStringLiteral("<b>Soll die Nachricht wirklich geladen werden?</b><br><br>Ein Beispieltext "
                                        "für die Dialoge von Pravon.");
    // Each message kind runs through ShotDialog on the same sample text, so only the dialog layout
    // differs between pictures.
    ShotDialog(QStringLiteral("dialog-frage"), [&] { window.AskQuestion(text); });
    ShotDialog(QStringLiteral("dialog-warnung"), [&] { window.AskWarning(text); });
    ShotDialog(QStringLiteral("dialog-info"), [&] { window.ShowInfo(text); });
    ShotDialog(QStringLiteral("dialog-info-zeit"), [&] { window.ShowInfoTimed(text, 5); });
    ShotDialog(QStringLiteral("dialog-fehler"), [&] { window.ShowError(text); });
    ShotDialog(QStringLiteral("dialog-unterdrueckbar"), [&] {
        TMessageSwitches switches;
        // All switches set to true, so the suppressible dialog is shown with every switch on.
        switches.fill(true);
        window.AskSuppressible(text, 1, TDialogResult::Yes, switches);
    });
    ShotDialog(QStringLiteral("dialog-ja-nein-abbrechen"), [&] {
        window.AskYesNoCancel(text, QStringLiteral("&Speichern"), QStringLiteral("&Verwerfen"), QString());
    });
    ShotDialog(QStringLiteral("dialog-eingabe"), [&] {
        QString value;
        window.PromptText(QStringLiteral("Emailadresse eingeben"), QStringLiteral("name@beispiel.de"), &value);
    });
    // The password dialogs: the prompt on its second attempt (white on red), the new-password dialog with
    // a rated entry, the on-screen keyboard.
    ShotDialog(QStringLiteral("dialog-passwort"), [&] {
        QString typed;
        window.PromptPassword(QStringLiteral("Pravon Passwort"), PasswordPrompt::AttemptHint(2), &typed);
    });
    // Queued before ShotDialog's own timer, this fires at 200 ms inside the new-password dialog's
    // modal loop. It fills both fields with the same entry, so the 400 ms grab shows a rated,
    // matching password.
    QTimer::singleShot(200, [] {
        if (auto* dialog = qobject_cast<TfmNewPwd*>(QApplication::activeModalWidget())) {
            dialog->Field1()->setText(QStringLiteral("Beispiel-Passwort7"));
            dialog->Field2()->setText(QStringLiteral("Beispiel-Passwort7"));
        }
    });
    ShotDialog(QStringLiteral("dialog-neues-passwort"), [&] {
        QString typed;
        window.PromptNewPassword(QStringLiteral("Passwort Schutz"), &typed);
    });
    ShotDialog(QStringLiteral("dialog-tastatur"), [&] {
        TKeyboardDialog keyboard(&window);
        keyboard.Execute();
    });

    // The last three dialogs come from the first-start flow and the accounts page, each grabbed
    // and closed the same way.
    ShotDialog(QStringLiteral("dialog-erster-start"), [&] { window.ShowFirstStart(); });
    ShotDialog(QStringLiteral("dialog-kontodaten-schuetzen"),
               [&] { window.AccountsPage()->chooseProtection(AccountProtection::kBound); });
    ShotDialog(QStringLiteral("dialog-email-anbieter"), [&] {
        TProviderChoice choice;
        window.AccountsPage()->ImportBox()->ChooseProvider(&choice);
    });

    // Quit and Finish shut the session down before the exit code 0 is returned.
    session.Quit();
    session.Finish();
    return 0;
}
