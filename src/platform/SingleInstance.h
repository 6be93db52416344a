// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileLock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class TStreamListener;
class TStreamSocket;

// A message as the local message slot carries it: "Message", the sender's user name, the sender's
// computer name, then the payload, one per line.
struct TSlotMessage
{
    QString UserName;
    QString ComputerName;
    QString Payload;
};

namespace SlotMessage {

constexpr qsizetype kMaxMessageSize = 64 * 1024;

// The payload a second program start sends: "TF###NNN###" + "NN" + "###" + "NN" and a line break.
QString WakeUpPayload();
QByteArray Build(const TSlotMessage& message);
bool Parse(const QByteArray& bytes, TSlotMessage* message);
// The payload minus its line break, split at "###": exactly four parts, the first "TF".
bool IsWakeUp(const QString& payload);

} // namespace SlotMessage

// The single-instance lock "HVPV03" and the message slot "HVPRAVC", both private to the user.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& folder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when no other instance holds the lock; then this one holds it until destruction.
    bool Acquire();
    bool IsHeld() const;
    // Starts listening for messages of later program starts.
    bool StartReceiver();
    // Sends a message to the running instance; true when it was delivered. Blocks up to timeoutMs for the
    // connection and again for the write: it runs at a second program start, before any window exists.
    bool Send(const TSlotMessage& message, int timeoutMs = 1000) const;
    bool SendWakeUp(int timeoutMs = 1000) const;

    QString LockFileName() const;
    // The local socket's path: beside the lock, named after the slot and the user.
    QString ServerName() const;

signals:
    void MessageReceived(const TSlotMessage& message);
    // A received message whose payload is the wake-up text.
    void WakeUpRequested();

private:
    void OnNewConnection(TStreamSocket* socket);

    QString FFolder;
    TFileLock FLock;
    TStreamListener* FServer = nullptr;
};
