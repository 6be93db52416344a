// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/TrayState.h"
#include "core/UiPort.h"
#include "retrieval/CheckCycle.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

// What the tray menu and a click on the icon do; the window fills these. An empty newMail or mailClient
// leaves its entry disabled.
struct TTrayCallbacks
{
    std::function<void()> showMails;
    std::function<std::vector<TAccountMenuItem>()> checkMenuItems;
    std::function<void(const TAccountMenuItem&)> activateItem;
    std::function<void()> newMail;
    std::function<void()> mailClient;
    std::function<bool()> autocheckOn; // read when the menu opens
    std::function<void(bool)> toggleAutocheck;
    std::function<void()> help;
    std::function<void()> quit;
};

// The notification-area icon with its menu "pmTray". Numbered pictures are drawn at the screen's pixel
// ratio; several of them take turns every 1500 ms.
class TTrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    void SetCallbacks(TTrayCallbacks callbacks);
    void Apply(const TTrayState& state);
    void Show();
    void Hide();
    bool Available() const;
    // False when there is no notification area; the caller shows the text elsewhere.
    bool ShowBalloon(const QString& title, const QString& text, TBalloonIcon icon, int msecs);

    // One picture at size x size device pixels.
    static QImage RenderFrame(const TTrayFrame& frame, int size);
    static QIcon FrameIcon(const TTrayFrame& frame);

    QMenu* Menu() const { return FMenu.get(); }
    QAction* AutocheckAction() const { return FAutocheck; }
    QSystemTrayIcon* Icon() const { return FIcon; }
    bool Cycling() const { return FCycleTimer.isActive(); }
    int CycleInterval() const { return FCycleTimer.interval(); }
    QString ToolTip() const;

private:
    void ShowFrame(size_t index);
    void FillCheckMenu(QMenu* menu, const std::vector<TAccountMenuItem>& items);

    QSystemTrayIcon* FIcon = nullptr;
    std::unique_ptr<QMenu> FMenu;
    QMenu* FCheckMenu = nullptr;
    QAction* FNewMail = nullptr;
    QAction* FMailClient = nullptr;
    QAction* FAutocheck = nullptr;
    QTimer FCycleTimer;
    std::vector<QIcon> FFrames;
    size_t FFrameIndex = 0;
    TTrayCallbacks FCallbacks;
};
