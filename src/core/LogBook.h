// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TUiPort;

// The log book page and the optional log file ("Protokolldatei erstellen").
namespace LogBook {

enum TKind
{
    Plain = 0,
    Warning = 1,
    Error = 2
};
constexpr int kImageEvent = 14; // classification events
constexpr int kImageWarning = 11;
constexpr int kImageError = 12;
constexpr int kImageExtra = 10;

// A log file this large moves aside to "<name>.1" before the next line.
constexpr qint64 kRotateAtBytes = 10 * 1024 * 1024;

// The header line of a new log file.
QString HeaderLine();
// Appends one line (line breaks become blanks) to logFile, private to its user; a new file starts with the
// header line, and a file of rotateAtBytes or more first becomes logFile + ".1" (an older one replaced).
bool AppendLogLine(const QString& logFile, const QString& text, qint64 rotateAtBytes, QString* error = nullptr);

// The user hears of a log file that cannot be written once per run; tests start a new run with this.
void ForgetFileErrorNotice();

// Appends text as one line to logFile (created with the header line when missing; empty logFile: no
// file), then adds the entries to the log book: a warning or error marker, the text above it and the extra
// text on top. Line breaks inside the text become blanks, so one entry stays one line. When the file
// cannot be written the log book still gets the entries; the result is false and error says why, and the
// first such failure of the run also puts the reason into the mini-log and the log book.
bool WriteLog(TUiPort& port, const QString& logFile, const QString& text, int imageIndex, int kind = Plain,
              bool extraLine = false, const QString& extraText = {}, QString* error = nullptr);

} // namespace LogBook
