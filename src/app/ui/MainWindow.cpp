// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/MainWindow.h"

#include "app/StartupInstance.h"
#include "app/TrayState.h"
#include "app/ui/AccountsPage.h"
#include "app/ui/FirstStart.h"
#include "app/ui/MailPage.h"
#include "app/ui/OptionsPages.h"
#include "app/ui/SettingsFrame.h"
#include "app/ui/TextPrompt.h"
#include "app/ui/YesNoDialog.h"
#include "core/ui/ImageList.h"
#include "crypto/ui/NewPasswordDlg.h"
#include "crypto/ui/PasswordDlg.h"
#include "integration/HotKeys.h"
#include "integration/PopupText.h"
#include "integration/ui/AlertPopup.h"
#include "integration/ui/DesktopNotifier.h"
#include "integration/ui/GlobalHotKeys.h"
#include "integration/ui/LogBookPage.h"
#include "integration/ui/UpgradeInfoDlg.h"
#include "platform/ProgramLauncher.h"
#include "platform/SoundOutput.h"
#include "platform/SpeechEngine.h"
#include "storage/ui/ImportExportPage.h"
#include "storage/ui/PortableCopyRun.h"
#include "storage/ui/QuarantinePage.h"
#include "core/PravonCore.h"
#include "mailview/ui/MailGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One row of the page table: which tab page it is, which tab group holds it, the tab caption, the
// object name used to find its widget, and the help topic shown for it. A row whose Parent equals
// its Id is a top-level tab; any other row sits inside the Rules or the Settings tab group.
struct TPageInfo
{
    TPageId Id;
    TPageId Parent; // itself for a top page
    const char* Caption;
    const char* Name;
    // Copied into FCore->FHelpTopic when the page is shown and turned into a file name by
    // ShowHelpTopic, e.g. 3 becomes "topic03.html".
    int HelpTopic;
};

// Captions as the tabs show them ("&&" is one "&").
const TPageInfo kPages[] = {
    {TPageId::Mails, TPageId::Mails, "E-Mails", "tsMails", 1},
    {TPageId::Accounts, TPageId::Accounts, "E-Mail Konten", "tsAccounts", 2},
    {TPageId::Rules, TPageId::Rules, "Regeln && Filter", "tsRules", 3},
    {TPageId::RulesLevel, TPageId::Rules, "Schutzstufe", "tsLevel", 3},
    {TPageId::RulesContentFilter, TPageId::Rules, "Intelligenter Inhaltsfilter", "tsContentFilter", 4},
    {TPageId::RulesRules, TPageId::Rules, "Regeln", "tsRuleList", 5},
    {TPageId::RulesFriendFoe, TPageId::Rules, "Freund-Feind-Liste", "tsFriendFoe", 6},
    {TPageId::RulesExternal, TPageId::Rules, "Externe Quellen", "tsExternal", 7},
    {TPageId::Settings, TPageId::Settings, "Einstellungen", "tsSettings", 8},
    {TPageId::SettingsGeneral, TPageId::Settings, "Allgemeines", "tsGeneral", 8},
    {TPageId::SettingsInterval, TPageId::Settings, "Prüfintervall / Online-Status", "tsInterval", 9},
    {TPageId::SettingsHotKeys, TPageId::Settings, "Tastaturkürzel", "tsHotKeys", 10},
    {TPageId::SettingsLook, TPageId::Settings, "Aussehen", "tsLook", 11},
    {TPageId::SettingsLogBook, TPageId::Settings, "LogBuch", "tsLogBook", 12},
    {TPageId::SettingsQuarantine, TPageId::Settings, "Quarantäne", "tsQuarantine", 13},
    {TPageId::ImportExport, TPageId::ImportExport, "Import/Export", "tsImportExport", 15},
};

// Linear search of kPages; an id with no row falls back to the first row (the mail page), so
// callers always get a usable reference and never need a null check.
const TPageInfo& InfoOf(TPageId id)
{
    for (const TPageInfo& info : kPages) {
        if (info.Id == id)
            return info;
    }
    return kPages[0];
}

QString Caption(const TPageInfo& info)
{
    return QString::fromUtf8(info.Caption);
}

