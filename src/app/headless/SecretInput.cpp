// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/SecretInput.h"

#include "crypto/BurnString.h"

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// false at the end of the input with nothing read.
bool ReadLine(int fd, QString* line)
{
    QByteArray bytes;
    bool any = false;
    char c = 0;
    for (;;) {
        // One byte per read, so nothing past the line end is taken from the descriptor.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // Both end of input and a read error end the line; when they come first, any stays false
        // and the caller sees end of input.
        if (n <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        // Bytes past kMaxLineBytes are dropped, but reading goes on to the line end, so an
        // overlong line is cut short rather than split into two lines.
        if (bytes.size() < SecretInput::kMaxLineBytes)
            bytes.append(c);
    }
    c = 0;
    // A CRLF line end leaves a carriage return before the line feed; it is stripped here.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    *line = QString::fromUtf8(bytes);
    BurnString(bytes);
    return any;
}

} // namespace

namespace SecretInput {

bool ReadStdinLine(QString* line)
{
    return ReadLine(STDIN_FILENO, line);
}

bool ReadFromTerminal(const QString& prompt, QString* line)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray text = prompt.toUtf8() + ": ";
    if (::write(fd, text.constData(), static_cast<size_t>(text.size())) < 0) {
        ::close(fd);
        return false;
    }
    termios saved{};
    // When tcgetattr fails, the line is still read, but echo is left as it was.
    const bool haveTerminal = tcgetattr(fd, &saved) == 0;
    if (haveTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // ECHONL still echoes the line feed, so the cursor moves on after the hidden input.
        quiet.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const bool read = ReadLine(fd, line);
    // The saved settings come back whether or not the read succeeded.
    if (haveTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    return read;
}

} // namespace SecretInput
