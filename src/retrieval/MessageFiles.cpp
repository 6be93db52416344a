// SPDX-License-Identifier: GPL-3.0-or-later
#include "retrieval/MessageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kReadChunk = 64 * 1024;

bool IsEscapedFrom(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i) == '>')
        ++i;
    return i > 0 && line.sliced(i).startsWith("From ");
}
} // namespace

TMessageStreamSplitter::TMessageStreamSplitter(bool mbox, TSink sink, TMessageFileLimits limits)
    : FMbox(mbox), FSink(std::move(sink)), FLimits(limits)
{
}

void TMessageStreamSplitter::Feed(QByteArrayView data)
{
    while (!data.isEmpty() && !FStopped) {
        const qsizetype end = data.indexOf('\n');
        const QByteArrayView part = end < 0 ? data : data.first(end);
        FLineBytes += part.size();
        if (end >= 0 && FLine.isEmpty() && part.size() <= FLimits.MaxLineBytes) {
            // A whole line inside this chunk goes on as it lies, without the line buffer.
            data = data.sliced(end + 1);
            TakeLine(part);
            continue;
        }
        const qint64 room = FLimits.MaxLineBytes - FLine.size();
        if (part.size() > room) {
            FLine.append(part.first(std::max<qint64>(room, 0)));
            FLineCut = true;
        } else {
            FLine.append(part);
        }
        if (end < 0)
            return;
        data = data.sliced(end + 1);
        // The line buffer keeps its capacity: a line is copied only when it is kept.
        TakeLine(FLine);
        FLine.resize(0);
    }
}

bool TMessageStreamSplitter::Finish()
{
    if (!FStopped && (!FLine.isEmpty() || FLineBytes > 0)) {
        TakeLine(FLine);
        FLine.clear();
    }
    // A trailing empty line of an mbox belongs to the file.
    FPendingEmpty = false;
    if (!FStopped && FStarted)
        EmitMessage();
    return !FStopped;
}

void TMessageStreamSplitter::TakeLine(QByteArrayView line)
{
    qint64 full = FLineBytes;
    if (line.endsWith('\r') && !FLineCut) {
        line.chop(1);
        --full;
    }
    FLineBytes = 0;
    FLineCut = false;

    if (!FMbox) {
        if (!FStarted)
            StartMessage();
        FCurrent.Size += full + 2;
        AddMessageLine(line);
        return;
    }
    const bool separator = line.startsWith("From ") && (FFirstLine || FPendingEmpty);
    FFirstLine = false;
    if (separator) {
        FPendingEmpty = false;
        if (FStarted)
            EmitMessage();
        if (FStopped)
            return;
        StartMessage();
        return;
    }
    if (FPendingEmpty) {
        FPendingEmpty = false;
        if (!FStarted)
            StartMessage();
        FCurrent.Size += 2;
        AddMessageLine(QByteArrayView());
    }
    if (line.isEmpty()) {
        FPendingEmpty = true;
        return;
    }
    if (IsEscapedFrom(line)) {
        line = line.sliced(1);
        --full;
    }
    if (!FStarted)
        StartMessage();
    FCurrent.Size += full + 2;
    AddMessageLine(line);
}

void TMessageStreamSplitter::StartMessage()
{
    FStarted = true;
    FCurrent = TFileMessage();
    FBytes = QByteArray();
    FSpans.clear();
    FKeptBytes = 0;
    FDroppedBytes = 0;
    FInHeader = true;
    FHeaderLines = 0;
    FBodyLines = 0;
    ++FNumber;
}

