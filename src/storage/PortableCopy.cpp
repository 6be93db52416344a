// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/PortableCopy.h"

#include "platform/WindowModule.h"
#include "storage/FixedKeys.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace PortableCopy {

namespace {

// Progress is reported once per block. For example, a 200 KiB source gives calls at 64, 128 and
// 192 KiB, and a last one at 200 KiB after the short final read.
constexpr qint64 kBlockSize = 64 * 1024;
// A help folder is a handful of pages; anything far beyond is not ours to carry along.
constexpr int kMaxFolderFiles = 2000;

// Reads errno, so it has to run right after the failing call, before any other call can overwrite
// errno.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Path and reason are HTML-escaped, but what is inserted raw, so callers pass only fixed literals
// there.
QString CannotText(const QString& what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 <b>%2</b> fehlgeschlagen: %3").arg(what, path.toHtmlEscaped(), reason.toHtmlEscaped());
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QByteArray MarkerBytes(TKind kind)
{
    QByteArray bytes(4, '\0');
    // Writing little-endian means DetectPortableMode's qFromLittleEndian gives the same value back
    // on any host.
    qToLittleEndian<quint32>(kind == TKind::Encrypted ? kEncryptedMarker : kPlainMarker, bytes.data());
    return bytes;
}

bool WriteAll(int fd, const char* data, qint64 size)
{
    // write may take fewer bytes than asked, so the loop advances by what it actually wrote. EINTR
    // retries, and any other error returns false with errno left for SystemError.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// One copy step of the job, in the order the copy is made.
struct TStep
{
    QString Source;
    QString Target;
    bool Folder = false; // every file below Source, bounded
};

// Holds one job's outcome. Error text set means failure, while FCancelled with empty text means
// the user cancelled. FJob is a reference, so the run must not outlive the job.
class TCopyRun
{
public:
    TCopyRun(const TJob& job, const QString& root) : FJob(job), FRoot(root) {}

    bool Cancelled() const { return FCancelled; }
    QString Error() const { return FError; }

    // False on cancel or error.
    bool Run()
    {
        const TDirectories& dirs = FJob.Dirs;
        const QString data = DataFolderName() + QLatin1Char('/');
        const QString sound = QStringLiteral("Sound/");
        // Both folders are made before any step because steps name targets relative to FRoot, and
        // CopyFileWithProgress creates no parent folders.
        for (const QString& folder : {data, sound}) {
            if (!QDir().mkpath(FRoot + folder)) {
                FError = CannotText(QStringLiteral("Anlegen von"), FRoot + folder, SystemError());
                return false;
            }
        }
        // The copy's own data stay private, also on a shared drive that keeps permissions.
        QFile::setPermissions(FRoot + data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // Sources this installation lacks are skipped by CopyOne and CopyFolder, so only what
        // exists is copied. Just help and the sound folder are copied as whole trees.
        const QList<TStep> steps = {
            {dirs.ProgramDir + QStringLiteral("help"), QStringLiteral("help"), true},
            {dirs.SettingsFile(), data + QFileInfo(dirs.SettingsFile()).fileName()},
            {dirs.ProgramFile(dirs.ProgramName + QStringLiteral(".pdn")), dirs.ProgramName + QStringLiteral(".pdn")},
            {dirs.ProgramFile(FixedKeysFileName()), FixedKeysFileName()},
            {dirs.ProgramFile(QStringLiteral("BaseRules.rul")), QStringLiteral("BaseRules.rul")},
            {dirs.ProgramFile(QStringLiteral("BaseServ.bls")), QStringLiteral("BaseServ.bls")},
            {dirs.ProgramFile(QStringLiteral("Redistribute.def")), QStringLiteral("Redistribute.def")},
            {dirs.ProgramFile(QStringLiteral("Dangerous.pub")), QStringLiteral("Dangerous.pub")},
            {dirs.DataFile(QStringLiteral("Pravon.rul")), data + QStringLiteral("Pravon.rul")},
            {dirs.DataFile(QStringLiteral("Pravon.wlf")), data + QStringLiteral("Pravon.wlf")},
            {dirs.DataFile(QStringLiteral("Pravon.blf")), data + QStringLiteral("Pravon.blf")},
            {dirs.DataFile(QStringLiteral("Dangerous.def")), data + QStringLiteral("Dangerous.def")},
            {dirs.DataFile(QStringLiteral("Pravon.afi")), data + QStringLiteral("Pravon.afi")},
            {dirs.SoundDir, sound, true},
        };
        // Stops at the first false. An error has set FError, and a cancel has set or will set
        // FCancelled through Stop or IsCancelled.
        for (const TStep& step : steps) {
            if (!(step.Folder ? CopyFolder(step.Source, step.Target) : CopyOne(step.Source, step.Target)))
                return false;
        }

        const QString program = FRoot + QFileInfo(FJob.ProgramFile).fileName();
        const TKind kind = FJob.WithPassword ? TKind::Encrypted : TKind::Plain;
        // The program file gets the trailer that matches WithPassword, so the copy's own
        // DetectPortableMode recognises it at start-up.
        if (!CopyFileWithProgress(FJob.ProgramFile, program, FJob.progress, &FError, kind))
            return Stop();
        // CopyFileWithProgress creates files with mode 0600, so the program is widened here to
        // 0755 to be executable.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther);
        // The progress callback can cancel during the copy, and here the job's cancelled callback
        // is asked after it.
        if (IsCancelled())
            return false;
        // The window module is looked for beside the running program file, not in Dirs.ProgramDir.
        const QString module = QFileInfo(FJob.ProgramFile).absolutePath() + QLatin1Char('/') +
                               QLatin1String(kWindowModuleFile);
        if (!CopyOne(module, QLatin1String(kWindowModuleFile)))
            return false;

        const QString accounts = dirs.DataFile(QStringLiteral("Pravon.acc"));
        // The account file is converted only when it exists and a converter is given. Type 2 goes
        // with a password and 1 without. With no converter, it is left out without an error.
        if (QFile::exists(accounts) && FJob.convertAccounts &&
            !FJob.convertAccounts(FRoot + data + QStringLiteral("Pravon.acc"), FJob.WithPassword ? 2 : 1)) {
            // A converter that fails while the user cancels counts as a cancel, not as an error.
            if (IsCancelled())
                return false;
            FError = QStringLiteral("Transformation der Kontodaten gescheitert!");
            return false;
        }
        return true;
    }

private:
    bool IsCancelled()
    {
        // The answer latches: once the callback reports true, it is not asked again.
        if (!FCancelled && FJob.cancelled && FJob.cancelled())
            FCancelled = true;
        return FCancelled;
    }

    // A failed copy is an error unless the user cancelled it.
    bool Stop()
    {
        // A cancel through the progress callback leaves FError empty, and that is what turns the
        // failure into a cancel here.
        if (FError.isEmpty())
            FCancelled = true;
        return false;
    }

    // target is relative to FRoot, and its folder must already exist. O_EXCL in
    // CopyFileWithProgress makes an existing target a failure.
    bool CopyOne(const QString& source, const QString& target)
    {
        if (!QFileInfo(source).isFile())
            return true; // what the running program does not have is not copied
        if (!CopyFileWithProgress(source, FRoot + target, FJob.progress, &FError))
            return Stop();
        return !IsCancelled();
    }

    bool CopyFolder(const QString& source, const QString& target)
    {
        if (!QFileInfo(source).isDir())
            return true;
        // Follows no symbolic links. Each file keeps its path relative to source below target, for
        // example help/de/index.html.
        QDirIterator it(source, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            const QString file = it.next();
            // After kMaxFolderFiles files in iterator order, the walk stops quietly and returns
            // true. A 2500-file folder therefore yields 2000 copied files and the run goes on.
            if (++count > kMaxFolderFiles)
                break;
            const QString relative = QDir(source).relativeFilePath(file);
            const QString destination = target + QLatin1Char('/') + relative;
            if (!QDir().mkpath(QFileInfo(FRoot + destination).absolutePath())) {
                FError = CannotText(QStringLiteral("Anlegen von"), FRoot + destination, SystemError());
                return false;
            }
            if (!CopyOne(file, destination))
                return false;
        }
        return true;
    }

    const TJob& FJob;
    const QString FRoot;
    QString FError;
    bool FCancelled = false;
};

// Removes a folder tree that this run made; a folder that cannot be removed keeps its content.
void RemoveTree(const QString& folder)
{
    // The result is ignored, so a leftover old copy does not turn a finished replacement into a
    // failure.
    QDir(folder).removeRecursively();
}

} // namespace

QString RootFolderName()
{
    return QStringLiteral("Halvenstor Pravon 3");
}

QString DataFolderName()
{
    return QStringLiteral("HVPravon3");
}

TKind DetectPortableMode(const QString& programFile)
{
    QFile file(programFile);
    // Files shorter than four bytes, unreadable files and failed seeks all give None. Only the two
    // known marker values give a kind.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4 || !file.seek(file.size() - 4))
        return TKind::None;
    const QByteArray tail = file.read(4);
    if (tail.size() != 4)
        return TKind::None;
    switch (qFromLittleEndian<quint32>(tail.constData())) {
    case kEncryptedMarker:
        return TKind::Encrypted;
    case kPlainMarker:
        return TKind::Plain;
    default:
        return TKind::None;
    }
}

bool CanWriteProgramFolder(const QString& folder)
{
    // A test file left from an earlier check is unlinked first, because O_EXCL would otherwise
    // fail on it and report the folder as not writable.
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("CheckAccess.tst")));
    ::unlink(path.constData());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(path.constData());
    return true;
}

QString ProgramFolderNotWritableText()
{
    return QStringLiteral("Die mobile Version benötigt uneingeschränkte Zugriffsrechte im eigenen "
                          "Anwendungsverzeichnis!<br>Zur Zeit kann Pravon keine Daten im Anwendungspfad schreiben.");
}

bool CopyFileWithProgress(const QString& source, const QString& target, const TProgress& progress,
                          QString* error, TKind trailer)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetError(error, CannotText(QStringLiteral("Lesen von"), source, SystemError()));
        return false;
    }
    struct stat info = {};
    ::fstat(in, &info);
    // The total includes the trailer. With a 1000-byte source and a trailer, progress sees total
    // 1004 but a last done of 1000, since it is not called after the marker.
    const qint64 total = info.st_size + (trailer == TKind::None ? 0 : 4);
    // O_EXCL never overwrites an existing file, and it creates the file owner-only.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        SetError(error, CannotText(QStringLiteral("Schreiben von"), target, SystemError()));
        ::close(in);
        return false;
    }

    bool ok = true;
    bool cancelled = false;
    QByteArray block(static_cast<int>(kBlockSize), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const ssize_t got = ::read(in, block.data(), static_cast<size_t>(kBlockSize));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SetError(error, CannotText(QStringLiteral("Lesen von"), source, SystemError()));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, block.constData(), got)) {
            SetError(error, CannotText(QStringLiteral("Schreiben von"), target, SystemError()));
            ok = false;
            break;
        }
        done += got;
        // A false from progress stops the loop without setting error, which callers read as a
        // cancel.
        if (progress && !progress(total, done)) {
            cancelled = true;
            break;
        }
    }
    // The marker follows only complete content, so a cancelled or failed copy never carries a
    // trailer.
    if (ok && !cancelled && trailer != TKind::None) {
        const QByteArray marker = MarkerBytes(trailer);
        if (!WriteAll(out, marker.constData(), marker.size())) {
            SetError(error, CannotText(QStringLiteral("Schreiben von"), target, SystemError()));
            ok = false;
        }
    }
    // A copy for a removable drive must be on it before the user pulls the drive.
    if (ok && !cancelled && ::fsync(out) != 0) {
        SetError(error, CannotText(QStringLiteral("Schreiben von"), target, SystemError()));
        ok = false;
    }
    // A close error is reported only if nothing failed before, so the first error text is the one
    // kept.
    if (::close(out) != 0 && ok && !cancelled) {
        SetError(error, CannotText(QStringLiteral("Schreiben von"), target, SystemError()));
        ok = false;
    }
    ::close(in);
    // On failure or cancel the partial target is unlinked.
    if (!ok || cancelled) {
        ::unlink(to.constData());
        return false;
    }
    return true;
}

