// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/PravonApplication.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests run offscreen unless a display was asked for explicitly.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TPravonApplication app(argc, argv);
    // Dialogs closing while the window is hidden must not end the test program.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
