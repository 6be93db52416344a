// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class TUiPort;

// A sound file field with "..." and "Test". With a placeholder (the account editor) an empty field means
// the default sound, shown in grey as "[Standard Sounddatei]".
class TSoundField : public QWidget
{
    Q_OBJECT
public:
    TSoundField(const QString& editName, const QString& hint, bool withPlaceholder, TUiPort& port,
                QWidget* parent = nullptr);

    QString FileName() const;
    // Without a signal: refreshing is not an edit.
    void SetFileName(const QString& path);
    QLineEdit* Edit() const { return FEdit; }

    // The sound "Test" plays when the field is empty.
    std::function<QString()> defaultSound;
    // Where "..." starts when the field names no existing folder: the program's "Sound" folder.
    QString SoundDir;
    // The file dialog; tests answer it. Returns the chosen file or an empty text.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;

signals:
    // Typed or chosen by the user.
    void Edited(const QString& path);

private:
    void ChooseFile();
    void Test();

    TUiPort& FPort;
    QLineEdit* FEdit;
};
