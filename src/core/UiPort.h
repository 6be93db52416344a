// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiHooks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The one way the core reaches the user. The main window implements it, the headless mode implements it
// on the terminal, and tests implement it with scripted answers. Texts are the program's German HTML.
enum class TDialogResult
{
    Yes,
    No,
    OK,
    Cancel
};
enum class TDialogIcon
{
    None = 0,
    Warning = 1,
    Information = 2,
    Error = 3,
    Question = 4
};
enum class TBalloonIcon
{
    None,
    Info,
    Warning,
    Error
};
enum class TPopupPreset
{
    Summary = 0,
    Event = 1
};
// Red hint labels and links on the level page and the main page that point at risky or empty settings.
enum class TSettingHint
{
    ListsEmpty,      // "(ACHTUNG: keine Einträge)"
    NoBlocklistZone, // "(ACHTUNG: keine Auswahl)"
    NoneIsFoe,       // ">> Nicht Freund ist Feind"
    FoesDeleted,     // ">> Feindemails löschen"
    SpamDeleted,     // ">> Spam löschen"
};

namespace DialogButton {
constexpr int Yes = 1, No = 2, OK = 4, Cancel = 8;
}

// Everything the program's message dialog shows.
struct TDialogRequest
{
    QString Title;
    QString Message;      // HTML
    QStringList Captions; // Yes, No, OK, Cancel captions; an empty entry keeps the default
    int Buttons = DialogButton::Yes | DialogButton::No;
    TDialogIcon Icon = TDialogIcon::Question;
    bool ShowDoNotShowAgain = false;
    // The button Enter presses; unset: the automatic close's result, else Yes, OK, No, Cancel as shown.
    // Questions that destroy data set No.
    std::optional<TDialogResult> DefaultResult;
    int AutoCloseSeconds = 0; // 0: no automatic close
    TDialogResult AutoCloseResult = TDialogResult::No;
    // Asked at every tick of an automatic close; true closes at once with AutoCloseResult.
    std::function<bool()> onAutoCloseQuery;
};

struct TDialogAnswer
{
    TDialogResult Result = TDialogResult::No;
    bool DoNotShowAgain = false;
};

// The per-message switches of suppressible questions ("Msg_0".."Msg_99"); true = show.
using TMessageSwitches = std::array<bool, 100>;

class TUiPort
{
public:
    virtual ~TUiPort() = default;

    // Status and main window.
    virtual void SetStatusText(const QString& text) = 0;
    virtual void UpdateAccountTab(int accountNumber, bool checking) = 0;
    virtual void UpdateTrayIcon() = 0;
    // The encrypted-connection icon and the label "verschlüssellt": shown after a TLS handshake, hidden on
    // disconnect.
    virtual void ShowEncryptedIndicator(bool visible) { (void)visible; }
    virtual void SetBusyCursor(bool on) = 0;
    // Progress of a long operation; maximum 0 hides the progress display.
    virtual void ShowProgress(const QString& caption, int position, int maximum) = 0;
    // A tray balloon shown for the given seconds (check errors 15, "Prüfe Konto" 10).
    virtual void ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int seconds) = 0;
    // Newest line first; link is "account,position" or empty; color is 0x00BBGGRR.
    virtual void AddMiniLog(const QString& caption, const QString& text, const QString& link,
                            uint32_t color) = 0;
    // One entry at the top of the log book page.
    virtual void AddLogBookEntry(const QString& text, int imageIndex) = 0;
    virtual void ShowPopup(const QString& title, const QString& htmlBody, TPopupPreset preset) = 0;
    // Event playback: a sound file and speech, both started at once and played on their own; the caller
    // waits with IsPlaying and IsSpeaking. Without sound or speech they do nothing.
    virtual void PlaySoundFile(const QString& path) { (void)path; }
    // A sound started by PlaySoundFile is still playing; StopSound ends it at once.
    virtual bool IsPlaying() const { return false; }
    virtual void StopSound() {}
    // Plain text with the pause marks `<silence msec="N"/>` and `\pau=N\`, read with the chosen voice;
    // the port escapes everything else.
    virtual void Speak(const QString& text) { (void)text; }
    virtual bool IsSpeaking() const { return false; }
    virtual void StopSpeaking() {}
    virtual bool SpeechAvailable() const { return false; }
    // The voices' descriptions, in the order the option "Speaker" counts.
    virtual QStringList ListVoices() const { return {}; }
    // True when the main window is visible, the mail page is active and the application has the focus.
    virtual bool MailPageInFront() const = 0;
    // A second program start asked this instance to come to the front.
    virtual void BringToFront() = 0;
    virtual void ShowSettingHint(TSettingHint hint, bool visible) = 0;

    // The program's modal message dialog.
    virtual TDialogAnswer ShowDialog(const TDialogRequest& request) = 0;
    // Asks for a password; false when the user cancelled. The text is wiped by the caller after use.
    virtual bool PromptPassword(const QString& caption, const QString& prompt, QString* password) = 0;
    // Asks for a new password twice; false when cancelled.
    virtual bool PromptNewPassword(const QString& caption, QString* password) = 0;
    // A one-line input dialog starting with *text ("@" for a new address); false when cancelled.
    virtual bool PromptText(const QString& caption, const QString& prompt, QString* text)
    {
        (void)caption, (void)prompt, (void)text;
        return false;
    }

    // Lets the event loop run: redraws, timers, the "STOP" button.
    virtual void PumpMessages() = 0;

    // The dialog wrappers every Part uses.
    TDialogResult AskQuestion(const QString& text);
    TDialogResult AskWarning(const QString& text);
    void ShowInfo(const QString& text);
    void ShowInfoTimed(const QString& text, int seconds);
    void ShowWarning(const QString& text);
    void ShowError(const QString& text);
    // The default without asking when the switch (number modulo 128) is cleared; ticking
    // "Diese Nachricht nicht mehr anzeigen" clears it.
    TDialogResult AskSuppressible(const QString& text, int number, TDialogResult defaultResult,
                                  TMessageSwitches& switches);
    struct TYesNoCancel
    {
        TDialogResult result;
        bool yes = false, no = false, cancel = false;
    };
    TYesNoCancel AskYesNoCancel(const QString& text, const QString& yesCaption, const QString& noCaption,
                                const QString& cancelCaption);

    // "(FS)"/"(FE)" become a black font tag, case-insensitively.
    static QString ExpandFontMarks(const QString& text);

    // The calls of the core into the window that are no dialog or output of their own.
    TUiHooks Hooks;
};