void TMessageStreamSplitter::AddMessageLine(QByteArrayView line)
{
    const bool headerLine = FInHeader;
    if (FInHeader && line.isEmpty())
        FInHeader = false;
    const bool bodyLine = !headerLine;
    if (bodyLine)
        ++FBodyLines;
    // A header or body of countless tiny lines would cost many times its size in memory (a string for
    // every line); classification has enough with the first lines.
    if (headerLine && !line.isEmpty() && ++FHeaderLines > FLimits.MaxHeaderLines)
        return;

    if (FCurrent.HeadOnly) {
        const bool keep = headerLine
                              ? FKeptBytes + line.size() + 2 <= FLimits.MaxHeaderBytes || line.isEmpty()
                              : FBodyLines <= FLimits.HeadBodyLines;
        if (keep) {
            KeepLine(line);
            FKeptBytes += line.size() + 2;
        }
        return;
    }
    // Dropped body lines still count towards the size that makes a message too large to keep whole.
    if (bodyLine && FBodyLines > FLimits.MaxBodyLines) {
        FDroppedBytes += line.size() + 2;
    } else {
        KeepLine(line);
        FKeptBytes += line.size() + 2;
    }
    if (FKeptBytes + FDroppedBytes <= FLimits.MaxWholeMessageBytes)
        return;

    // Too large to keep whole: keep what a TOP command would have given.
    FCurrent.HeadOnly = true;
    QByteArray bytes;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qint64 kept = 0;
    bool inHeader = true;
    int body = 0;
    for (const auto& [offset, length] : FSpans) {
        const QByteArrayView l(FBytes.constData() + offset, length);
        if (inHeader) {
            if (l.isEmpty())
                inHeader = false;
            else if (kept + l.size() + 2 > FLimits.MaxHeaderBytes)
                continue;
        } else if (++body > FLimits.HeadBodyLines) {
            break;
        }
        spans.emplace_back(bytes.size(), l.size());
        bytes.append(l);
        kept += l.size() + 2;
    }
    FBytes = std::move(bytes);
    FSpans = std::move(spans);
    FKeptBytes = kept;
}

void TMessageStreamSplitter::KeepLine(QByteArrayView line)
{
    FSpans.emplace_back(FBytes.size(), line.size());
    FBytes.append(line);
}

void TMessageStreamSplitter::EmitMessage()
{
    FStarted = false;
    // The lines point into the message's own block, which moves with the message.
    FCurrent.Storage = std::move(FBytes);
    FBytes = QByteArray();
    FCurrent.Lines.reserve(static_cast<qsizetype>(FSpans.size()));
    for (const auto& [offset, length] : FSpans)
        FCurrent.Lines.append(QByteArray::fromRawData(FCurrent.Storage.constData() + offset, length));
    FSpans.clear();
    FCurrent.File = FFile;
    FCurrent.Uid = FMbox ? QString::number(FNumber) : QFileInfo(FFile).fileName();
    if (!FSink(std::move(FCurrent)))
        FStopped = true;
    FCurrent = TFileMessage();
}

