// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UiPort.h"

#include <QTimer>
#include <QWidget>
#include <array>

class QLabel;
class QTextBrowser;
class QToolButton;

// The alert popup at the lower right of the screen: a frameless window that stays on top and never takes
// the focus. It holds two messages, the summary (0) and the event (1); showing one makes it the current
// message, fades the popup in and hides it after the display time unless the pointer rests on it.
class TAlertPopup : public QWidget
{
    Q_OBJECT
public:
    explicit TAlertPopup(QWidget* parent = nullptr);

    // title and body as the port gets them; displayMs 0 shows nothing.
    void ShowMessage(TPopupPreset preset, const QString& title, const QString& body, int displayMs);
    int Current() const { return FCurrent; }
    QString CurrentTitle() const;
    QString CurrentText() const;
    // The fade step interval and the display timer (tests).
    QTimer& HideTimer() { return FHideTimer; }

signals:
    // "show" or "account,position".
    void LinkActivated(const QString& href);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TMessage
    {
        QString Title;
        QString Text;
        int Image = 11;
    };
    void ShowCurrent();
    void PlaceAtCorner();

    std::array<TMessage, 2> FMessages;
    int FCurrent = 0;
    bool FPinned = false;
    QLabel* FImage = nullptr;
    QLabel* FTitle = nullptr;
    QLabel* FPosition = nullptr;
    QTextBrowser* FText = nullptr;
    QToolButton* FPin = nullptr;
    QTimer FHideTimer;
    QTimer FFadeTimer;
};
