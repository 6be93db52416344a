// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class TPravonCore;

// The page "Einstellungen": its sub-pages with "&Speichere Einstellungen" and "Abbruch" below them and the
// changed mark "*". The option controls write core.Options at once; saving writes the file, "Abbruch" reads
// it back and every option page refreshes.
class TSettingsFrame : public QWidget
{
    Q_OBJECT
public:
    TSettingsFrame(TPravonCore& core, QTabWidget* pages, std::function<void()> refreshPages,
                   QWidget* parent = nullptr);

    // A change by the user of any option control of the page shows the mark; refreshes run with signals
    // blocked and do not.
    void WatchControls(QWidget* page);
    bool Changed() const { return FChanged; }
    void MarkChanged();
    void ClearChanged();

    // "&Speichere Einstellungen".
    void Save();
    // "Abbruch": the settings file's values again, the autostart entry as they say.
    void Cancel();

private:
    TPravonCore& FCore;
    std::function<void()> FRefreshPages;
    QLabel* FMark;
    bool FChanged = false;
};
