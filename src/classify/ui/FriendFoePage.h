// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QListWidget;
class QRadioButton;
class TPravonCore;

// Sub-page "Freund-Feind-Liste": the two lists of the classifier in two columns each, the entries by hand
// into the chosen list, the lists' menus ("Auswahl löschen", "Alle löschen", "Suchen...") and the stage's
// switches. The lists are the classifier's; this page only shows them.
class TFriendFoePage : public QWidget
{
    Q_OBJECT
public:
    explicit TFriendFoePage(TPravonCore& core, QWidget* parent = nullptr);

    // Shows the lists and switches again (changed elsewhere: mail-list menus, imports, "Abbruch").
    void Refresh();
    QListWidget* List(bool friends) const { return friends ? FFriends : FFoes; }

    // "Suchen..." of a list with the text (the dialog asks for it).
    void FindInList(bool friends, const QString& text);

    // "Thunderbird" of "-- Import aus Adressbuch --": into the list chosen by the two radio buttons.
    void btn3Click(bool shift);
    // The open-file dialog of the address-book import (the window's, so tests can answer it).
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* MakeList(const QString& name, const QString& hint);
    QWidget* MakeImportPanel();
    void AddByHand(bool address);
    void RemoveSelected(bool friends);
    void RemoveAll(bool friends);
    void AskAndFind(bool friends);
    void ShowContextMenu(bool friends, const QPoint& position);
    void FillLists();

    TPravonCore& FCore;
    QListWidget* FFriends;
    QListWidget* FFoes;
    QRadioButton* FToFriends;
    QRadioButton* FToFoes;
    QCheckBox* FRulesForFriends;
    QCheckBox* FNoneIsFoe;
    QRadioButton* FFoesAsSpam;
    QRadioButton* FFoesDeleted;
};
