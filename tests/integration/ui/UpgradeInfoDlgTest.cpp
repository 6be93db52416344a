// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/SafeTextBrowser.h"
#include "integration/ui/UpgradeInfoDlg.h"

#include <QCheckBox>
#include <QUrl>
#include <gtest/gtest.h>

TEST(UpgradeInfoDlg, OnlyWebLinksOpenAndTheBoxIsReported)
{
    // The dialog shows the given HTML, and openUrl receives only the links the dialog lets
    // through.
    TfmUpgradeInfo dialog(QStringLiteral("<p>Neu: <a href=\"https://example.org/4\">Pravon 4</a></p>"));
    QStringList opened;
    dialog.openUrl = [&opened](const QString& url) { opened << url; };
    // The file URL is dropped; only the https link reaches openUrl.
    emit dialog.View()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit dialog.View()->anchorClicked(QUrl(QStringLiteral("https://example.org/4")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/4")});
    EXPECT_TRUE(dialog.View()->toPlainText().contains(QStringLiteral("Pravon 4")));
    // NeverAgain follows the cbNeverAgain box: false until it is ticked.
    EXPECT_FALSE(dialog.NeverAgain());
    dialog.findChild<QCheckBox*>(QStringLiteral("cbNeverAgain"))->setChecked(true);
    EXPECT_TRUE(dialog.NeverAgain());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neue Hauptversion"));
}
