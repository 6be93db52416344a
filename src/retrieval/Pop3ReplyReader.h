// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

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
    // Starts collecting a message (TOP, RETR) whose header lines beyond the header bounds are dropped.
    void BeginMessage(bool text = false);
    // Continues the reply begun with BeginMultiLine; Done once its final "." line has arrived.
    TResult ReadMultiLine(QString* error);
    // The lines of the finished reply (moved out).
    QList<QByteArray> TakeLines();
    QStringList TakeTextLines();

    // Status lines: "+OK text" and "-ERR text".
    static bool IsPositive(const QByteArray& line) { return line.startsWith("+OK"); }
    // The text after the status word, without the blank.
    static QByteArray ReplyText(const QByteArray& line);

private:
    void Compact();
    // Finds the next line (offset and length in the buffer, line end excluded) and moves past it.
    TResult NextLine(qsizetype* start, qsizetype* length, QString* error);
    // Counts a line of a message's header; false when it lies beyond the header bounds.
    bool KeepHeaderLine(qsizetype size);

    TPop3Limits FLimits;
    QByteArray FBuffer;
    qsizetype FPos = 0;  // start of the unread bytes
    qsizetype FScan = 0; // no LF before this offset
    QList<QByteArray> FLines;
    QStringList FTextLines;
    bool FText = false;
    qint64 FReplySize = 0;
    bool FListing = false;
    bool FMessage = false;  // header bounds apply
    bool FInHeader = false; // before the message's first empty line
    int FHeaderLines = 0;
    qint64 FHeaderBytes = 0;
};
