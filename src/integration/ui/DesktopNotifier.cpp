// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/DesktopNotifier.h"

#include "integration/PopupText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// Subscribes to the server's ActionInvoked signal and asks for its capabilities without waiting;
// until the reply comes, Notify sends the body without markup.
TDesktopNotifier::TDesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus)
{
    FBus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // A failed reply leaves the capability list empty, so bodies stay plain text.
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isValid())
            FCapabilities = reply.value();
        call->deleteLater();
    });
}

bool TDesktopNotifier::Wanted()
{
    // PRAVON_POPUP decides when it is notify or window; otherwise Qt platform names beginning with
    // wayland, such as wayland-egl, choose the notification.
    const QByteArray choice = qgetenv("PRAVON_POPUP");
    if (choice == "notify")
        return true;
    if (choice == "window")
        return false;
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TDesktopNotifier::Notify(const QString& title, const QString& htmlBody, int displayMs)
{
    const bool markup = FCapabilities.contains(QStringLiteral("body-markup"));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The click on the notification ("default") stands for the popup's title link.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Pravon anzeigen")};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("pravon"));
    // Arguments in the order Notify takes them: application name, id to replace (0 asks for a new
    // one), icon name, summary, body, actions, hints and timeout in milliseconds.
    call << QStringLiteral("Pravon") << FLastId << QStringLiteral("mail-unread") << PopupText::Title(title)
         << PopupText::ForNotification(htmlBody, markup) << actions << hints << qint32(displayMs);
    // A Notify sent before the previous answer came still carries the older FLastId.
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* pending) {
        const QDBusPendingReply<uint> reply = *pending;
        if (reply.isValid()) {
            FLastId = reply.value();
            // Every id the server returned is kept, so a click on an earlier notification still on
            // screen is recognised.
            FOwnIds.insert(FLastId);
        }
        pending->deleteLater();
    });
}

// Only the default action, the click on the notification itself, is forwarded, always as "show".
void TDesktopNotifier::ActionInvoked(uint id, const QString& action)
{
    // The signal goes to every program on the bus: only our own notifications count.
    if (FOwnIds.contains(id) && action == QLatin1String("default"))
        emit LinkActivated(QStringLiteral("show"));
}
