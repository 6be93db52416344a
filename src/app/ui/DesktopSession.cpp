// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/DesktopSession.h"

#include "app/ExitSaving.h"
#include "app/Startup.h"
#include "app/TrayState.h"
#include "app/headless/HeadlessArguments.h"
#include "app/ui/AccountImportBox.h"
#include "app/ui/AccountsPage.h"
#include "app/ui/MailPage.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TrayIcon.h"
#include "integration/SignatureDownload.h"
#include "integration/UpdateCheck.h"
#include "core/PravonCore.h"
#include "demo/DemoMailbox.h"
#include "mailview/MailClient.h"
#include "mailview/ui/MessageViewer.h"
#include "integration/MailEvents.h"
#include "platform/DefaultMailClient.h"
#include "platform/OsVersion.h"
#include "platform/SingleInstance.h"
#include "retrieval/CheckCycle.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kStartCheckDelayMs = 10000;
constexpr int kDemoStartCheckDelayMs = 1000;

} // namespace

TDesktopSession::TDesktopSession(TDesktopOptions options) : FOptions(std::move(options)) {}

TDesktopSession::~TDesktopSession()
{
    Finish();
    // Fixed order: nothing may reach the pages once the core goes, and the core needs the window (its
    // port) until it is gone; the demo server outlives both.
    FTray.reset();
    if (FWindow)
        FWindow->Hooks = TUiHooks{};
    FCore.reset();
    FWindow.reset();
    FDemo.reset();
}

QString TDesktopSession::FormFile() const
{
    return FCore ? FCore->Dirs.DataFile(QStringLiteral("Form.ini")) : QString();
}

int TDesktopSession::Start()
{
    FWindow = std::make_unique<TfmMain>();
    if (FOptions.prepareWindow)
        FOptions.prepareWindow(*FWindow);
    if (!IsSupportedOs(CurrentOsVersion())) {
        FWindow->AskQuestion(
            QStringLiteral("<b>Halvenstor Pravon kann auf diesem Betriebssystem nicht ausgeführt "
                           "werden!<br><br>Möchten Sie im Internet nachsehen, ob eine Version von "
                           "Pravon für Ihr Betriebssystem verfügbar ist?"));
        return 1;
    }
    TStartupOptions startup;
    startup.DataDir = FOptions.DataDir;
    startup.ProgramDir = FOptions.ProgramDir;
    startup.adjustAccountFile = FOptions.adjustAccountFile;
    startup.StartCheckDelayMs = FOptions.StartCheckDelayMs >= 0
                                    ? FOptions.StartCheckDelayMs
                                    : (FOptions.Demo ? kDemoStartCheckDelayMs : kStartCheckDelayMs);
    if (FOptions.Demo) {
        FDemo = std::make_unique<TDemoMailbox>();
        QString error;
        const QString messages = FOptions.ProgramDir.isEmpty()
                                     ? TDemoMailbox::DefaultMessageFolder()
                                     : QDir(FOptions.ProgramDir).filePath(QStringLiteral("demo"));
        if (!FDemo->Start(messages, &error)) {
            FWindow->ShowError(error);
            return 1;
        }
        startup.DataDir = FDemo->DataDir();
    }

    FCore = std::make_unique<TPravonCore>(*FWindow);
    FWindow->Attach(*FCore);
    FTray = std::make_unique<TTrayIcon>();
    ConnectHooks();
    FLock.SetWaitForLock(FOptions.WaitForLockMs);
    switch (RunStartup(*FCore, startup, FLock)) {
    case TStartupResult::AlreadyRunning:
        // A second start wakes the running instance and ends without touching any file.
        FLock.SendWakeUp();
        FFinished = true;
        return 0;
    case TStartupResult::ProgramFolderNotWritable:
        FFinished = true;
        return 1;
    case TStartupResult::AccountFileFailed:
        SaveOnExit(*FCore);
        FFinished = true;
        return ExitCode::AccountFile;
    case TStartupResult::Ok:
        break;
    }
    FStarted = true;
    if (TSingleInstance* instance = FLock.UserInstance()) {
        instance->StartReceiver();
        QObject::connect(instance, &TSingleInstance::WakeUpRequested, FWindow.get(), [this] {
            std::fprintf(stderr, "Pravon: Weckruf einer zweiten Programminstanz empfangen\n");
            FWindow->BringToFront();
        });
    }
    FWindow->RebuildAccountTabs();
    if (FCore->AccountCount() == 0) {
        // Nothing to check yet: the first steps, then the window opens where accounts are made.
        FWindow->ShowFirstStart();
        if (!FQuitting)
            FWindow->AccountsPage()->ImportBox()->AskForImports();
        FWindow->ShowPage(TPageId::Accounts);
        // Ended (a signal, the session's end) while the dialog was open: Exec only does the exit work.
        if (FQuitting)
            return kRunning;
    }
    // Comparisons of the account editor start working.
    FWindow->AccountsPage()->Editor().SetReady(true);
    FWindow->MailPage()->RefreshMailList();
    if (FTray->Available())
        FTray->Show();
    FWindow->UpdateTrayIcon();
    RestoreForm();
    if (!FOptions.Show)
        return kRunning;
    if (!FCore->Options.StartMinimized)
        FWindow->show();
    else if (!FWindow->FMinimizeToTray)
        FWindow->showMinimized(); // without a tray a hidden window could not be reached
    return kRunning;
}