// Accessible names and placeholder titles need the text as read, e.g. "Regeln && Filter" becomes
// "Regeln & Filter"; tab captions keep the doubled form, which the tab shows as one ampersand.
QString PlainCaption(const TPageInfo& info)
{
    return Caption(info).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace

// Builds only the status bar (stretching text label, then a hidden progress bar and a hidden
// "encrypted" label on the right) and the popup, sound and speech objects; the pages come later
// from Attach. The speech engine is given the sound output it is built with.
TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Halvenstor Pravon"));
    resize(1000, 660);
    FStatusLabel = new QLabel(this);
    FStatusLabel->setObjectName(QStringLiteral("StatusText"));
    FStatusLabel->setTextFormat(Qt::PlainText);
    FStatusLabel->setAccessibleName(QStringLiteral("Status"));
    statusBar()->addWidget(FStatusLabel, 1);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbStatus"));
    FProgress->setAccessibleName(QStringLiteral("Fortschritt"));
    FProgress->setMaximumWidth(160);
    FProgress->setVisible(false);
    statusBar()->addPermanentWidget(FProgress);
    FEncryptedLabel = new QLabel(QStringLiteral("verschlüssellt"), this);
    FEncryptedLabel->setObjectName(QStringLiteral("lblEncrypted"));
    FEncryptedLabel->setAccessibleName(QStringLiteral("verschlüssellt"));
    FEncryptedLabel->setVisible(false);
    statusBar()->addPermanentWidget(FEncryptedLabel);
    FPopup = std::make_unique<TAlertPopup>();
    FSound = std::make_unique<TSoundOutput>();
    FSpeech = std::make_unique<TSpeechEngine>(FSound.get());
    // Links clicked in the popup take the same route as links from desktop notifications:
    // FollowLink.
    connect(FPopup.get(), &TAlertPopup::LinkActivated, this, [this](const QString& href) { FollowLink(href); });
    if (TDesktopNotifier::Wanted())
        UseDesktopNotifications(QDBusConnection::sessionBus());
}

TfmMain::~TfmMain()
{
    // The core may outlive the pages by a moment during teardown: no hook may reach them any more.
    Hooks = TUiHooks{};
    // Pops every override cursor still set, so no wait cursor remains after the window is gone.
    SetBusyCursor(false);
}

