// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/TextPrompt.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// text must point to a string, because its value is read as the starting text. It is overwritten
// only on OK (or Enter, since OK is the default); cancel, closing or loss of the dialog leaves it
// unchanged.
bool PromptTextDialog(QWidget* parent, const QString& caption, const QString& prompt, QString* text)
{
    // A window in the tray does not own the dialog, or the dialog would stay out of sight with it. Held
    // by a guard: the parent may go away while the dialog waits.
    const bool onParent = parent && parent->isVisible() && !parent->isMinimized();
    QPointer<QDialog> dialog = new QDialog(onParent ? parent : nullptr);
    dialog->setObjectName(QStringLiteral("fmTextPrompt"));
    dialog->setWindowTitle(caption);
    dialog->setAccessibleName(caption);

    auto* label = new QLabel(prompt, dialog);
    label->setObjectName(QStringLiteral("lblPrompt"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(prompt);
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("edtPrompt"));
    edit->setAccessibleName(prompt);
    edit->setMinimumWidth(300);
    edit->setText(*text);
    // Puts the cursor after the starting text without selecting it, so typing appends instead of
    // replacing.
    edit->end(false);
    // An &-shortcut in prompt then moves focus to the field.
    label->setBuddy(edit);

    auto* ok = new QPushButton(QStringLiteral("&OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("A&bbrechen"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAccessibleName(QStringLiteral("Abbrechen"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    edit->setFocus();

    const bool accepted = dialog->exec() == QDialog::Accepted;
    // If the dialog was destroyed during exec, for example with its parent, the edit went with it;
    // nothing is read and the result counts as cancelled.
    if (!dialog)
        return false;
    if (accepted && text)
        *text = edit->text();
    // Deleted explicitly because it may have no parent to free it.
    delete dialog;
    return accepted;
}
