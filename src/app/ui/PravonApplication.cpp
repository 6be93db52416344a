// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/PravonApplication.h"

#include <cstdio>
#include <exception>

namespace {

// Pops every override cursor, because a handler that threw may have set a busy cursor and never
// reached its matching restore.
void Recover(const char* what)
{
    std::fprintf(stderr, "Pravon: unbehandelter Fehler in einer Aktion: %s\n", what);
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace

bool TPravonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Recover(error.what());
    } catch (...) {
        Recover("unbekannt");
    }
    // Reached only after an exception; false reports the event as not handled.
    return false;
}