// Returns a widget with no parent; adding it as a tab reparents it. The title is escaped because
// the label renders the "<b>" markup as rich text.
QWidget* TfmMain::MakePlaceholder(const QString& title)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), page);
    label->setObjectName(QStringLiteral("lblPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

// Builds one placeholder tab per kPages row, then swaps the real pages in with InstallPage and
// wires the core's Hooks to the mail page and this window. The order matters: InstallPage finds a
// page's slot only through the placeholder made by the loop, and settings pages need
// FSettingsFrame, which the loop creates.
void TfmMain::Attach(TPravonCore& core)
{
    FCore = &core;
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcMain"));
    FPages->setAccessibleName(QStringLiteral("Seiten"));
    // Created without a parent; adding it as the Rules tab later makes it a child of FPages, so
    // Page() can find its pages.
    FRulesPages = new QTabWidget;
    FRulesPages->setObjectName(QStringLiteral("pcRules"));
    FRulesPages->setAccessibleName(QStringLiteral("Regeln && Filter"));
    FSettingsPages = new QTabWidget;
    FSettingsPages->setObjectName(QStringLiteral("pcSettings"));
    FSettingsPages->setAccessibleName(QStringLiteral("Einstellungen"));

    FMailPage = new TMailPage(core, *this);
    // Tabs appear in table order, and each group's own row comes before its children, so the group
    // widget is already a tab when its children are added.
    for (const TPageInfo& info : kPages) {
        QWidget* page = nullptr;
        if (info.Id == TPageId::Mails) {
            page = FMailPage;
        } else if (info.Id == TPageId::Rules) {
            page = FRulesPages;
        } else if (info.Id == TPageId::Settings) {
            // The Settings tab shows this frame, which wraps FSettingsPages; its callback
            // refreshes every registered option page.
            FSettingsFrame = new TSettingsFrame(core, FSettingsPages, [this] { RefreshOptionPages(); });
            page = FSettingsFrame;
        } else if (info.Id == TPageId::Accounts) {
            page = new QWidget;
            auto* layout = new QVBoxLayout(page);
            FAccountTabs = new QTabBar(page);
            FAccountTabs->setObjectName(QStringLiteral("tcAccounts"));
            FAccountTabs->setAccessibleName(QStringLiteral("Konten"));
            FAccountTabs->setExpanding(false);
            layout->addWidget(FAccountTabs);
            auto* editor = MakePlaceholder(QStringLiteral("Kontodaten"));
            editor->setObjectName(QStringLiteral("pnlAccountEditor"));
            layout->addWidget(editor, 1);
        } else {
            page = MakePlaceholder(PlainCaption(info));
        }
        // Page() finds pages by this name with a recursive search under FPages, so each Name in
        // kPages has to be unique there.
        page->setObjectName(QString::fromLatin1(info.Name));
        page->setAccessibleName(PlainCaption(info));
        // Own Id as parent means a top tab; Rules children go to FRulesPages; every other row
        // lands in FSettingsPages.
        if (info.Parent == info.Id)
            FPages->addTab(page, Caption(info));
        else if (info.Parent == TPageId::Rules)
            FRulesPages->addTab(page, Caption(info));
        else
            FSettingsPages->addTab(page, Caption(info));
    }
    setCentralWidget(FPages);
    // All three levels report to PageChanged, so switching a sub-tab is guarded in the same way as
    // switching a main tab.
    connect(FPages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    connect(FRulesPages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    connect(FSettingsPages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });

    FLogBook = new TLogBookPage(core);
    InstallPage(TPageId::SettingsLogBook, FLogBook);
    AddOptionsRefresh([logBook = FLogBook] { logBook->ShowOptions(); });
    // These pages get the address of this window's chooseFile member, not a copy of it, so a
    // chooser set on the window after Attach still reaches them.
    auto* quarantine = new TQuarantinePage(core, &chooseFile);
    InstallPage(TPageId::SettingsQuarantine, quarantine);
    AddOptionsRefresh([quarantine] { quarantine->ShowOptions(); });
    auto* importExport = new TImportExportPage(core, &chooseFile);
    importExport->restartProgram = [this] {
        // The new run waits until this one has ended and released the data folder.
        if (StartProgram(QCoreApplication::applicationFilePath(), {TInstanceLock::WaitArgument()}))
            RequestQuit();
    };
    // A portable copy does not copy itself.
    for (const bool withPassword : {true, false})
        importExport->PortableButton(withPassword)->setEnabled(!core.IsPortable());
    importExport->PortableHint()->setText(
        core.IsPortable() ? QStringLiteral("Diese Version ist bereits eine portable Version.")
                          : QStringLiteral("Kopiert Pravon mit Ihren Einstellungen, Listen, Regeln und Konten auf ein "
                                           "Laufwerk Ihrer Wahl, zum Beispiel einen USB-Stick. Die verschlüsselte "
                                           "Version schützt die Kontodaten mit einem Passwort."));
    // A folder chooser is passed on only when the page has one; its callable ignores the second
    // argument. Without it, an empty chooser is handed to the portable copy.
    connect(importExport, &TImportExportPage::createPortableRequested, this, [this, importExport](bool withPassword) {
        PortableCopyRun::TChooseFolder choose;
        if (importExport->chooseFolder)
            choose = [importExport](const QString& title, const QString&) { return importExport->chooseFolder(title); };
        if (FCore)
            PortableCopyRun::CreatePortableCopy(this, *FCore, withPassword, choose);
    });
    InstallPage(TPageId::ImportExport, importExport);
    InstallOptionsPages(*this, core);
    // The page takes the account tab bar over from the placeholder.
    FAccountsPage = new TAccountsPage(core, *this);
    InstallPage(TPageId::Accounts, FAccountsPage);
    // Leaving the accounts tab is allowed only when its editor agrees; see MayLeavePage and
    // PageChanged.
    SetPageLeaveGuard(TPageId::Accounts, [this] { return FAccountsPage->Editor().MayLeavePage(); });
    // PageChanged compares new tab states against this value, so it has to start as the page shown
    // after the swaps above.
    FShownPage = LeafPage();

    // The hooks capture the raw mail page pointer; the destructor empties Hooks so the core cannot
    // call them after the pages are gone.
    TMailPage* mails = FMailPage;
    TCheckHooks& check = Hooks.Check;
    check.clearMailList = [mails] { mails->ClearMailList(); };
    check.refreshMailList = [mails] { mails->RefreshMailList(); };
    check.checkFinished = [mails] { mails->ShowAccountSummary(true, false, false); };
    check.mailRows = [mails] { return mails->MailRows(); };
    check.showStopButton = [mails](bool visible) { mails->ShowStopButton(visible); };
    check.circularProgress = [mails](int position, int maximum) { mails->ShowProgress(position, maximum); };
    // The text passed in is ignored; the tray icon is worked out again from the current state.
    check.setTrayHint = [this](const QString&) { UpdateTrayIcon(); };
    check.showCheckTime = [mails](const QString& time) { mails->ShowCheckTime(time); };
    Hooks.Classify.refreshMailList = [mails] { mails->RefreshMailList(); };
    Hooks.Classify.showKnowledge = [mails](const QString& text) { mails->ShowKnowledge(text); };
    Hooks.Settings.applyMailListColumns = [mails](const TOptions& options) { mails->ApplyColumnSettings(options); };
    Hooks.Settings.applyLayout = [this, mails](const TOptions& options) {
        mails->ApplyLayout(options);
        RefreshOptionPages();
    };
    Hooks.Settings.clearChangedMark = [this] { FSettingsFrame->ClearChanged(); };
    // Show command: 2 when minimised, 3 when maximised, else 1. QRect's right() and bottom() are
    // inclusive, so one is added to store edges that lie past the window. Example: normal geometry
    // at 100,50 with size 1000x660 gives right() 1099 and bottom() 709, stored as "0, 1, -1, -1,
    // -1, -1, 100, 50, 1100, 710".
    Hooks.Settings.collectFromUi = [this, mails](TOptions& options) {
        mails->CollectWidths(options);
        const QRect normal = normalGeometry();
        const int show = isMinimized() ? 2 : (isMaximized() ? 3 : 1);
        // Flags, show command, minimised and maximised positions, then the normal rectangle.
        options.Placement = QStringLiteral("0, %1, -1, -1, -1, -1, %2, %3, %4, %5")
                                .arg(show)
                                .arg(normal.left())
                                .arg(normal.top())
                                .arg(normal.right() + 1)
                                .arg(normal.bottom() + 1);
    };
    // Any loaded account rebuilds every tab, so the tab count follows AccountCount.
    Hooks.accountLoaded = [this](int, TAccount&) { RebuildAccountTabs(); };
    // A pressed global hot key runs the action the options map to its number; the keys are
    // registered when the core calls registerHotKeys with the options.
    FHotKeys = std::make_unique<TGlobalHotKeys>();
    FHotKeys->pressed = [this](int number) { RunHotKeyAction(number); };
    Hooks.Settings.registerHotKeys = [this](const TOptions& options) { FHotKeys->Register(options.HotKey); };
}

// Swaps the placeholder tab for the given page at the same index, so the tab order from kPages is
// kept. If no tab holds the placeholder, the method returns without inserting the page. Pages
// inside Settings are also handed to the settings frame's WatchControls.
void TfmMain::InstallPage(TPageId id, QWidget* page)
{
    const TPageInfo& info = InfoOf(id);
    QTabWidget* tabs = info.Parent == info.Id ? FPages : (info.Parent == TPageId::Rules ? FRulesPages : FSettingsPages);
    QWidget* old = Page(id);
    const int index = tabs->indexOf(old);
    if (index < 0)
        return;
    page->setObjectName(QString::fromLatin1(info.Name));
    page->setAccessibleName(PlainCaption(info));
    tabs->removeTab(index);
    tabs->insertTab(index, page, Caption(info));
    // deleteLater rather than delete: the swap can happen while the old widget is still handling
    // an event.
    old->deleteLater();
    if (info.Parent == TPageId::Settings && info.Id != TPageId::Settings)
        FSettingsFrame->WatchControls(page);
}

// Recursive search by object name under FPages; returns null before Attach has created FPages.
QWidget* TfmMain::Page(TPageId id) const
{
    return FPages ? FPages->findChild<QWidget*>(QString::fromLatin1(InfoOf(id).Name)) : nullptr;
}

// Only sub-tabs can be hidden; a top-level row returns here without change.
void TfmMain::SetPageVisible(TPageId id, bool visible)
{
    const TPageInfo& info = InfoOf(id);
    if (info.Parent == info.Id)
        return;
    QTabWidget* tabs = info.Parent == TPageId::Rules ? FRulesPages : FSettingsPages;
    const int index = tabs->indexOf(Page(id));
    if (index >= 0)
        tabs->setTabVisible(index, visible);
}

int TfmMain::HelpTopicOf(TPageId id)
{
    return InfoOf(id).HelpTopic;
}

// Switching tabs fires PageChanged, which may refuse the switch and put the old page back. The
// help topic therefore comes from FShownPage, not from id. A named control is highlighted only
// when the target, or a child of the target group, is the page shown now.
void TfmMain::ShowPage(TPageId id, const QString& controlName)
{
    const TPageInfo& info = InfoOf(id);
    QWidget* page = Page(id);
    if (!page)
        return;
    if (info.Parent != info.Id) {
        FPages->setCurrentWidget(Page(info.Parent));
        (info.Parent == TPageId::Rules ? FRulesPages : FSettingsPages)->setCurrentWidget(page);
    } else {
        FPages->setCurrentWidget(page);
    }
    // The page shown may have refused to be left.
    const TPageInfo& shown = InfoOf(FShownPage);
    if (FCore)
        FCore->FHelpTopic = shown.HelpTopic;
    if (controlName.isEmpty() || (shown.Id != id && shown.Parent != id))
        return;
    QWidget* control = page->findChild<QWidget*>(controlName);
    if (!control)
        return;
    // Only on X11 is the pointer moved to the centre of the control; other platforms just get the
    // focus.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        QCursor::setPos(control->mapToGlobal(control->rect().center()));
    control->setFocus(Qt::OtherFocusReason);
    const QString sheet = control->styleSheet();
    // Yellow background for 1.5 seconds, then the saved sheet comes back. The timer has the
    // control as context, so it is dropped if the control is destroyed first.
    control->setStyleSheet(sheet + QStringLiteral("; background-color: #fff3a0;"));
    QTimer::singleShot(1500, control, [control, sheet] { control->setStyleSheet(sheet); });
}

// Goes down one level when a group is on top; for Settings the top tab is the frame, and the pages
// live in FSettingsPages. Returns the mail page when nothing matches, including before Attach.
TPageId TfmMain::LeafPage() const
{
    QWidget* current = FPages ? FPages->currentWidget() : nullptr;
    if (current == FRulesPages)
        current = FRulesPages->currentWidget();
    else if (current == FSettingsFrame)
        current = FSettingsPages->currentWidget();
    for (const TPageInfo& info : kPages) {
        if (current && current->objectName() == QString::fromLatin1(info.Name))
            return info.Id;
    }
    return TPageId::Mails;
}

// One guard per page: setting a guard again replaces the old one instead of adding a second.
void TfmMain::SetPageLeaveGuard(TPageId id, std::function<bool()> mayLeave)
{
    for (auto& guard : FLeaveGuards) {
        if (guard.first == id) {
            guard.second = std::move(mayLeave);
            return;
        }
    }
    FLeaveGuards.emplace_back(id, std::move(mayLeave));
}

// Asks only the guard of the page last accepted as shown; pages with no guard, or an empty one,
// may always be left.
bool TfmMain::MayLeavePage()
{
    for (const auto& guard : FLeaveGuards) {
        if (guard.first == FShownPage && guard.second) {
            // The guard's question pumps events: a copy outlives a guard replaced meanwhile.
            const std::function<bool()> mayLeave = guard.second;
            return mayLeave();
        }
    }
    return true;
}

// Runs on every tab change at any level. The flag blocks re-entry, because switching back calls
// setCurrentWidget, which fires currentChanged again. After a refusal the method returns, leaving
// FShownPage and the help topic as they were.
void TfmMain::PageChanged()
{
    if (!FCore || !FPages || FRevertingPage)
        return;
    const TPageId next = LeafPage();
    if (next != FShownPage) {
        // The tab widgets have switched already; a refused leave switches back.
        FRevertingPage = true;
        const TPageId left = FShownPage;
        const bool leave = MayLeavePage();
        if (!leave) {
            const TPageInfo& info = InfoOf(left);
            if (info.Parent != info.Id) {
                FPages->setCurrentWidget(Page(info.Parent));
                (info.Parent == TPageId::Rules ? FRulesPages : FSettingsPages)->setCurrentWidget(Page(left));
            } else {
                FPages->setCurrentWidget(Page(left));
            }
        }
        FRevertingPage = false;
        if (!leave)
            return;
        // The question may have switched pages itself: take the page shown now.
        FShownPage = LeafPage();
        // PageEntered runs only when the accounts page newly becomes the shown page, not on later
        // changes while it stays on top.
        if (FShownPage == TPageId::Accounts && FAccountsPage)
            FAccountsPage->PageEntered();
    }
    // Reached after every accepted change, or when the leaf page did not change; showing the mail
    // tab marks all mails as seen.
    FCore->FHelpTopic = InfoOf(FShownPage).HelpTopic;
    if (FPages->currentWidget() == FMailPage)
        FCore->MarkAllSeen();
}

// Modal. The dialog lives on the stack for the length of exec, and FFirstStart points to it so
// CloseFirstStart can close it from a handler that runs during exec. It has no parent while the
// main window is hidden.
void TfmMain::ShowFirstStart()
{
    if (firstStartOverride) {
        firstStartOverride();
        return;
    }
    TfmFirstStart dialog(isVisible() ? this : nullptr);
    FFirstStart = &dialog;
    dialog.exec();
}

void TfmMain::CloseFirstStart()
{
    if (FFirstStart)
        FFirstStart->reject();
}

// The file name uses two zero-padded digits: topic 3 gives "help/topic03.html", topic 15 gives
// "topic15.html". A topic below 1 or a missing file falls back to index.html. An openHelpFile hook
// receives the path with no second existence check.
void TfmMain::ShowHelpTopic(int topic)
{
    const QString folder = (FCore ? FCore->Dirs.ProgramDir : QCoreApplication::applicationDirPath() + QLatin1Char('/')) +
                           QStringLiteral("help/");
    QString file = folder + QStringLiteral("topic%1.html").arg(topic, 2, 10, QLatin1Char('0'));
    if (topic < 1 || !QFileInfo::exists(file))
        file = folder + QStringLiteral("index.html");
    if (openHelpFile) {
        openHelpFile(file);
        return;
    }
    if (!QFileInfo::exists(file)) {
        ShowError(QStringLiteral("Die Hilfe wurde nicht gefunden: ") + file.toHtmlEscaped());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// Signals are blocked while tabs are added and removed, so the tab bar reports no current-tab
// changes during the rebuild. Tabs are trimmed or padded at the end to AccountCount, then each is
// filled in; tab index n-1 belongs to account number n.
void TfmMain::RebuildAccountTabs()
{
    if (!FAccountTabs || !FCore)
        return;
    const QSignalBlocker block(FAccountTabs);
    while (FAccountTabs->count() > FCore->AccountCount())
        FAccountTabs->removeTab(FAccountTabs->count() - 1);
    while (FAccountTabs->count() < FCore->AccountCount())
        FAccountTabs->addTab(QString());
    for (int n = 1; n <= FCore->AccountCount(); ++n)
        UpdateAccountTab(n, false);
}

// Help topic 1 is the mail page's topic in kPages. Unviewed counts are cleared only if, two
// seconds later, the mail tab is still on top and the window is not minimised, so a brief glance
// does not clear them.
void TfmMain::ShowMails()
{
    if (FPages)
        FPages->setCurrentWidget(FMailPage);
    if (FCore) {
        FCore->FHelpTopic = 1;
        FCore->FMinimized = false;
        FCore->FSelfMinimized = false;
    }
    showNormal();
    raise();
    activateWindow();
    if (FCore)
        FCore->MarkAllSeen();
    QTimer::singleShot(2000, this, [this] {
        if (!FCore || FPages->currentWidget() != FMailPage || isMinimized())
            return;
        for (int n = 1; n <= FCore->AccountCount(); ++n)
            FCore->AccountByNumber(n)->UnviewedMails = 0;
        UpdateTrayIcon();
    });
}

// Action numbers 1 to 6; any other number does nothing. Action 5 clicks the mail page's
// start-program button when one exists. Action 6 toggles: FSelfMinimized marks a minimise done by
// this action, and the next call restores the window.
void TfmMain::RunAction(int index)
{
    if (!FCore || !FMailPage)
        return;
    switch (index) {
    case 1:
        ShowMails();
        break;
    case 2:
        // The end of the check shows the summary of the accounts with new messages.
        FMailPage->CheckAllAccounts();
        break;
    case 3:
        FMailPage->ShowAccountSummary(false, false, true);
        break;
    case 4:
        FMailPage->DeleteSpamRows();
        break;
    case 5:
        if (auto* client = FMailPage->findChild<QAbstractButton*>(QStringLiteral("btnStartProgram")))
            client->click();
        break;
    case 6:
        if (FCore->FSelfMinimized) {
            ShowMails();
        } else {
            FCore->FSelfMinimized = true;
            showMinimized();
        }
        break;
    default:
        break;
    }
}

// Callbacks for CheckForUpdate. showMainVersion returns the dialog's "never again" choice, or the
// override's answer when one is set.
TUpdateActions TfmMain::UpdateActions()
{
    TUpdateActions actions;
    actions.showBanner = [this](const QString& url) {
        if (FMailPage)
            FMailPage->ShowUpdateBanner(url);
    };
    actions.openUrl = [this](const QString& url) { OpenWebPage(url); };
    actions.showMainVersion = [this](const QString& html, const QString& url) {
        if (showMainVersionOverride)
            return showMainVersionOverride(html, url);
        TfmUpgradeInfo dialog(html, this);
        dialog.openUrl = [this](const QString& link) { OpenWebPage(link); };
        dialog.exec();
        return dialog.NeverAgain();
    };
    return actions;
}

// The chooseFile hook takes precedence; without it a native open dialog runs, and a cancelled one
// returns an empty string.
QString TfmMain::ChooseFile(const QString& title, const QString& folder, const QString& filter)
{
    return chooseFile ? chooseFile(title, folder, filter) : QFileDialog::getOpenFileName(this, title, folder, filter);
}

void TfmMain::OpenWebPage(const QString& url)
{
    // Addresses from a server: only web pages reach the browser.
    if (!UpdateCheck::IsWebLink(url))
        return;
    // The openWebPage hook replaces the system browser call entirely.
    if (openWebPage)
        openWebPage(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

// The timer is created once and reused. Each start resets the count. Ticks while a check is
// running are not counted, and the update check starts on the first tick after ten counted ones.
// With no mail check running, that is about eleven seconds after the start; a five-second check in
// between pushes it to about sixteen.
void TfmMain::StartUpdateTimer()
{
    if (!FUpdateTimer) {
        FUpdateTimer = new QTimer(this);
        FUpdateTimer->setInterval(1000);
        connect(FUpdateTimer, &QTimer::timeout, this, [this] {
            if (!FCore)
                return;
            if (FUpdateTicks >= 10) {
                StopUpdateTimer();
                CheckForUpdate(*FCore, false, UpdateActions());
            } else if (!FCore->FChecking) {
                ++FUpdateTicks; // the ten seconds count only while no check runs
            }
        });
    }
    FUpdateTicks = 0;
    FUpdateTimer->start();
}

// Resets the count as well, so a stopped timer never resumes partway.
void TfmMain::StopUpdateTimer()
{
    if (FUpdateTimer)
        FUpdateTimer->stop();
    FUpdateTicks = 0;
}

bool TfmMain::UpdateTimerActive() const
{
    return FUpdateTimer && FUpdateTimer->isActive();
}

// The hot key's number is mapped to an action number through Options.HotKeyAction and then run
// like a menu action.
void TfmMain::RunHotKeyAction(int number)
{
    if (FCore)
        RunAction(HotKeys::ActionOfHotKey(FCore->Options.HotKeyAction, number));
}

// Runs once: FQuitting is never cleared here, so later requests do nothing. With no
// onQuitRequested hook, nothing happens at all.
void TfmMain::RequestQuit()
{
    if (FQuitting)
        return;
    FQuitting = true;
    if (onQuitRequested)
        onQuitRequested();
}

// The event is always ignored, so Qt never closes the window itself. A refused page leave keeps
// the program running.
void TfmMain::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program; the session tears everything down once the stack has unwound.
    event->ignore();
    if (!MayLeavePage())
        return;
    RequestQuit();
}

// Hiding waits for the next event-loop turn and checks again, because the window may have been
// restored in between.
void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !FCore)
        return;
    if (isMinimized()) {
        FCore->FMinimized = true;
        // Without a tray the minimised window stays in the task bar, so it is never out of reach.
        if (FMinimizeToTray)
            QTimer::singleShot(0, this, [this] {
                if (isMinimized())
                    hide();
            });
    } else {
        FCore->FMinimized = false;
    }
}

// Runs on every show, not only the first. The hook is checked again when the deferred call fires,
// since it may have been cleared by then.
void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (onShown)
        QTimer::singleShot(0, this, [this] {
            if (onShown)
                onShown();
        });
}

// F1 opens help for the page last shown, F5 checks all accounts, and the platform undo key undoes
// mail marks; every other key goes to QMainWindow.
void TfmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(FCore ? FCore->FHelpTopic : 1);
        return;
    }
    if (event->key() == Qt::Key_F5 && FMailPage) {
        FMailPage->CheckAllAccounts();
        return;
    }
    if (event->matches(QKeySequence::Undo) && FMailPage) {
        FMailPage->UndoMarks();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The accessible name follows the text so screen readers announce it, and falls back to "Status"
// when the text is empty. The label is plain text, so markup in messages is shown as typed.
void TfmMain::SetStatusText(const QString& text)
{
    FStatusLabel->setText(text);
    FStatusLabel->setAccessibleName(text.isEmpty() ? QStringLiteral("Status") : text);
}

// Only numbers from 1 up to the tab count change a tab. The tray is updated even when the tab was
// skipped.
void TfmMain::UpdateAccountTab(int accountNumber, bool checking)
{
    if (FCore && FAccountTabs && accountNumber >= 1 && accountNumber <= FAccountTabs->count()) {
        if (const auto tab = AccountTabStateOf(*FCore, accountNumber, checking)) {
            // Indexed by the tab state's Image value cast to int, so this order has to match that
            // enumeration's order.
            static constexpr TImage kImages[] = {TImage::MailOpen, TImage::MailClosed, TImage::MailDisabled,
                                                 TImage::MailFlash, TImage::MailError};
            FAccountTabs->setTabText(accountNumber - 1, tab->Caption);
            FAccountTabs->setTabIcon(accountNumber - 1, PravonImage(kImages[static_cast<int>(tab->Image)]));
            FAccountTabs->setTabToolTip(accountNumber - 1, tab->Text);
        }
    }
    if (updateTrayForAccount)
        updateTrayForAccount(accountNumber, checking);
    else
        UpdateTrayIcon();
    // Processes pending events so the change paints during a running check; handlers for clicks
    // and closing can run inside this call.
    PumpMessages();
}

void TfmMain::UpdateTrayIcon()
{
    if (updateTray)
        updateTray();
}

void TfmMain::ShowEncryptedIndicator(bool visible)
{
    FEncryptedLabel->setVisible(visible);
}

void TfmMain::SetBusyCursor(bool on)
{
    // One override at most: nested operations must not leave the hourglass behind.
    if (on && !QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!on)
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

// A maximum of zero or less hides the bar. The position is clamped into range. With caption
// "Konto", position 3 and maximum 10, the bar reads "Konto 3/10". The mail page receives the raw
// values either way.
void TfmMain::ShowProgress(const QString& caption, int position, int maximum)
{
    FProgress->setVisible(maximum > 0);
    if (maximum > 0) {
        FProgress->setMaximum(maximum);
        FProgress->setValue(std::clamp(position, 0, maximum));
        FProgress->setFormat(caption.isEmpty() ? QStringLiteral("%v/%m") : caption + QStringLiteral(" %v/%m"));
    }
    if (FMailPage)
        FMailPage->ShowProgress(position, maximum);
}

// Seconds are converted to the milliseconds ShowBalloonFor works in.
void TfmMain::ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int seconds)
{
    ShowBalloonFor(title, text, icon, seconds * 1000);
}

// The tray hook shows the balloon when it returns true; false, or no hook, sends "title: text" to
// the status bar with the title trimmed.
void TfmMain::ShowBalloonFor(const QString& title, const QString& text, TBalloonIcon icon, int msecs)
{
    if (showTrayBalloon && showTrayBalloon(title, text, icon, msecs))
        return;
    // No tray to show it: the status bar carries the message instead.
    SetStatusText(title.trimmed() + QStringLiteral(": ") + text);
}

void TfmMain::AddMiniLog(const QString& caption, const QString& text, const QString& link, uint32_t color)
{
    if (FMailPage)
        FMailPage->AddMiniLog(caption, text, link, color);
}

void TfmMain::AddLogBookEntry(const QString& text, int imageIndex)
{
    if (FLogBook)
        FLogBook->AddEntry(text, imageIndex);
}

// Without desktop notifications, the window's own popup shows the message with its preset. With
// them, the preset is not used, and nothing is sent when the display time is zero or less.
void TfmMain::ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset)
{
    if (!FCore)
        return;
    if (!FNotifier) {
        FPopup->ShowMessage(preset, title, htmlBody, FCore->Options.PopupDisplayMs());
        return;
    }
    if (FCore->Options.PopupDisplayMs() > 0)
        FNotifier->Notify(title, htmlBody, FCore->Options.PopupDisplayMs());
}

// The notifier is owned by this window; its link activations go to FollowLink, the same as popup
// links.
void TfmMain::UseDesktopNotifications(const QDBusConnection& bus)
{
    FNotifier = new TDesktopNotifier(bus, this);
    connect(FNotifier, &TDesktopNotifier::LinkActivated, this, [this](const QString& href) { FollowLink(href); });
}

// An empty path plays nothing.
void TfmMain::PlaySoundFile(const QString& path)
{
    if (!path.isEmpty())
        FSound->Play(path);
}

bool TfmMain::IsPlaying() const
{
    return FSound->IsPlaying();
}

void TfmMain::StopSound()
{
    FSound->Stop();
}

void TfmMain::Speak(const QString& text)
{
    // The voice is read at each announcement; -1 is the first one.
    const int voice = FCore && FCore->Options.Speaker >= 0 ? FCore->Options.Speaker : 0;
    FSpeech->Speak(text, voice);
}

bool TfmMain::IsSpeaking() const
{
    return FSpeech->IsSpeaking();
}

void TfmMain::StopSpeaking()
{
    FSpeech->Stop();
}

bool TfmMain::SpeechAvailable() const
{
    return FSpeech->Available();
}

QStringList TfmMain::ListVoices() const
{
    return FSpeech->Voices();
}

// An invalid link is ignored. A valid one brings the mail page forward; the row is selected only
// when the link asks for more than showing it.
void TfmMain::FollowLink(const QString& href)
{
    const PopupText::TLink link = PopupText::ParseLink(href);
    if (!link.Valid)
        return;
    ShowMails();
    if (!link.ShowOnly && FMailPage)
        FMailPage->SelectMailRow(link.Account, link.Position);
}

// True only while the window is shown, not minimised, has the mail tab on top and is the active
// window.
bool TfmMain::MailPageInFront() const
{
    return isVisible() && !isMinimized() && FPages && FPages->currentWidget() == FMailPage &&
           QApplication::activeWindow() == this;
}

// With a modal dialog open, the window is restored and the dialog is put on top instead of
// switching to the mail tab, so the open question is not buried.
void TfmMain::BringToFront()
{
    // Give the starting program a moment to end before taking the focus from it.
    QTimer::singleShot(200, this, [this] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
            // A question is open: the window comes back as it is and the question on top of it.
            if (FCore) {
                FCore->FMinimized = false;
                FCore->FSelfMinimized = false;
            }
            showNormal();
            modal->show();
            modal->raise();
            modal->activateWindow();
        } else {
            ShowMails();
        }
        // Where the window manager keeps the focus elsewhere (Wayland), the task bar entry asks for it.
        if (!isActiveWindow())
            QApplication::alert(this);
    });
}

