// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/DisplayCheck.h"

#include <QtGlobal>
#include <X11/Xlib.h>

bool DisplayAvailable(const QStringList& args)
{
    // A "-platform NAME" pair on the command line overrides the QT_QPA_PLATFORM environment
    // variable. A trailing "-platform" with no name after it is ignored.
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const qsizetype at = args.indexOf(QStringLiteral("-platform"));
    if (at >= 0 && at + 1 < args.size())
        platform = args.at(at + 1);
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return true; // offscreen, wayland, vnc, ...: their own failures are Qt's to report
    // If no platform was chosen and the session sets only WAYLAND_DISPLAY, the check passes
    // without trying X.
    if (platform.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("DISPLAY"))
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}
