// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/ui/PasswordDlg.h"

#include "core/ui/Controls.h"
#include "crypto/BurnString.h"
#include "crypto/ui/BlinkLabel.h"
#include "crypto/ui/CapsLock.h"
#include "crypto/ui/KeyboardEntryDlg.h"
#include "crypto/ui/PasswordWidgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    // Modal, so exec() in Run blocks until one of the three close paths (OK, cancel, keyboard) has
    // set FCancelled and FStored.
    setModal(true);

    FHintLabel = new TBlinkLabel(this);
    FHintLabel->setObjectName(QStringLiteral("hlblHint"));
    // The label stays hidden until SetHint gets a non-empty text, so a prompt without a hint takes
    // no room in the layout.
    FHintLabel->hide();

    FPassword = PasswordUi::MakePasswordEdit(this, QStringLiteral("edtPassword"), QStringLiteral("Passwort"));
    FShow = MakeButton(this, QStringLiteral("btnShowPassword"), QStringLiteral("*"),
                       QStringLiteral("Passwort anzeigen"));
    FShow->setToolTip(FShow->accessibleName());
    FShow->setCheckable(true);
    // The toggle is kept square: its width is its hint height plus 4, e.g. a 24-pixel-high button
    // becomes 28 wide.
    FShow->setFixedWidth(FShow->sizeHint().height() + 4);
    FKeyboard = MakeButton(this, QStringLiteral("btnKeyboard"), QStringLiteral("&Virtuelle Tastatur"));
    FOK = MakeButton(this, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    FCancel =
        MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("&Abbruch"));
    FCapsLock = new TCapsLockWarning(this);

    // toggled passes the checked state, so a pressed "*" shows plain text and a released one shows
    // dots again.
    connect(FShow, &QPushButton::toggled, this,
            [this](bool shown) { PasswordUi::SetPasswordShown(FPassword, shown); });
    connect(FKeyboard, &QPushButton::clicked, this, &TPasswordDlg::KeyboardClick);
    connect(FOK, &QPushButton::clicked, this, &TPasswordDlg::OkClick);
    connect(FCancel, &QPushButton::clicked, this, &TPasswordDlg::CancelClick);
    // Enter in the field is "&OK", and no button takes it as a click as well.
    PasswordUi::OnReturn(FPassword, [this] { OkClick(); });

    auto* field = new QHBoxLayout;
    field->addWidget(FPassword, 1);
    field->addWidget(FShow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FKeyboard);
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FHintLabel);
    layout->addLayout(field);
    layout->addWidget(FCapsLock);
    layout->addLayout(buttons);
    setMinimumWidth(380);
    FPassword->setFocus(Qt::OtherFocusReason);
}

TPasswordDlg::~TPasswordDlg()
{
    // After TakePassword, FStored is already empty; this burn only matters when the dialog goes
    // without handing its password out.
    BurnString(FStored);
    // No message loop may run while the dialog goes: filler, then empty.
    FPassword->setText(PasswordUi::PromptFiller());
    FPassword->clear();
}

void TPasswordDlg::SetHint(const QString& hint)
{
    FHint = hint;
    // The hint is put into the HTML as it stands, so any markup in it becomes part of the label;
    // an empty hint clears the label.
    FHintLabel->SetHtml(
        hint.isEmpty() ? QString() : QStringLiteral("<BLINK><P align=\"center\">%1</P></BLINK>").arg(hint));
    FHintLabel->setVisible(!hint.isEmpty());
}

void TPasswordDlg::TakePassword(QString* password)
{
    // What *password held is burned before it is overwritten. The reassignment afterwards makes
    // FStored empty whatever state the move left it in.
    BurnString(*password);
    *password = std::move(FStored);
    FStored = QString();
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show by the program resets the result and the stored text.
    if (event->spontaneous())
        return;
    // Every showing starts as cancelled with nothing stored, so only a later OK or keyboard entry
    // can turn it into an acceptance.
    FCancelled = true;
    BurnString(FStored);
    // On top and active, the focus staying in the field.
    FPassword->setFocus(Qt::ActiveWindowFocusReason);
    PasswordUi::BringToTop(this);
}