namespace MessageFiles {

bool LooksLikeMbox(QByteArrayView start)
{
    return start.startsWith("From ");
}

namespace {

QString UnreadableText(const QString& path)
{
    return QStringLiteral("Die Datei %1 kann nicht gelesen werden!").arg(path);
}

QString NotRegularText(const QString& path)
{
    return QStringLiteral("%1 ist keine gewöhnliche Datei und wird übergangen.").arg(path);
}

constexpr int kReadStopped = -1;
constexpr int kUnreadable = 0;
constexpr int kRead = 1;
constexpr int kIsFolder = 2;

// kRead, kUnreadable (error says why), kReadStopped (the sink stopped) or, when a folder is allowed there,
// kIsFolder. The type is learned from the opened descriptor: one system call less per message file.
int ReadFile(const QString& path, const TMessageStreamSplitter::TSink& sink, const TMessageFileLimits& limits,
             QString* error, bool folderAllowed)
{
    *error = UnreadableText(path);
    // Only regular files: a FIFO or a device (also behind a link) would block or never end. O_NONBLOCK
    // keeps the open itself from waiting for a FIFO's writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) // a folder that cannot be opened is reported as a folder
        return folderAllowed && QFileInfo(path).isDir() ? kIsFolder : kUnreadable;
    struct TDescriptor // closed however the reading ends, also when the sink throws
    {
        int Fd;
        ~TDescriptor() { ::close(Fd); }
    } descriptor{fd};
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return kUnreadable;
    if (folderAllowed && S_ISDIR(status.st_mode))
        return kIsFolder;
    if (!S_ISREG(status.st_mode)) {
        *error = NotRegularText(path);
        return kUnreadable;
    }
    // Read straight from the descriptor: O_NONBLOCK does not change reading a regular file, and a
    // message file costs a few system calls instead of a dozen.
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    const auto readChunk = [&]() -> ssize_t {
        for (;;) {
            const ssize_t n = ::read(fd, chunk.data(), static_cast<size_t>(kReadChunk));
            if (n >= 0 || errno != EINTR)
                return n;
        }
    };
    ssize_t n = readChunk();
    if (n < 0)
        return kUnreadable;
    TMessageStreamSplitter splitter(LooksLikeMbox(QByteArrayView(chunk.constData(), n)), sink, limits);
    splitter.SetFile(path);
    while (n > 0 && !splitter.Stopped()) {
        splitter.Feed(QByteArrayView(chunk.constData(), n));
        n = readChunk();
    }
    if (n < 0)
        return kUnreadable;
    return splitter.Finish() ? kRead : kReadStopped;
}

QStringList FolderFiles(const QString& folder, const TMessageFileLimits& limits, bool* complete,
                        QString* unreadable)
{
    QStringList dirs;
    const QDir root(folder);
    if (root.exists(QStringLiteral("cur")) || root.exists(QStringLiteral("new"))) {
        dirs << root.filePath(QStringLiteral("cur")) << root.filePath(QStringLiteral("new"));
    } else {
        dirs << folder;
    }
    QList<QFileInfo> infos;
    *complete = true;
    for (const QString& dir : std::as_const(dirs)) {
        // A Maildir may lack one of its two folders; any other folder must be readable.
        if (!QFileInfo(dir).isReadable() && (dir == folder || QFileInfo::exists(dir))) {
            *unreadable = dir;
            continue;
        }
        const QFileInfoList found = QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& info : found) {
            if (infos.size() >= limits.MaxFolderEntries) {
                *complete = false;
                break;
            }
            infos.append(info);
        }
    }
    std::sort(infos.begin(), infos.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    QStringList files;
    for (const QFileInfo& info : std::as_const(infos))
        files.append(info.filePath());
    return files;
}

} // namespace

bool ReadMessages(const QStringList& paths, const TMessageStreamSplitter::TSink& sink,
                  const std::function<void(const QString&)>& onError, const TMessageFileLimits& limits)
{
    bool ok = true;
    // Reports a file's result; false when the sink stopped.
    const auto handle = [&](int result, const QString& error) {
        if (result == kUnreadable) {
            onError(error);
            ok = false;
        }
        return result != kReadStopped;
    };
    for (const QString& path : paths) {
        QString error;
        const int result = ReadFile(path, sink, limits, &error, true);
        if (result != kIsFolder) {
            if (!handle(result, error))
                return false;
            continue;
        }
        bool complete = true;
        QString unreadable;
        const QStringList files = FolderFiles(path, limits, &complete, &unreadable);
        if (!unreadable.isEmpty()) {
            onError(QStringLiteral("Der Ordner %1 kann nicht gelesen werden!").arg(unreadable));
            ok = false;
        }
        if (!complete) {
            onError(
                QStringLiteral("Der Ordner %1 enthält mehr als %2 Dateien; die übrigen werden übergangen.")
                    .arg(path)
                    .arg(limits.MaxFolderEntries));
            ok = false;
        }
        for (const QString& file : std::as_const(files)) {
            if (!handle(ReadFile(file, sink, limits, &error, false), error))
                return false;
        }
    }
    return ok;
}

} // namespace MessageFiles