void TDesktopSession::ConnectHooks()
{
    TfmMain& window = *FWindow;
    window.onQuitRequested = [this] { Quit(); };
    window.onShown = [this] { AfterShown(); };
    window.FMinimizeToTray = FTray->Available();
    TPravonCore& core = *FCore;
    core.SettingsHooks.defaultMailClient = [] { return GetDefaultMailClient(); };
    // The fetch holds the checking flag while the viewer is open. A hidden window owns no dialog.
    core.Port().Hooks.Check.openViewer = [&core, &window](const QByteArray& message, bool html, int, int) {
        ShowMessageViewer(core, message, html, core.Port().SpeechAvailable(), window.isVisible() ? &window : nullptr);
    };
    TTrayIcon& tray = *FTray;
    window.updateTray = [&core, &tray] { tray.Apply(TrayStateOf(core)); };
    window.updateTrayForAccount = [&core, &tray](int number, bool checking) {
        if (const auto state = CheckingTrayState(core, number, checking))
            tray.Apply(*state);
    };
    window.showTrayBalloon = [&tray](const QString& title, const QString& text, TBalloonIcon icon, int msecs) {
        return tray.ShowBalloon(title, text, icon, msecs);
    };
    TTrayCallbacks callbacks;
    callbacks.showMails = [&window] { window.ShowMails(); };
    callbacks.checkMenuItems = [&core] { return AccountMenuItems(core, true); };
    callbacks.activateItem = [&core](const TAccountMenuItem& item) { ActivateAccountMenuItem(core, item); };
    callbacks.autocheckOn = [&core] { return core.Options.AutoCheck; };
    callbacks.toggleAutocheck = [&core, &window](bool on) {
        core.Options.AutoCheck = on;
        window.UpdateTrayIcon();
    };
    callbacks.help = [&window] { window.ShowHelpTopic(0); };
    callbacks.newMail = [&core, &window] {
        NewMailCommand(core);
        window.showMinimized();
    };
    callbacks.mailClient = [&core] { StartMailClient(core, -1); };
    // The menu's own slot is still on the stack: the end runs once it has returned.
    callbacks.quit = [this] {
        QTimer::singleShot(0, FWindow.get(), [this] {
            // Unsaved changes of the page shown are asked about, as when the window is closed.
            if (FWindow->MayLeavePage())
                Quit();
        });
    };
    tray.SetCallbacks(std::move(callbacks));
    // The session manager's end of the session ends the program like "Beenden".
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, FWindow.get(), [this](QSessionManager&) { Quit(); });
}

