// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// Bounds of the message file readers; files come from anywhere, so nothing grows without limit.
struct TMessageFileLimits
{
    qint64 MaxWholeMessageBytes = 64 * 1024 * 1024; // beyond this only the head of a message is kept
    qint64 MaxHeaderBytes = 8 * 1024 * 1024;        // header kept of such a message
    int MaxHeaderLines = 10000;                     // header lines kept of any message; the rest is dropped
    int MaxBodyLines = 200000;                      // body lines kept of a whole message; the rest is dropped
    qint64 MaxLineBytes = 1024 * 1024;              // longer lines are cut (the size still counts them)
    int HeadBodyLines = 100;                        // body lines of a head, as TOP 100 gives them
    int MaxFolderEntries = 1000000;                 // files taken from one folder
};

// One message read from a file.
struct TFileMessage
{
    QString File;            // the file it came from
    QString Uid;             // the file name, or the message number inside an mbox file
    QList<QByteArray> Lines; // without line ends: the whole message, or only its head (headOnly)
    QByteArray Storage;      // the bytes the splitter's lines lie in: keep the message while using them
    qint64 Size = 0;         // octets with CR LF line ends, as a POP3 server counts the message
    bool HeadOnly = false;   // the message was too large: header and the first body lines only
};

// Splits a byte stream into messages. A single message takes the whole stream. An mbox stream starts a
// message at every "From " line that opens the stream or follows an empty line; that empty line and the
// separator belong to the mbox, not to the message, and one ">" is taken from ">From " lines.
class TMessageStreamSplitter
{
public:
    // Returns false to stop reading.
    using TSink = std::function<bool(TFileMessage&&)>;

    TMessageStreamSplitter(bool mbox, TSink sink, TMessageFileLimits limits = {});

    void Feed(QByteArrayView data);
    // Hands over the last message; false when the sink asked to stop at any time.
    bool Finish();
    bool Stopped() const { return FStopped; }

    void SetFile(const QString& file) { FFile = file; }

private:
    void TakeLine(QByteArrayView line);
    void AddMessageLine(QByteArrayView line);
    void KeepLine(QByteArrayView line);
    void EmitMessage();
    void StartMessage();

    bool FMbox;
    TSink FSink;
    TMessageFileLimits FLimits;
    QString FFile;
    QByteArray FLine;           // the unfinished line
    bool FLineCut = false;      // the unfinished line was longer than the limit
    qint64 FLineBytes = 0;      // its full length
    bool FStarted = false;      // a message is open
    bool FPendingEmpty = false; // an empty line that may turn out to be the mbox separator's
    bool FFirstLine = true;
    bool FStopped = false;
    int FNumber = 0; // messages seen in an mbox stream
    TFileMessage FCurrent;
    // The kept lines of the open message, one after the other, and where each lies: one block per message
    // instead of one per line.
    QByteArray FBytes;
    std::vector<std::pair<qsizetype, qsizetype>> FSpans;
    qint64 FKeptBytes = 0;
    qint64 FDroppedBytes = 0; // body lines beyond the bound
    bool FInHeader = true;
    int FHeaderLines = 0;
    int FBodyLines = 0;
};

namespace MessageFiles {

// True when the first line of the data starts with "From ".
bool LooksLikeMbox(QByteArrayView start);

// Every message of the paths in the order given: a file is an mbox when its first line starts with
// "From ", otherwise one message (.eml); a folder with "cur" or "new" is a Maildir (the files of both,
// by name), any other folder gives its files by name. Unreadable paths are reported through onError and
// skipped. Returns false when a path was skipped or the sink stopped the walk.
bool ReadMessages(const QStringList& paths, const TMessageStreamSplitter::TSink& sink,
                  const std::function<void(const QString&)>& onError, const TMessageFileLimits& limits = {});

} // namespace MessageFiles
