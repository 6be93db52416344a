// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/SoundField.h"

#include "core/UiPort.h"
#include "core/ui/Controls.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TSoundField::TSoundField(const QString& editName, const QString& hint, bool withPlaceholder, TUiPort& port,
                         QWidget* parent)
    : QWidget(parent), FPort(port)
{
    // Every child's object name derives from editName (Field, the name itself, Select, Test), so
    // several fields on one form stay apart.
    setObjectName(editName + QStringLiteral("Field"));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(editName);
    FEdit->setToolTip(hint);
    FEdit->setAccessibleName(hint);
    if (withPlaceholder)
        FEdit->setPlaceholderText(QStringLiteral("[Standard Sounddatei]"));
    // textEdited fires only for typing, not for setText, so only the user's changes emit Edited;
    // ChooseFile emits on its own.
    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& text) { emit Edited(text); });

    auto* choose = MakeChooseButton(this, editName + QStringLiteral("Select"), QStringLiteral("Sound auswählen"));
    connect(choose, &QPushButton::clicked, this, [this] { ChooseFile(); });
    auto* test = MakeButton(this, editName + QStringLiteral("Test"), QStringLiteral("Test"), QStringLiteral("Sound testen"));
    connect(test, &QPushButton::clicked, this, [this] { Test(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FEdit, 1);
    layout->addWidget(choose);
    layout->addWidget(test);
}

QString TSoundField::FileName() const
{
    return FEdit->text().trimmed();
}

void TSoundField::SetFileName(const QString& path)
{
    const QSignalBlocker block(FEdit);
    FEdit->setText(path);
}

// Starts in the current file's folder. An empty field, or a folder that does not exist, falls back
// to SoundDir instead.
void TSoundField::ChooseFile()
{
    QString folder = QFileInfo(FileName()).absolutePath();
    if (FileName().isEmpty() || !QFileInfo(folder).isDir())
        folder = SoundDir;
    const QString title = QStringLiteral("Sounddatei auswählen");
    const QString filter = QStringLiteral("Sounddatei (*.wav)");
    const QString chosen = chooseFile ? chooseFile(title, folder, filter)
                                      : QFileDialog::getOpenFileName(window(), title, folder, filter);
    // An empty answer means the dialog was cancelled: the field and the signal are left alone.
    if (chosen.isEmpty())
        return;
    FEdit->setText(QDir::toNativeSeparators(chosen));
    emit Edited(FEdit->text());
}

void TSoundField::Test()
{
    QString path = FileName();
    // With no defaultSound set, an empty path goes to PlaySoundFile as it stands.
    if (path.isEmpty() && defaultSound)
        path = defaultSound();
    FPort.PlaySoundFile(path);
}
