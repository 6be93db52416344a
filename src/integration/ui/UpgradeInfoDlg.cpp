// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/UpgradeInfoDlg.h"

#include "core/ui/Controls.h"
#include "core/ui/SafeTextBrowser.h"
#include "integration/UpdateCheck.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfmUpgradeInfo::TfmUpgradeInfo(const QString& html, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUpgradeInfo"));
    setWindowTitle(QStringLiteral("Neue Hauptversion"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FView = new TSafeTextBrowser(this);
    FView->setObjectName(QStringLiteral("hvUpgradeInfo"));
    FView->setAccessibleName(QStringLiteral("Neue Hauptversion"));
    // The view follows no link itself. Every click goes through the anchorClicked handler below,
    // which checks it.
    FView->setOpenLinks(false);
    FView->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    FView->setHtml(html);
    connect(FView, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        const QString url = link.toString();
        // The page comes from a server: only web pages are opened, never files or programs.
        if (!UpdateCheck::IsWebLink(url))
            return;
        // When set, openUrl takes the link instead of the desktop service, so tests can catch it
        // without starting a browser.
        if (openUrl)
            openUrl(url);
        else
            QDesktopServices::openUrl(QUrl(url));
    });
    FNeverAgain = MakeCheckBox(this, QStringLiteral("cbNeverAgain"), QStringLiteral("Diese Nachricht nie mehr anzeigen?"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    NameControl(buttons->button(QDialogButtonBox::Ok), QStringLiteral("btnUpgradeOK"), QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FView, 1);
    layout->addWidget(FNeverAgain);
    layout->addWidget(buttons);
    resize(560, 420);
}

// The check box state. The caller reads it after the dialog has closed.
bool TfmUpgradeInfo::NeverAgain() const
{
    return FNeverAgain->isChecked();
}