void TDesktopSession::AfterShown()
{
    if (!FCore)
        return;
    const bool first = !FShownOnce;
    FShownOnce = true;
    if (FCore->FFirstStart && first && !FOptions.Demo) {
        FWindow->ShowPage(TPageId::Accounts);
        FCore->FHelpTopic = 2;
        FWindow->ShowHelpTopic(14);
    }
    if (first && FCore->AccountCount() == 0 && onNoAccount)
        onNoAccount();
    FWindow->AccountsPage()->ImportBox()->OfferRequestedImports();
    // Once per start, after the window is up (the downloads pump events): new signatures, the note about a
    // new main version, and the update check ten seconds later. The demo stays on this machine.
    if (first && !FOptions.Demo) {
        QTimer::singleShot(0, FWindow.get(), [this] {
            if (!FCore || FQuitting)
                return;
            if (FCore->Options.CheckVirus)
                DownloadSignatures(*FCore, false);
            if (!FQuitting)
                CheckMainVersion(*FCore, FWindow->UpdateActions());
        });
        if (FCore->Options.CheckUpdate)
            FWindow->StartUpdateTimer();
    }
    if (afterShown)
        afterShown(first);
}

void TDesktopSession::Quit()
{
    if (FQuitting)
        return;
    FQuitting = true;
    if (FCore) {
        FCore->FEnding = true;
        FCore->Check.GlobalTimer.stop();
        for (int n = 1; n <= FCore->AccountCount(); ++n)
            FCore->AccountByNumber(n)->StopTimer();
        if (FCore->FPlayingEvents)
            StopMailEvents(*FCore);
        // A running check or deletion ends at its next wait; nothing is deleted on the server.
        if (FCore->FChecking || FCore->FDeleting)
            PressStop(*FCore);
    }
    if (FWindow) {
        FWindow->CloseFirstStart();
        FWindow->hide();
    }
    // Leaves every event loop; the exit work runs in Exec once the waits have unwound. Without the
    // session's own loop (tests) the caller runs Finish.
    if (FInExec)
        QCoreApplication::exit(0);
}

int TDesktopSession::Exec()
{
    if (FQuitting) {
        Finish();
        return 0;
    }
    FInExec = true;
    const int rc = QApplication::exec();
    FInExec = false;
    Finish();
    return rc;
}

void TDesktopSession::Finish()
{
    if (FFinished || !FStarted)
        return;
    FFinished = true;
    SaveForm();
    const QStringList failures = SaveOnExit(*FCore);
    for (const QString& failure : failures)
        std::fprintf(stderr, "Pravon: %s\n", failure.toLocal8Bit().constData());
}

void TDesktopSession::RestoreForm()
{
    QSettings form(FormFile(), QSettings::IniFormat);
    form.beginGroup(QStringLiteral("MainForm"));
    const QRect stored(form.value(QStringLiteral("Left"), -1).toInt(), form.value(QStringLiteral("Top"), -1).toInt(),
                       form.value(QStringLiteral("Width"), 0).toInt(), form.value(QStringLiteral("Height"), 0).toInt());
    const bool maximized = form.value(QStringLiteral("Maximized"), false).toBool();
    form.endGroup();
    if (stored.width() < 200 || stored.height() < 150)
        return;
    // Kept on screen: a placement from a screen that is gone is moved onto the primary one.
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersected(stored).width() >= 100)
            visible = true;
    }
    QRect rect = stored;
    if (!visible) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            rect.setSize(rect.size().boundedTo(available.size()));
            rect.moveCenter(available.center());
        }
    }
    FWindow->setGeometry(rect);
    if (maximized)
        FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
}

void TDesktopSession::SaveForm()
{
    if (!FWindow || !FCore || FCore->FAbort)
        return;
    QSettings form(FormFile(), QSettings::IniFormat);
    const QRect normal = FWindow->normalGeometry().isValid() ? FWindow->normalGeometry() : FWindow->geometry();
    form.beginGroup(QStringLiteral("MainForm"));
    form.setValue(QStringLiteral("Left"), normal.left());
    form.setValue(QStringLiteral("Top"), normal.top());
    form.setValue(QStringLiteral("Width"), normal.width());
    form.setValue(QStringLiteral("Height"), normal.height());
    form.setValue(QStringLiteral("Maximized"), FWindow->isMaximized());
    form.endGroup();
    form.sync();
}
