// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;
class TPravonCore;
class TfmMain;
struct TOptions;

// Option controls that write core.Options at once; Refresh shows the options again with signals blocked.
class TOptionBinder
{
public:
    explicit TOptionBinder(TPravonCore& core) : FCore(core) {}

    // changed runs after the option was written (an effect beyond the value).
    QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption, bool TOptions::*field,
                     const QString& hint = {}, std::function<void(bool)> changed = {});
    // One option, two choices: the first button stands for true.
    void Choice(QWidget* parent, QRadioButton* whenTrue, QRadioButton* whenFalse, bool TOptions::*field);
    // Range from the options table.
    QSpinBox* Spin(QWidget* parent, const QString& name, const QString& accessibleName, int TOptions::*field);
    QLineEdit* Text(QWidget* parent, const QString& name, const QString& accessibleName, QString TOptions::*field);
    // Any other control: how it shows the options.
    void AddRefresh(std::function<void()> refresh) { FRefreshers.push_back(std::move(refresh)); }

    void Refresh();

private:
    TPravonCore& FCore;
    std::vector<std::function<void()>> FRefreshers;
};

// The sub-pages of "Einstellungen" that bind options of their own: "Allgemeines" (with the notification
// widgets), "Prüfintervall / Online-Status", "Tastaturkürzel" and "Aussehen"; of "Regeln && Filter" the
// sub-pages "Schutzstufe", "Intelligenter Inhaltsfilter", "Freund-Feind-Liste" and "Externe Quellen". Installed into the window, refreshed with the other option pages.
void InstallOptionsPages(TfmMain& window, TPravonCore& core);
