// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "demo/DemoMessage.h"

#include <QHash>
#include <QMutex>

// What a test can make the demo server do at a command word ("RETR", "PASS", ...).
enum class TDemoFault
{
    None,
    Error, // answers "-ERR" instead
    Drop   // closes the connection without an answer
};

// The mailbox shared by the server's connections: one connection at a time holds it after login, and its
// deletions take effect when that connection ends with QUIT. Every member is used under Mutex.
struct TDemoMaildrop
{
    QMutex Mutex;
    QByteArray User;
    QByteArray Password;
    QList<TDemoMessage> Messages;
    bool Locked = false;
    int Connections = 0;
    QHash<QByteArray, TDemoFault> Faults;
};
