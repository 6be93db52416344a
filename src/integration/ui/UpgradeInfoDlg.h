// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class TSafeTextBrowser;

// "Neue Hauptversion": the page about a new main version in a view that loads nothing it names; a link
// opens in the browser when it is a web page. The check box "Diese Nachricht nie mehr anzeigen?" becomes
// "ShowMain".
class TfmUpgradeInfo : public QDialog
{
    Q_OBJECT
public:
    TfmUpgradeInfo(const QString& html, QWidget* parent = nullptr);

    bool NeverAgain() const;
    TSafeTextBrowser* View() const { return FView; }
    // Opens a web page (replaced in tests).
    std::function<void(const QString& url)> openUrl;

private:
    TSafeTextBrowser* FView;
    QCheckBox* FNeverAgain;
};
