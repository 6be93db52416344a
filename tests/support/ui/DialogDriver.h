// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Drives the real dialogs in widget tests.

// Runs action on the next visible modal dialog of type T as soon as it is on screen; the dialog's own
// event loop runs the polling timer.
template <typename T> void OnDialog(std::function<void(T&)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(*dialog);
    });
    timer->start();
}

template <typename T> T* Child(const QWidget& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

inline void ClickButton(const QWidget& parent, const char* name)
{
    auto* button = Child<QAbstractButton>(parent, name);
    if (button)
        button->click();
}
