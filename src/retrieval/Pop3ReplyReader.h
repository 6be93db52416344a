// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Bounds on what a server may send, so that a broken or hostile server cannot exhaust memory.
struct TPop3Limits
{
    int MaxLineLength = 100000;             // octets of one line without its line end
    qint64 MaxReplySize = 64 * 1024 * 1024; // octets of one multi-line reply
    int MaxListingLines = 1000000;          // lines of a LIST or UIDL reply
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
    void BeginMultiLine(bool listing);
    // Continues the reply begun with BeginMultiLine; Done once its final "." line has arrived.
    TResult ReadMultiLine(QString* error);
    // The lines of the finished reply (moved out).
    QList<QByteArray> TakeLines();

    // Status lines: "+OK text" and "-ERR text".
    static bool IsPositive(const QByteArray& line) { return line.startsWith("+OK"); }
    // The text after the status word, without the blank.
    static QByteArray ReplyText(const QByteArray& line);

private:
    void Compact();

    TPop3Limits FLimits;
    QByteArray FBuffer;
    qsizetype FPos = 0;  // start of the unread bytes
    qsizetype FScan = 0; // no LF before this offset
    QList<QByteArray> FLines;
    qint64 FReplySize = 0;
    bool FListing = false;
};
