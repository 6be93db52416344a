// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TPravonCore;

// Hands a new message to the user's mail client. The client's own compose window comes through xdg-email
// (the direct path, "Direktmail nutzen bei Antwort"); otherwise a mailto: URL is opened with xdg-open.
// Programs get single arguments, never a shell.

// How programs are found and started; tests replace it.
struct TComposeLauncher
{
    // The program's path when it is on PATH, else empty.
    std::function<QString(const QString& program)> find;
    // The first line of the program's output, empty on failure.
    std::function<QString(const QString& program, const QStringList& arguments)> query;
    // Starts the program detached; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments)> start;

    // PATH lookup, a short-lived process for queries (the window keeps pumping while it runs) and
    // StartProgram.
    static TComposeLauncher System(std::function<void()> pump = {});
};

enum class TComposeRoute
{
    None,     // nothing could be started
    XdgEmail, // the client's compose window
    Mailto,   // a mailto: URL through xdg-open
};

struct TComposeResult
{
    TComposeRoute Route = TComposeRoute::None;
    QStringList Arguments; // what the started program got
    // Status bar text: "Absenderadresse nicht übernommen", "Kein E-Mail Programm gefunden" or empty.
    QString Status;
};

// A recipient the hand-over may carry: letters, digits and "._%+-=" before one "@", no leading "-", and a
// host name after it. Anything else could smuggle options or URL fields into the client.
bool IsPlainAddress(const QString& recipient);

// The characters a mailto: URL may carry unescaped are the unreserved ones of RFC 3986; everything else,
// non-ASCII included, is written as UTF-8 "%XX" escapes.
QString EncodeMailtoField(const QString& text);

// The text after "mailto:" for a recipient (already checked), subject and body. With a body it is at most
// kMailtoChars long: the encoded body is cut, never inside an escape or a character.
constexpr int kMailtoChars = 2023;
QString MailtoTarget(const QString& recipient, const QString& subject, const QString& body);

// xdg-email's arguments: "--utf8", "--subject" S and "--body" B only when not empty, then the address.
// The body gets LF line ends and a final LF, and is cut at a line end to kXdgEmailBodyBytes octets.
constexpr int kXdgEmailBodyBytes = 40000;
QStringList XdgEmailArguments(const QString& recipient, const QString& subject, const QString& body);

// xdg-email is on PATH and a handler for mailto: links is set.
bool DirectMailAvailable(const TComposeLauncher& launcher);

// The hand-over itself. useDirect: the option "Direktmail nutzen bei Antwort".
TComposeResult ComposeMail(const QString& recipient, const QString& subject, const QString& body,
                           bool useDirect, const TComposeLauncher& launcher);
// The same with the core's option and launcher; a status text goes to the status bar.
TComposeResult ComposeMail(TPravonCore& core, const QString& recipient, const QString& subject,
                           const QString& body);
