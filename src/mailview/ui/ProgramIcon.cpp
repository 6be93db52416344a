// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/ui/ProgramIcon.h"

#include "platform/DefaultMailClient.h"

#include <QFileInfo>
#include <QLabel>

QIcon ProgramIcon(const QString& command, bool split)
{
    const QIcon fallback = QIcon::fromTheme(QStringLiteral("mail-client"));
    const QString name = ProgramIconName(command, split);
    // A desktop file may name its icon by an absolute path instead of a theme name.
    if (QFileInfo(name).isAbsolute())
        return QFileInfo(name).isFile() ? QIcon(name) : fallback;
    return QIcon::fromTheme(name, fallback);
}

void ShowProgramIcon(const QString& command, QLabel* picture, bool split)
{
    if (command.trimmed().isEmpty()) {
        picture->clear();
        return;
    }
    picture->setPixmap(ProgramIcon(command, split).pixmap(32, 32));
}
