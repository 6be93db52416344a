// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Halvenstor Pravon"));
    resize(900, 600);
    FStatusLabel = new QLabel(this);
    FStatusLabel->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(FStatusLabel, 1);
    FEncryptedLabel = new QLabel(QStringLiteral("verschlüssellt"), this);
    FEncryptedLabel->setObjectName(QStringLiteral("lblEncrypted"));
    FEncryptedLabel->setVisible(false);
    statusBar()->addPermanentWidget(FEncryptedLabel);
}

void TfmMain::SetStatusText(const QString& text)
{
    FStatusLabel->setText(text);
}

void TfmMain::UpdateAccountTab(int, bool) {}
void TfmMain::UpdateTrayIcon() {}

void TfmMain::ShowEncryptedIndicator(bool visible)
{
    FEncryptedLabel->setVisible(visible);
}

void TfmMain::SetBusyCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfmMain::ShowProgress(const QString& caption, int position, int maximum)
{
    if (maximum > 0)
        SetStatusText(QStringLiteral("%1 %2/%3").arg(caption).arg(position).arg(maximum));
}

void TfmMain::ShowBalloon(const QString&, const QString&, TBalloonIcon) {}
void TfmMain::AddMiniLog(const QString&, const QString&, const QString&, uint32_t) {}
void TfmMain::AddLogBookEntry(const QString&, int) {}
void TfmMain::ShowPopup(const QString&, const QString&, TPopupPreset) {}

bool TfmMain::MailPageInFront() const
{
    return isVisible() && !isMinimized() && QApplication::activeWindow() == this;
}

void TfmMain::BringToFront()
{
    // Give the starting program a moment to end before taking the focus from it.
    QTimer::singleShot(200, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
}

void TfmMain::ShowSettingHint(TSettingHint, bool) {}

TDialogAnswer TfmMain::ShowDialog(const TDialogRequest& request)
{
    QMessageBox box(this);
    box.setWindowTitle(request.Title);
    box.setTextFormat(Qt::RichText);
    box.setText(request.Message);
    switch (request.Icon) {
    case TDialogIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TDialogIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TDialogIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case TDialogIcon::Question: box.setIcon(QMessageBox::Question); break;
    case TDialogIcon::None: break;
    }
    struct ButtonSpec
    {
        int bit;
        TDialogResult result;
        QString caption;
    };
    const ButtonSpec specs[] = {{DialogButton::Yes, TDialogResult::Yes, QStringLiteral("&Ja")},
                                {DialogButton::No, TDialogResult::No, QStringLiteral("&Nein")},
                                {DialogButton::OK, TDialogResult::OK, QStringLiteral("&OK")},
                                {DialogButton::Cancel, TDialogResult::Cancel, QStringLiteral("A&bbrechen")}};
    QList<QPair<QAbstractButton*, TDialogResult>> buttons;
    for (int i = 0; i < 4; ++i) {
        if (!(request.Buttons & specs[i].bit))
            continue;
        QString caption = specs[i].caption;
        if (i < request.Captions.size() && !request.Captions.at(i).isEmpty())
            caption = request.Captions.at(i);
        buttons.append({box.addButton(caption, QMessageBox::AcceptRole), specs[i].result});
    }
    QCheckBox* check = nullptr;
    if (request.ShowDoNotShowAgain) {
        check = new QCheckBox(QStringLiteral("Diese Nachricht nicht mehr anzeigen"), &box);
        box.setCheckBox(check);
    }
    if (request.AutoCloseSeconds > 0) {
        QTimer::singleShot(request.AutoCloseSeconds * 1000, &box, [&box, &buttons, &request] {
            for (const auto& [button, result] : buttons) {
                if (result == request.AutoCloseResult)
                    button->click();
            }
        });
    }
    box.exec();
    TDialogAnswer answer;
    answer.Result = request.AutoCloseResult;
    for (const auto& [button, result] : buttons) {
        if (box.clickedButton() == button)
            answer.Result = result;
    }
    answer.DoNotShowAgain = check && check->isChecked();
    return answer;
}

bool TfmMain::PromptPassword(const QString& caption, const QString& prompt, QString* password)
{
    bool ok = false;
    *password = QInputDialog::getText(this, caption, prompt, QLineEdit::Password, QString(), &ok);
    return ok;
}

bool TfmMain::PromptNewPassword(const QString& caption, QString* password)
{
    return PromptPassword(caption, QStringLiteral("Neues Passwort:"), password);
}

void TfmMain::PumpMessages()
{
    QApplication::processEvents();
}
