// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;
class TPravonCore;

namespace PortableCopyRun {

// title, start folder → the chosen folder; empty when cancelled.
using TChooseFolder = std::function<QString(const QString& title, const QString& start)>;

// Where removable drives are mounted for this user (udisks: /run/media/USER, older systems /media/USER).
QString RemovableMediaFolder();
// The mounted volumes below it, for the folder dialog's side bar.
QList<QUrl> RemovableVolumes();

// "Verschlüsselte Version" / "Unverschlüsselte Version": asks the folder (chooseFolder, or the folder dialog
// when empty), the questions and the new password, then copies under the busy window. Refused silently in a
// portable copy and while a check or another long operation runs. Returns PortableCopy's result code.
int CreatePortableCopy(QWidget* parent, TPravonCore& core, bool withPassword, const TChooseFolder& chooseFolder = {});

} // namespace PortableCopyRun
