// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>

class QDBusPendingCallWatcher;

// The popup as a freedesktop notification (org.freedesktop.Notifications), for desktops where a program may
// not place its own window in a corner (Wayland). Every call is asynchronous: the window never waits for
// the notification server.
class TDesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TDesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // Wayland, or PRAVON_POPUP=notify; PRAVON_POPUP=window keeps the own popup.
    static bool Wanted();

    // title and body as the popup gets them; the notification replaces the last one of this program.
    void Notify(const QString& title, const QString& htmlBody, int displayMs);
    // What the server said it can show (asked once at the start); empty until it answered.
    QStringList Capabilities() const { return FCapabilities; }
    // The server's number of the last notification; 0 until it answered.
    uint LastId() const { return FLastId; }

signals:
    // The notification was clicked: "show".
    void LinkActivated(const QString& href);

private slots:
    void ActionInvoked(uint id, const QString& action);

private:
    QDBusConnection FBus;
    QStringList FCapabilities;
    uint FLastId = 0;
    QSet<uint> FOwnIds;
};
