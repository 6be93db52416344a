// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QMenu;
class QProgressBar;
class QSpinBox;
class QTableWidget;
class TPravonCore;

// The settings page "Quarantäne": the local copies kept before deletion ("Von", "An", "Betreff",
// "Erhalten", "Größe", "Lokale Datei"), read by "Einlesen" or when the page is shown with an empty list;
// the row menu previews, rescues and deletes copies; the purge age "Tagen löschen". The work is done by
// the local mail store; this page only shows its rows.
class TQuarantinePage : public QWidget
{
    Q_OBJECT
public:
    using TFileChooser =
        std::function<QString(const QString& title, const QString& folder, const QString& filter)>;

    // chooser: the window's replaceable file chooser, read at each use (it may be set later); when it is
    // missing or empty the save dialog opens.
    explicit TQuarantinePage(TPravonCore& core, const TFileChooser* chooser = nullptr,
                             QWidget* parent = nullptr);

    enum Column
    {
        ColFrom,
        ColTo,
        ColSubject,
        ColReceived,
        ColSize,
        ColPath,
        ColCount
    };

    // "Einlesen".
    void ReadCopies();
    // "   Vorschau", Enter, double click: the current row's copy in the safe viewer.
    void PreviewCurrent();
    // "Retten...": the current row's copy written elsewhere.
    void RescueCurrent();
    // "    Auswahl löschen", Del.
    void DeleteSelected();
    // "   Alle löschen" after the question.
    void DeleteAll();
    // The purge age and the column widths from the options (after loading and "Abbruch").
    void ShowOptions();

    QTableWidget* Grid() const { return FGrid; }
    QMenu* Menu() const { return FMenu; }
    // Opens a copy in the safe viewer. The default reads its lines and hands them to the core's viewer hook.
    std::function<void(const QString& path)> previewCopy;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString CurrentPath() const;
    void ShowProgress(int percent);

    TPravonCore& FCore;
    const TFileChooser* FChooser;
    QTableWidget* FGrid = nullptr;
    QMenu* FMenu = nullptr;
    QProgressBar* FProgress = nullptr;
    QSpinBox* FDays = nullptr;
    bool FApplyingWidths = false;
};
