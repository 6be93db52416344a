// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/LogBookPage.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "core/ui/ImageList.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TLogBookPage::TLogBookPage(TPravonCore& core, QWidget* parent) : QWidget(parent), FCore(core)
{
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lvReport"));
    FList->setAccessibleName(QStringLiteral("LogBuch"));
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setStyleSheet(QStringLiteral("QListWidget { background: black; color: white; }"));
    // The filter catches the copy shortcut on the list.
    FList->installEventFilter(this);

    FLogSwitch = new QCheckBox(QStringLiteral("Protokolldatei erstellen"), this);
    FLogSwitch->setObjectName(QStringLiteral("chkLogRules"));
    const QString hint = QStringLiteral("Alle Aktionen und Regeln werden im LogBuch protokolliert");
    FLogSwitch->setToolTip(hint);
    FLogSwitch->setAccessibleName(hint);
    // The switch writes FCore.Options.Log at once on every toggle by the user.
    connect(FLogSwitch, &QCheckBox::toggled, this, [this](bool on) { FCore.Options.Log = on; });

    auto* clear = new QPushButton(QStringLiteral("Protokoll löschen"), this);
    clear->setObjectName(QStringLiteral("btnDeleteLog"));
    clear->setAccessibleName(QStringLiteral("Protokoll löschen"));
    connect(clear, &QPushButton::clicked, this, [this] { DeleteLog(); });
    auto* show = new QPushButton(QStringLiteral("Protokolldatei anzeigen"), this);
    show->setObjectName(QStringLiteral("btnShowLog"));
    show->setAccessibleName(QStringLiteral("Protokolldatei anzeigen"));
    connect(show, &QPushButton::clicked, this, [this] { ShowLogFile(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FLogSwitch);
    buttons->addStretch(1);
    buttons->addWidget(clear);
    buttons->addWidget(show);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FList, 1);
    layout->addLayout(buttons);
    ShowOptions();
}

void TLogBookPage::AddEntry(const QString& text, int imageIndex)
{
    // Newest entries are on row 0, so the last rows are the oldest. Example: at 501 entries three
    // go, leaving 498, and the new one makes 499, so the list never grows past 501.
    if (FList->count() > kMaxEntries) {
        for (int i = 0; i < 3; ++i)
            delete FList->takeItem(FList->count() - 1);
    }
    // The list takes ownership of the item.
    auto* item = new QListWidgetItem(PravonImage(imageIndex), text);
    FList->insertItem(0, item);
}

void TLogBookPage::ShowOptions()
{
    // Blocking the signal keeps setting the box from running the toggled handler.
    const QSignalBlocker block(FLogSwitch);
    FLogSwitch->setChecked(FCore.Options.Log);
}

bool TLogBookPage::eventFilter(QObject* watched, QEvent* event)
{
    // The copy shortcut copies every selected row top to bottom, so newest first, one per line;
    // with nothing selected the clipboard gets an empty text. The event is consumed either way.
    if (watched == FList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        QStringList lines;
        for (int row = 0; row < FList->count(); ++row) {
            if (FList->item(row)->isSelected())
                lines.append(FList->item(row)->text());
        }
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TLogBookPage::DeleteLog()
{
    // ProgramNamedDataFile gives the log path; the older part sits beside it with ".1" appended.
    const QString file = FCore.Dirs.ProgramNamedDataFile(QStringLiteral(".log"));
    QFile::remove(file + QStringLiteral(".1")); // the moved-aside older part goes too
    // The message appears only when the log existed and was removed; the list is emptied in every
    // case.
    if (QFile::exists(file) && QFile::remove(file))
        FCore.Port().ShowInfo(QStringLiteral("Logdatei gelöscht!"));
    FList->clear();
}

void TLogBookPage::ShowLogFile()
{
    // The hint naming the file comes before the folder opens.
    FCore.Port().ShowInfo(QStringLiteral("Öffnen Sie %1.log mit einem Texteditor!").arg(FCore.Dirs.ProgramName));
    const QString folder = FCore.Dirs.DataDir;
    // openFolder replaces the desktop's file manager when set; otherwise the data folder opens as
    // a local file URL.
    const bool opened = openFolder ? openFolder(folder) : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    // A failed open reports an error after the hint was shown.
    if (!opened)
        FCore.Port().ShowError(QStringLiteral("Kann Explorer nicht finden!"));
}
