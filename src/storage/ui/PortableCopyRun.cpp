// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ui/PortableCopyRun.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "core/ui/BusyWindow.h"
#include "crypto/BurnString.h"
#include "crypto/PasswordPrompt.h"
#include "platform/StandardPaths.h"
#include "storage/AccountFile.h"
#include "storage/PortableCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

namespace PortableCopyRun {

namespace {

// A folders-only dialog whose side bar lists the home folder first and then each mounted removable
// volume; cancelling, or accepting with no selection, returns an empty text.
QString ChooseWithSideBar(QWidget* parent, const QString& title, const QString& start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QList<QUrl> side = RemovableVolumes();
    side.prepend(QUrl::fromLocalFile(QDir::homePath()));
    dialog.setSidebarUrls(side);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString NotExecutableText(const QString& folder)
{
    return QStringLiteral("Auf dem Laufwerk von <b>%1</b> können keine Programme ausgeführt werden (es ist so "
                          "eingebunden). Die portable Version ließe sich dort nicht direkt starten.<br><br>"
                          "<b>Soll sie dennoch dort erstellt werden?</b>")
        .arg(folder.toHtmlEscaped());
}

} // namespace

QString RemovableMediaFolder()
{
    const QString user = StandardPaths::UserName();
    // /run/media/USER is tried before /media/USER, and the first that exists as a folder wins; an
    // empty user name skips both and falls to the home folder.
    for (const QString& base : {QStringLiteral("/run/media/"), QStringLiteral("/media/")}) {
        if (!user.isEmpty() && QFileInfo(base + user).isDir())
            return base + user;
    }
    return QDir::homePath();
}

QList<QUrl> RemovableVolumes()
{
    QList<QUrl> volumes;
    const QString folder = RemovableMediaFolder();
    // The home folder here means no media folder was found, so the side bar gets no volumes rather
    // than every folder in home.
    if (folder == QDir::homePath())
        return volumes;
    // Each subfolder is one mounted volume, listed sorted by name.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        volumes.append(QUrl::fromLocalFile(entry.absoluteFilePath()));
    return volumes;
}

int CreatePortableCopy(QWidget* parent, TPravonCore& core, bool withPassword, const TChooseFolder& chooseFolder)
{
    // Refused without a message: the caller gets kFailed, not kCancelled.
    if (core.IsPortable() || core.FBusy || core.FChecking || core.FDeleting || !core.FAccountFile)
        return PortableCopy::kFailed;
    TUiPort& port = core.Port();

    const QString title = QStringLiteral("Zielverzeichnis wählen");
    const QString folder = chooseFolder ? chooseFolder(title, RemovableMediaFolder())
                                        : ChooseWithSideBar(parent, title, RemovableMediaFolder());
    if (folder.isEmpty())
        return PortableCopy::kCancelled;
    // Only a target that is both writable and executable goes on without a word; a non-executable
    // one needs a Yes to go on.
    switch (PortableCopy::ProbeTarget(folder)) {
    case PortableCopy::TTargetProbe::Executable:
        break;
    case PortableCopy::TTargetProbe::NotWritable:
        port.ShowError(QStringLiteral("Im Verzeichnis <b>%1</b> kann nicht geschrieben werden.").arg(folder.toHtmlEscaped()));
        return PortableCopy::kFailed;
    case PortableCopy::TTargetProbe::NotExecutable:
        if (port.AskWarning(NotExecutableText(folder)) != TDialogResult::Yes)
            return PortableCopy::kCancelled;
        break;
    }
    const QString root = QDir(folder).filePath(PortableCopy::RootFolderName());
    // An existing copy in the target is replaced only after a Yes here, which is why
    // replaceExisting below answers true without asking.
    if (QFileInfo::exists(root) &&
        port.AskWarning(QStringLiteral("Im Zielverzeichnis gibt es schon eine portable Version:<br><b>%1</b><br><br>"
                                       "<b>Soll sie ersetzt werden?</b>")
                            .arg(root.toHtmlEscaped())) != TDialogResult::Yes)
        return PortableCopy::kCancelled;

    // The account file is converted first: its password questions must not hide behind the busy window.
    TAccountFile& accounts = *core.FAccountFile;
    const QString live = accounts.Settings().LiveFile;
    QTemporaryDir converted; // private, gone with this function
    const QString convertedFile = converted.filePath(QStringLiteral("Pravon.acc"));
    if (QFileInfo::exists(live)) {
        QByteArray password;
        // The new password is asked for only for the encrypted copy; cancelling that prompt ends
        // the run before anything is written.
        if (withPassword && !PasswordPrompt::PromptNewPassword(port, &password))
            return PortableCopy::kCancelled;
        const bool ok = converted.isValid() &&
                        accounts.ConvertAccountFile(live, convertedFile, {}, password, false, withPassword ? 2 : 1);
        // The password bytes are wiped right after the conversion, whether it worked or not.
        BurnString(password);
        if (!ok) {
            port.ShowError(QStringLiteral("Transformation der Kontodaten gescheitert!"));
            return PortableCopy::kFailed;
        }
    }

    bool cancel = false;
    // FBusy stays set for the whole copy, so a second run is refused by the guard at the top, and
    // the account editor refuses to remove or move accounts meanwhile.
    core.FBusy = true;
    Busy::ShowBusy(parent, QStringLiteral("Erzeuge mobile Version von Pravon"), [&cancel] { cancel = true; });
    PortableCopy::TJob job;
    job.ProgramFile = QCoreApplication::applicationFilePath();
    job.Dirs = core.Dirs;
    job.TargetFolder = folder;
    job.WithPassword = withPassword;
    // Each progress step pumps events so the busy window's cancel button can run, and returns
    // false to stop the copy once it has.
    job.progress = [&cancel](qint64, qint64) {
        QCoreApplication::processEvents();
        return !cancel;
    };
    job.cancelled = [&cancel] {
        QCoreApplication::processEvents();
        return cancel;
    };
    job.replaceExisting = [](const QString&) { return true; }; // asked above
    // The accounts were already converted above; here the converted file is only copied to the
    // target the job names, under the same progress callback.
    job.convertAccounts = [&](const QString& target, int) {
        return PortableCopy::CopyFileWithProgress(convertedFile, target, job.progress);
    };
    const PortableCopy::TResult result = PortableCopy::CreatePortableCopy(job);
    // The busy window is hidden and FBusy cleared before any result message is shown.
    Busy::HideBusy();
    core.FBusy = false;

    if (result.Code == PortableCopy::kOk)
        port.ShowInfo(QStringLiteral("Die portable Version wurde <b>erfolgreich</b> erstellt!"));
    else if (!result.Error.isEmpty())
        port.ShowError(result.Error);
    return result.Code;
}

} // namespace PortableCopyRun