TTargetProbe ProbeTarget(const QString& folder)
{
    // The hidden, uniquely named probe folder and its file are removed when probeFolder leaves
    // scope.
    QTemporaryDir probeFolder(QDir(folder).filePath(QStringLiteral(".pravon-probe-XXXXXX")));
    if (!probeFolder.isValid())
        return TTargetProbe::NotWritable;
    const QString probe = probeFolder.filePath(QStringLiteral("probe"));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly))
        return TTargetProbe::NotWritable;
    file.close();
    ::chmod(QFile::encodeName(probe).constData(), 0755);
    struct stat info = {};
    struct statvfs volume = {};
    const QByteArray path = QFile::encodeName(probe);
    const bool executableBit = ::stat(path.constData(), &info) == 0 && (info.st_mode & S_IXUSR);
    const bool noexec = ::statvfs(path.constData(), &volume) == 0 && (volume.f_flag & ST_NOEXEC);
    return executableBit && !noexec ? TTargetProbe::Executable : TTargetProbe::NotExecutable;
}

TResult CreatePortableCopy(const TJob& job)
{
    TResult result;
    const QString parent = FolderWithSlash(job.TargetFolder);
    result.Root = parent + RootFolderName() + QLatin1Char('/');
    const bool existing = QFileInfo::exists(QDir::cleanPath(result.Root));
    // An existing root with no replaceExisting callback is treated as a refusal.
    if (existing && (!job.replaceExisting || !job.replaceExisting(result.Root))) {
        result.Code = kCancelled;
        return result;
    }

    // The build folder is a sibling in the same parent, so the later rename stays on one volume.
    QTemporaryDir building(parent + QLatin1Char('.') + RootFolderName() + QStringLiteral("-XXXXXX"));
    if (!building.isValid()) {
        result.Error = CannotText(QStringLiteral("Anlegen von"), parent, building.errorString());
        return result;
    }
    ::chmod(QFile::encodeName(building.path()).constData(), 0755);
    TCopyRun run(job, FolderWithSlash(building.path()));
    if (!run.Run()) {
        // TResult starts as kFailed, so only a cancel with empty error text becomes kCancelled.
        result.Code = run.Cancelled() && run.Error().isEmpty() ? kCancelled : kFailed;
        result.Error = run.Error();
        return result; // the building folder goes with everything in it
    }

    // The finished copy takes the place of an older one in two renames; the old one goes last.
    const QString finalPath = QDir::cleanPath(result.Root);
    QString displaced;
    if (existing) {
        // QTemporaryDir only reserves a unique name here: remove() deletes the folder it made, and
        // the old copy is then renamed onto that free path.
        QTemporaryDir name(parent + QLatin1Char('.') + RootFolderName() + QStringLiteral("-old-XXXXXX"));
        displaced = name.path();
        name.remove();
        if (!QDir().rename(finalPath, displaced)) {
            result.Error = CannotText(QStringLiteral("Ersetzen von"), finalPath, SystemError());
            return result;
        }
    }
    // If moving the new copy in fails, the old copy is renamed back. The build folder stays
    // auto-removed, so the new copy is deleted.
    if (!QDir().rename(building.path(), finalPath)) {
        result.Error = CannotText(QStringLiteral("Anlegen von"), finalPath, SystemError());
        if (!displaced.isEmpty())
            QDir().rename(displaced, finalPath);
        return result;
    }
    // The build path has been renamed away, so auto-removal is turned off to keep the destructor
    // off that path.
    building.setAutoRemove(false);
    if (!displaced.isEmpty())
        RemoveTree(displaced);
    result.Code = kOk;
    return result;
}

} // namespace PortableCopy
