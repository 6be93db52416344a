// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"
#include "integration/UpdateCheck.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QTabBar;
class QTabWidget;
class QTimer;
class QDBusConnection;
class TAccountsPage;
class TAlertPopup;
class TDesktopNotifier;
class TGlobalHotKeys;
class TfmFirstStart;
class TSoundOutput;
class TSpeechEngine;
class TLogBookPage;
class TMailPage;
class TSettingsFrame;
class TPravonCore;

// The pages of the window. A later page fills its placeholder with InstallPage.
enum class TPageId
{
    Mails,
    Accounts,
    Rules,
    RulesLevel,
    RulesContentFilter,
    RulesRules,
    RulesFriendFoe,
    RulesExternal,
    Settings,
    SettingsGeneral,
    SettingsInterval,
    SettingsHotKeys,
    SettingsLook,
    SettingsLogBook,
    SettingsQuarantine,
    ImportExport,
};

// The main window "TfmMain": the frame of every page and the desktop UI port. The work is done by the
// core and by the pages; this class routes the port's calls to them.
class TfmMain : public QMainWindow, public TUiPort
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Builds the pages on the core; called once, before the start-up sequence.
    void Attach(TPravonCore& core);
    TPravonCore* Core() const { return FCore; }
    TMailPage* MailPage() const { return FMailPage; }
    TAlertPopup* Popup() const { return FPopup.get(); }
    // Popups go to the desktop's notification server on this bus instead of the own popup window
    // (chosen at the start on Wayland or with PRAVON_POPUP=notify).
    void UseDesktopNotifications(const QDBusConnection& bus);
    TDesktopNotifier* Notifier() const { return FNotifier; }
    TLogBookPage* LogBook() const { return FLogBook; }
    TSettingsFrame* SettingsFrame() const { return FSettingsFrame; }
    TAccountsPage* AccountsPage() const { return FAccountsPage; }

    // Replaces the placeholder of a page.
    void InstallPage(TPageId id, QWidget* page);
    QWidget* Page(TPageId id) const;
    // Brings a page (and its parent page) to the front, sets the help topic and points at a control of
    // it: the mouse pointer moves onto it on X11, elsewhere it gets the focus and a short highlight.
    void ShowPage(TPageId id, const QString& controlName = QString());
    static int HelpTopicOf(TPageId id);
    // Shows or hides the tab of a sub-page (the stages of "Regeln && Filter" follow their switches).
    void SetPageVisible(TPageId id, bool visible);
    // The page shown now (a sub-page of "Regeln && Filter" or "Einstellungen" rather than its parent).
    TPageId CurrentPage() const { return FShownPage; }
    // A page with unsaved changes asks before it is left: every page switch and closing the window ask
    // the guard of the page shown; false keeps it.
    void SetPageLeaveGuard(TPageId id, std::function<bool()> mayLeave);
    bool MayLeavePage();
    // "Erster Start" at start-up when no account exists (tests and the screenshot tool replace it).
    void ShowFirstStart();
    std::function<void()> firstStartOverride;
    // The end was asked for while "Erster Start" is open (before the window is shown): it closes.
    void CloseFirstStart();
    // Opens the help page of a topic (1..15 for the pages, 30001 for a new password; else the contents).
    void ShowHelpTopic(int topic);
    // Replaces the browser call (tests).
    std::function<void(const QString& file)> openHelpFile;

    // The "E-Mail Konten" tab bar: one tab per account.
    QTabBar* AccountTabs() const { return FAccountTabs; }
    void RebuildAccountTabs();

    // "Pravon anzeigen...", the popup's title link: the mail page in front, the window restored.
    void ShowMails();
    // The actions of the hot keys and the tray (0 "Keine Aktion" to 6 "Anzeigen/Verbergen").
    void RunAction(int index);
    // Hot key number 2 to 4 runs its own action, any other number the first one's.
    void RunHotKeyAction(int number);
    TGlobalHotKeys* GlobalHotKeys() const { return FHotKeys.get(); }
    // The update check and the note about a new main version with the window's banner, browser and dialog.
    TUpdateActions UpdateActions();
    // "tmrCheckNewVersion": ten ticks of a second without a running check, then the silent update check.
    void StartUpdateTimer();
    void StopUpdateTimer();
    bool UpdateTimerActive() const;
    // Replaces the dialog "Neue Hauptversion" (tests): returns "Diese Nachricht nie mehr anzeigen?".
    std::function<bool(const QString& html, const QString& url)> showMainVersionOverride;
    // A web page (http, https) in the browser; other addresses are ignored.
    void OpenWebPage(const QString& url);
    // Replaces the browser (tests).
    std::function<void(const QString& url)> openWebPage;
    // The exit: "Beenden", "EXIT", closing, a termination signal and the session's end all come here.
    void RequestQuit();
    // Whether the window hides in the tray when minimised (a tray exists).
    bool FMinimizeToTray = false;
    // A popup or mini-log link: "show" brings up the mail page, "account,position" also selects that row.
    void FollowLink(const QString& href);
    // Called once the window is closed for good (the session ends its event loop).
    std::function<void()> onQuitRequested;
    // Called each time the window has been shown, after it is visible.
    std::function<void()> onShown;

    // TUiPort
    void SetStatusText(const QString& text) override;
    void UpdateAccountTab(int accountNumber, bool checking) override;
    void UpdateTrayIcon() override;
    void ShowEncryptedIndicator(bool visible) override;
    void SetBusyCursor(bool on) override;
    void ShowProgress(const QString& caption, int position, int maximum) override;
    void ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int seconds) override;
    void AddMiniLog(const QString& caption, const QString& text, const QString& link, uint32_t color) override;
    void AddLogBookEntry(const QString& text, int imageIndex) override;
    void ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset) override;
    void PlaySoundFile(const QString& path) override;
    bool IsPlaying() const override;
    void StopSound() override;
    void Speak(const QString& text) override;
    bool IsSpeaking() const override;
    void StopSpeaking() override;
    bool SpeechAvailable() const override;
    QStringList ListVoices() const override;
    bool MailPageInFront() const override;
    void BringToFront() override;
    void ShowSettingHint(TSettingHint hint, bool visible) override;
    TDialogAnswer ShowDialog(const TDialogRequest& request) override;
    bool PromptPassword(const QString& caption, const QString& prompt, QString* password) override;
    bool PromptNewPassword(const QString& caption, QString* password) override;
    bool PromptText(const QString& caption, const QString& prompt, QString* text) override;
    void PumpMessages() override;

    // Where tray icon and balloons go; set by the session.
    std::function<void()> updateTray;
    std::function<void(int accountNumber, bool checking)> updateTrayForAccount;
    std::function<bool(const QString& title, const QString& text, TBalloonIcon icon, int msecs)> showTrayBalloon;
    // Replaces the open-file dialogs of the option pages (tests): the chosen file or an empty text.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;
    // The open-file dialog of the option pages (or its replacement): the chosen file or an empty text.
    QString ChooseFile(const QString& title, const QString& folder, const QString& filter);
    // Replaces the real dialog (the screenshot tool and tests may still click the real one instead).
    std::function<TDialogAnswer(const TDialogRequest&)> dialogOverride;

    // Every option page refreshes its controls from core.Options here (after loading the settings and
    // "Abbruch"), with signals blocked so no handler runs.
    void AddOptionsRefresh(std::function<void()> refresh);
    void RefreshOptionPages();

    // The five hint states; the pages that show two of them read them here.
    bool SettingHintVisible(TSettingHint hint) const;
    // Balloon durations: check errors 15 s, "Prüfe Konto" 10 s.
    void ShowBalloonFor(const QString& title, const QString& text, TBalloonIcon icon, int msecs);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* MakePlaceholder(const QString& title);
    void PageChanged();
    TPageId LeafPage() const;

    TPravonCore* FCore = nullptr;
    TMailPage* FMailPage = nullptr;
    TLogBookPage* FLogBook = nullptr;
    TAccountsPage* FAccountsPage = nullptr;
    std::vector<std::pair<TPageId, std::function<bool()>>> FLeaveGuards;
    TPageId FShownPage = TPageId::Mails;
    QPointer<TfmFirstStart> FFirstStart;
    bool FRevertingPage = false;
    // Top-level of its own: it shows while the window sits in the tray.
    std::unique_ptr<TAlertPopup> FPopup;
    TDesktopNotifier* FNotifier = nullptr;
    // Sounds play on the desktop's default device; without one they fail silently.
    std::unique_ptr<TSoundOutput> FSound;
    // Speaks through FSound; declared after it, so it is gone before the output.
    std::unique_ptr<TSpeechEngine> FSpeech;
    std::vector<std::function<void()>> FOptionRefreshers;
    std::unique_ptr<TGlobalHotKeys> FHotKeys;
    QTimer* FUpdateTimer = nullptr;
    int FUpdateTicks = 0;
    QTabWidget* FPages = nullptr;
    QTabWidget* FRulesPages = nullptr;
    QTabWidget* FSettingsPages = nullptr;
    TSettingsFrame* FSettingsFrame = nullptr;
    QTabBar* FAccountTabs = nullptr;
    QLabel* FStatusLabel = nullptr;
    QLabel* FEncryptedLabel = nullptr;
    QProgressBar* FProgress = nullptr;
    bool FQuitting = false;
    std::array<bool, 5> FSettingHints{};
};
