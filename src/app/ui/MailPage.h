// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiHooks.h"
#include "core/UiPort.h"
#include "mailview/MailList.h"

#include <QWidget>
#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTextBrowser;
class QTimer;
class QToolButton;
class TMailGrid;
class TMailInformation;
class TPravonCore;
class TfmMain;
struct TOptions;

// The page "E-Mails": title and statistics panels, the toolbar, the subject strip, the grid with its
// menus and fast select, and the mini-log. Commands run the core's operations on the grid's rows.
class TMailPage : public QWidget
{
    Q_OBJECT
public:
    TMailPage(TPravonCore& core, TfmMain& window);

    TMailGrid& Grid() const { return *FGrid; }

    // Rebuilds the grid from the accounts (after a check, deletion, re-classification), then statistics,
    // the last account's tab, the queued events and MarkAllSeen.
    void RefreshMailList();
    void ClearMailList();
    void UpdateStatistics();
    void ShowAccountSummary(bool onlyAccountsWithMail, bool silent, bool forcePopup);
    // The rows with the user's ticks, as deletion takes them.
    TMailRows MailRows() const;
    // Selects the row of message position (1-based) of account (1-based); false when it is gone.
    bool SelectMailRow(int accountNumber, int position);

    void AddMiniLog(const QString& caption, const QString& text, const QString& link, uint32_t color);
    void ShowStopButton(bool visible);
    void ShowProgress(int position, int maximum);
    void ShowCheckTime(const QString& time);
    void ShowKnowledge(const QString& text);
    void ShowSettingHint(TSettingHint hint, bool visible);
    void SetBadge(int newMessages);

    void ApplyColumnSettings(const TOptions& options);
    void ApplyLayout(const TOptions& options);
    void CollectWidths(TOptions& options) const;
    // Refreshes "Schutzstufe %s" and the enabling of the toolbar.
    void UpdateLevelLabel();
    void UpdateEnabling();

    // Commands (toolbar, keys, menus).
    void CheckAllAccounts();
    // "Neue Version verfügbar ..." at the top, linking to the announced page (none: no link).
    void ShowUpdateBanner(const QString& url);
    void PressStop();
    void DeleteSelection();
    void DeleteSpamRows();
    void Preview();
    // "   Bounce...": the delivery-failure report for the current row.
    void Bounce();
    void MarkCommand(const std::function<void(TMailListRows&)>& command);
    // "A"/"Alle", "Keine", "Spam", "Umkehren".
    void MarkAllRows(bool state);
    void MarkSpamRows();
    void InvertRows();
    void UndoMarks();
    void FastSelectCommand(bool state, bool additive);
    void MarkRowsLikeCurrent(int column, bool state);

    QMenu* SelectMenu() const { return FSelectMenu; }
    QMenu* RowMenu() const { return FRowMenu; }
    QMenu* ActionsMenu() const { return FActionsMenu; }
    QMenu* AccountMenu() const { return FAccountMenu; }
    // "(Neu)" total of the last summary (the tab's badge).
    int Badge() const { return FBadge; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildTitlePanel();
    QWidget* BuildStatisticsPanel();
    QWidget* BuildToolbar();
    QWidget* BuildFastSelect();
    void BuildMenus();
    void FillAccountMenu();
    void UpdateSubjectStrip();
    void RestartClickBlocker();
    // The message of the current row when a single-message command may act on it.
    const TMailInformation* FocusedMail() const;
    bool FocusedRowSelected() const;
    void RunSingle(const std::function<void(const TMailInformation*)>& command);
    void DeriveRuleCommand(int kind);
    void DeriveRulesForTicked(int kind);
    void AddSendersToList(bool friends, bool ticked);
    void ToggleProtection();
    void ShowRowMenu(const QPoint& position);

    TPravonCore& FCore;
    TfmMain& FWindow;
    TMailGrid* FGrid = nullptr;
    QWidget* FTitlePanel = nullptr;
    QWidget* FStatisticsPanel = nullptr;
    QLabel* FLevelLabel = nullptr;
    QLabel* FUpdateBanner = nullptr;
    std::array<QLabel*, 3> FHintLinks{};
    QLabel* FIndiNormal = nullptr;
    QLabel* FIndiSpam = nullptr;
    QLabel* FIndiDeleted = nullptr;
    QLabel* FCheckTime = nullptr;
    QLabel* FKnowledge = nullptr;
    QLabel* FSubject = nullptr;
    QProgressBar* FProgress = nullptr;
    QProgressBar* FTabProgress = nullptr;
    QTextBrowser* FMiniLog = nullptr;
    QStringList FMiniLogLines;
    QLineEdit* FFastSelect = nullptr;
    QToolButton* FCheckButton = nullptr;
    QToolButton* FStopButton = nullptr;
    QToolButton* FCleanMails = nullptr;
    QToolButton* FCleanSpam = nullptr;
    QToolButton* FSelectAll = nullptr;
    QToolButton* FSelectSpam = nullptr;
    QToolButton* FInvert = nullptr;
    QToolButton* FSelectMenuButton = nullptr;
    QToolButton* FActionsButton = nullptr;
    QToolButton* FPreview = nullptr;
    QToolButton* FReply = nullptr;
    QMenu* FSelectMenu = nullptr;
    QMenu* FRowMenu = nullptr;
    QMenu* FActionsMenu = nullptr;
    QMenu* FAccountMenu = nullptr;
    QTimer* FClickBlocker = nullptr;
    // The ticks before the last mark command, by UIDL (Ctrl+Z).
    std::vector<std::pair<QString, bool>> FUndoMarks;
    int FBadge = 0;
};
