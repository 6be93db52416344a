// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Bounds on what a server may send, so that a broken or hostile server cannot exhaust memory.
struct TPop3Limits
{
    int MaxLineLength = 100000;             // octets of one line without its line end
    qint64 MaxReplySize = 64 * 1024 * 1024; // octets of one multi-line reply
    int MaxListingLines = 1000000;          // lines of a LIST or UIDL reply
    // A captured message keeps at most this much header; further header lines are dropped (a header of
    // millions of tiny lines would otherwise cost far more memory than the message itself).
    int MaxHeaderLines = 10000;
    qint64 MaxHeaderBytes = 8 * 1024 * 1024;
    // Body lines kept of a captured message; later ones are dropped. Each kept line is a string of its own,
    // so a body of countless tiny lines would cost many times its size (in lines of usual length this is a
    // message of 15 MB).
    int MaxBodyLines = 200000;
    // A multi-line reply may take the read timeout plus one second for every this many octets received;
    // a server that drips one octet now and then still ends.
    int MinOctetsPerSecond = 4096;
};

// Splits the bytes a server sends into reply lines. Bytes are appended as they arrive, in any pieces; a
// line ends with LF (a CR before it is dropped). A multi-line reply ends with a line holding a single ".",
// and a leading "." of its other lines is removed.
class TPop3ReplyReader
{
public:
    enum class TResult
    {
        Done,
        NeedMore,
        Failed
    };

    explicit TPop3ReplyReader(const TPop3Limits& limits = {}) : FLimits(limits) {}

    void Append(const char* data, qsizetype size) { FBuffer.append(data, size); }
    void Append(const QByteArray& data) { FBuffer.append(data); }
    void SetLimits(const TPop3Limits& limits) { FLimits = limits; }
    // The receive buffer, for transports that append directly.
    QByteArray* Buffer() { return &FBuffer; }
    // Forgets buffered bytes and any multi-line reply in progress.
    void Reset();

    // One line without its line end.
    TResult ReadLine(QByteArray* line, QString* error);

    // Starts collecting a multi-line reply; listing replies are bounded by their line count.
    // With text, lines are decoded as they arrive (UTF-8, else Windows-1252) and taken with
    // TakeTextLines, so a long listing is never held as octets and as text at once.
    void BeginMultiLine(bool listing, bool text = false);
    // Starts collecting a message (TOP, RETR) whose lines beyond the header and body bounds are dropped.
    void BeginMessage(bool text = false);
    // Starts collecting a message whole as one byte array (CR LF line ends), taken with TakeContent: a
    // message of countless tiny lines costs about its size.
    void BeginWhole();
    // Starts a listing whose lines are handed to each as they arrive and not kept.
    void BeginEachLine(std::function<void(QByteArrayView line)> each);
    // Continues the reply begun with BeginMultiLine; Done once its final "." line has arrived.
    TResult ReadMultiLine(QString* error);
    // The lines of the finished reply (moved out).
    QList<QByteArray> TakeLines();
    QStringList TakeTextLines();
    QByteArray TakeContent();

    // Status lines: "+OK text" and "-ERR text".
    static bool IsPositive(const QByteArray& line) { return line.startsWith("+OK"); }
    // The text after the status word, without the blank.
    static QByteArray ReplyText(const QByteArray& line);

private:
    void Compact();
    // Finds the next line (offset and length in the buffer, line end excluded) and moves past it.
    TResult NextLine(qsizetype* start, qsizetype* length, QString* error);
    // Counts a line of a message; false when it lies beyond the header or body bounds.
    bool KeepMessageLine(qsizetype size);

    TPop3Limits FLimits;
    QByteArray FBuffer;
    qsizetype FPos = 0;  // start of the unread bytes
    qsizetype FScan = 0; // no LF before this offset
    QList<QByteArray> FLines;
    QStringList FTextLines;
    QByteArray FContent;
    std::function<void(QByteArrayView)> FEach;
    bool FText = false;
    bool FWhole = false;
    qsizetype FLineCount = 0;
    qint64 FReplySize = 0;
    bool FListing = false;
    bool FMessage = false;  // header and body bounds apply
    bool FInHeader = false; // before the message's first empty line
    int FHeaderLines = 0;
    qint64 FHeaderBytes = 0;
    int FBodyLines = 0;
};