void TPasswordDlg::WipeField()
{
    PasswordUi::WipeEdits({FPassword}, PasswordUi::PromptFiller());
}

void TPasswordDlg::OkClick()
{
    // WipeField runs the event loop, so a click or Enter can arrive while the dialog is closing.
    // FClosing makes every handler after the first return at once.
    if (FClosing)
        return;
    // An empty field shows a message and leaves the dialog open with the focus back in the field.
    if (FPassword->text().isEmpty()) {
        PasswordUi::ShowMessage(FPort, this, QStringLiteral("Information"),
                                QStringLiteral("Sie müssen ein Passwort angeben!"), TDialogIcon::Information);
        FPassword->clear();
        FPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    FClosing = true;
    FCancelled = false;
    BurnString(FStored);
    // The text is taken before accept(). accept() only hides the dialog; exec() in Run returns
    // once this handler, including the wipe pauses, has finished.
    FStored = FPassword->text();
    accept();
    WipeField();
}

void TPasswordDlg::CancelClick()
{
    if (FClosing)
        return;
    FClosing = true;
    FCancelled = true;
    BurnString(FStored);
    // This calls the base reject() directly, because the overridden reject() would call
    // CancelClick again.
    QDialog::reject();
    WipeField();
}

void TPasswordDlg::reject()
{
    // Esc and the close button go through the same guard, burn and wipe as "&Abbruch".
    CancelClick();
}

void TPasswordDlg::KeyboardClick()
{
    if (FClosing)
        return;
    FClosing = true;
    // The prompt is hidden while the keyboard runs and is not shown again, because done() below
    // closes it.
    hide();
    {
        // The keyboard is parented to the prompt's own parent, not to the hidden prompt; at
        // start-up that parent is null.
        TKeyboardDialog keyboard(parentWidget());
        if (keyboard.Execute()) {
            BurnString(FStored);
            FStored = keyboard.Text();
            // An accepted but empty keyboard entry counts as cancelled. A cancelled keyboard
            // leaves FCancelled as showEvent set it, which is true.
            FCancelled = FStored.isEmpty();
        }
        keyboard.Burn();
    }
    WipeField();
    done(FCancelled ? QDialog::Rejected : QDialog::Accepted);
}

bool TPasswordDlg::Run(QWidget* mainWindow, TUiPort* port, const QString& caption, const QString& hint,
                       QString* typed)
{
    // *typed is burned before the prompt shows, whatever the answer turns out to be.
    BurnString(*typed);
    // Over the window while that is on screen; at start-up there is none yet, so the prompt is a window of
    // its own: on top, in the task bar, with the focus.
    const bool onWindow = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
    const Qt::WindowFlags flags = (onWindow ? Qt::Tool : Qt::Dialog) | Qt::WindowStaysOnTopHint;
    // Held by a guard: the window may go away while the prompt waits.
    QPointer<TPasswordDlg> dialog = new TPasswordDlg(onWindow ? mainWindow : nullptr, flags);
    dialog->setWindowTitle(caption);
    dialog->setAccessibleName(caption);
    dialog->SetHint(hint);
    dialog->SetPort(port);
    // With a null window, PlaceDialog always centres on the primary screen, also for the tool
    // window that sits over mainWindow.
    PasswordUi::PlaceDialog(dialog, nullptr);
    dialog->exec();
    // The guard turns null if the dialog was deleted during exec(), for example together with its
    // parent window; that counts as a cancel.
    if (!dialog)
        return false;
    const bool accepted = !dialog->Cancelled();
    if (accepted)
        dialog->TakePassword(typed);
    // The dialog is not deleted when it closes, and without a parent nothing else would delete it.
    delete dialog;
    return accepted;
}
