// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The desktop program's application object. An exception that escapes an event handler or slot is
// caught here instead of ending the program: it is reported on stderr and the cursor is reset to normal.
class TPravonApplication : public QApplication
{
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
