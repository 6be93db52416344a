// SPDX-License-Identifier: GPL-3.0-or-later
// The popup as a desktop notification: a notification server of the test on a private bus records what
// the window sends, and its click brings up the mail page.
#include "app/ui/MainWindow.h"
#include "core/PravonCore.h"
#include "integration/ui/AlertPopup.h"
#include "integration/ui/DesktopNotifier.h"
#include "ui/WindowFixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QVariantMap>

namespace {

// Plays the desktop notification server. Q_CLASSINFO gives the interface name under which
// ExportAllSlots publishes GetCapabilities and Notify.
class TFakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct TCall
    {
        QString App;
        uint Replaces = 0;
        QString Summary;
        QString Body;
        QStringList Actions;
        int Timeout = 0;
    };
    // Returned by GetCapabilities. The test waits until the notifier has read these before it
    // shows a popup.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    std::vector<TCall> calls;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // Records every call in order and answers with 40 plus the number of calls so far, so the
    // first notification gets id 41 and the second 42.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        (void)icon, (void)hints;
        calls.push_back(TCall{app, replaces, summary, body, actions, timeout});
        return uint(40 + calls.size());
    }
};

// A session bus of the test's own, so no desktop's notification server is reached.
class TPrivateBus
{
public:
    // The daemon prints its address as the first line of its output. If it does not start or print
    // within 5 s, Address stays empty and the test stops at its first assertion.
    TPrivateBus()
    {
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (FDaemon.waitForStarted(5000) && FDaemon.waitForReadyRead(5000))
            Address = QString::fromUtf8(FDaemon.readLine()).trimmed();
    }
    ~TPrivateBus()
    {
        // The daemon is killed and then waited for, so the private bus is gone when the test ends.
        FDaemon.kill();
        FDaemon.waitForFinished(5000);
    }
    QString Address;

private:
    QProcess FDaemon;
};

} // namespace

TEST(DesktopNotifier, PopupsBecomeNotificationsAndTheirClickShowsTheMails)
{
    TPrivateBus bus;
    ASSERT_FALSE(bus.Address.isEmpty());
    // The server side gets its own named connection, so it can own the notification service name
    // apart from the window's connection.
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.Address, QStringLiteral("notification-server"));
    ASSERT_TRUE(serverBus.isConnected());
    TFakeNotificationServer server;
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
    {
        // The inner block destroys the window and this connection before the named connections are
        // dropped at the end of the test.
        QDBusConnection clientBus = QDBusConnection::connectToBus(bus.Address, QStringLiteral("pravon"));
        TWindowFixture f;
        f.Window().UseDesktopNotifications(clientBus);
        TDesktopNotifier* notifier = f.Window().Notifier();
        // Capabilities arrive asynchronously, so the test waits for them before showing the first
        // popup.
        ASSERT_TRUE(TWindowFixture::WaitFor([notifier] { return !notifier->Capabilities().isEmpty(); }, 5000));
        // The popup window is hidden first, so the later check that it stays hidden really tests
        // ShowPopup.
        f.Window().Popup()->hide();

        f.Window().ShowPopup(QStringLiteral("Wichtig"),
                             QStringLiteral("<b>Chef:</b> <a href=\"1,5\">Treffen &lt;heute&gt;</a>"),
                             TPopupPreset::Event);
        ASSERT_TRUE(TWindowFixture::WaitFor([&server] { return server.calls.size() == 1; }, 5000));
        const TFakeNotificationServer::TCall& call = server.calls.front();
        EXPECT_EQ(call.App, QStringLiteral("Pravon"));
        EXPECT_EQ(call.Replaces, 0u);
        EXPECT_EQ(call.Summary, QStringLiteral("Pravon Wichtig"));
        // The server shows no mark-up: plain text.
        EXPECT_EQ(call.Body, QStringLiteral("Chef: Treffen <heute>"));
        EXPECT_EQ(call.Actions, (QStringList{QStringLiteral("default"), QStringLiteral("Pravon anzeigen")}));
        // The timeout sent is the popup display time taken from the options.
        EXPECT_EQ(call.Timeout, f.Core().Options.PopupDisplayMs());
        EXPECT_FALSE(f.Window().Popup()->isVisible()); // the own window stays hidden
        // 41 is the id the fake server returned for its first call.
        ASSERT_TRUE(TWindowFixture::WaitFor([notifier] { return notifier->LastId() == 41; }, 5000));

        // The next one replaces it; display time 0 sends nothing.
        f.Core().Options.PopupSeconds = 0;
        // With PopupSeconds at 0 this call sends nothing, so the next recorded call comes from the
        // popup after it.
        f.Window().ShowPopup(QStringLiteral("Leer"), QString(), TPopupPreset::Summary);
        f.Core().Options.PopupSeconds = 3;
        f.Window().ShowPopup(QStringLiteral("E-Mail Nachricht"), QStringLiteral("<b>Neu:</b><IND x=\"150\">2"),
                             TPopupPreset::Summary);
        ASSERT_TRUE(TWindowFixture::WaitFor([&server] { return server.calls.size() == 2; }, 5000));
        // 41 is the id of the first notification, and 3000 ms matches the 3 seconds set just
        // before.
        EXPECT_EQ(server.calls[1].Replaces, 41u);
        EXPECT_EQ(server.calls[1].Summary, QStringLiteral("Pravon E-Mail Nachricht"));
        EXPECT_EQ(server.calls[1].Timeout, 3000);

        // A click on another program's notification is not ours; a click on ours shows the mail page.
        f.Window().ShowPage(TPageId::SettingsLogBook);
        // Sends ActionInvoked with the given id and the default action, as a real notification
        // server would.
        const auto click = [&serverBus](uint id) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                             QStringLiteral("org.freedesktop.Notifications"),
                                                             QStringLiteral("ActionInvoked"));
            signal << id << QStringLiteral("default");
            serverBus.send(signal);
        };
        click(7);
        // Id 7 was never returned by Notify. The 300 ms of pumping gives the signal time to arrive
        // before the negative check.
        TWindowFixture::Pump(300);
        EXPECT_FALSE(f.Window().Page(TPageId::Mails)->isVisible());
        // 42 is the id of the second notification, the last one sent.
        click(42);
        EXPECT_TRUE(TWindowFixture::WaitFor([&f] { return f.Window().Page(TPageId::Mails)->isVisible(); }, 5000));
    }
    // Named connections stay open until they are dropped by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("pravon"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
}

#include "DesktopNotifierTest.moc"
