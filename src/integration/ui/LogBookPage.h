// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QListWidget;
class TPravonCore;

// The settings page "LogBuch": the log book list (newest on top, white on black), the switch
// "Protokolldatei erstellen" and the two buttons for the log file.
class TLogBookPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 500;

    TLogBookPage(TPravonCore& core, QWidget* parent = nullptr);

    // One entry at the top; over kMaxEntries the three oldest go first.
    void AddEntry(const QString& text, int imageIndex);
    // The switch follows the loaded options.
    void ShowOptions();
    QListWidget* List() const { return FList; }
    // Replaces opening the data folder in the file manager (tests).
    std::function<bool(const QString& folder)> openFolder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DeleteLog();
    void ShowLogFile();

    TPravonCore& FCore;
    QListWidget* FList = nullptr;
    QCheckBox* FLogSwitch = nullptr;
};