// The flag is kept here, indexed by the hint's enum value, so SettingHintVisible can answer
// without asking the mail page.
void TfmMain::ShowSettingHint(TSettingHint hint, bool visible)
{
    FSettingHints[static_cast<size_t>(hint)] = visible;
    if (FMailPage)
        FMailPage->ShowSettingHint(hint, visible);
}

bool TfmMain::SettingHintVisible(TSettingHint hint) const
{
    return FSettingHints[static_cast<size_t>(hint)];
}

// The option pages are refreshed on the next event-loop turn, not now, so the refresh sees the
// state after the caller has returned.
TDialogAnswer TfmMain::ShowDialog(const TDialogRequest& request)
{
    const TDialogAnswer answer = dialogOverride ? dialogOverride(request) : TfmYesNoDlg::Run(this, request);
    // The caller clears the switch after this returns; "Ausgeblendete Nachrichten reaktivieren" follows.
    if (answer.DoNotShowAgain)
        QTimer::singleShot(0, this, [this] { RefreshOptionPages(); });
    return answer;
}

// Refreshers are kept for the window's lifetime and run in the order they were added; none is ever
// removed.
void TfmMain::AddOptionsRefresh(std::function<void()> refresh)
{
    FOptionRefreshers.push_back(std::move(refresh));
}

void TfmMain::RefreshOptionPages()
{
    for (const auto& refresh : FOptionRefreshers)
        refresh();
}

bool TfmMain::PromptPassword(const QString& caption, const QString& prompt, QString* password)
{
    return TPasswordDlg::Run(this, this, caption, prompt, password);
}

bool TfmMain::PromptNewPassword(const QString& caption, QString* password)
{
    // The help button of the new-password dialog opens topics through ShowHelpTopic, so the same
    // lookup and fallback apply.
    return TfmNewPwd::Run(this, this, caption, [this](int topic) { ShowHelpTopic(topic); }, password);
}

bool TfmMain::PromptText(const QString& caption, const QString& prompt, QString* text)
{
    return PromptTextDialog(this, caption, prompt, text);
}

// Runs pending events at once, which can re-enter this window through any handler; callers must be
// in a state where that is allowed.
void TfmMain::PumpMessages()
{
    QApplication::processEvents();
}
