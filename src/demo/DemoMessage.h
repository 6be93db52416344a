// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One message of the demo mailbox: its unique id and its octets with CR LF line ends.
struct TDemoMessage
{
    QByteArray Uidl;
    QByteArray Content;
};

namespace DemoMessages {

// Bounds for a folder of demo messages: it is outside input like any other file.
constexpr qint64 kMaxMessageSize = 1024 * 1024;
constexpr int kMaxMessages = 1000;

// The octets with every line ending in CR LF, the last one included.
QByteArray Normalized(const QByteArray& content);
// A message from octets as they come; the content is normalised.
TDemoMessage Make(const QByteArray& uidl, const QByteArray& content);
// The unique id for a file name: the name without ".eml", reduced to letters, digits, ".", "-" and "_",
// at most 64 characters. Stable, so a second run of the demo sees the same ids.
QByteArray UidlForFileName(const QString& fileName);
// Every "*.eml" of the folder, sorted by name. False with a German error text when the folder is missing,
// holds no message, too many or too big ones, or a file cannot be read.
bool LoadFolder(const QString& folder, QList<TDemoMessage>* messages, QString* error);

} // namespace DemoMessages
