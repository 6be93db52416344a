// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TempDir.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

// The outcome of one run: the exit code, or -1 when the process did not exit normally, and
// everything written to stdout and stderr.
struct THeadlessRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    // Parsing errors and non-array documents fail the current test but still return, then with an
    // empty array, so the caller's size checks report the rest.
    QJsonArray Json() const
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
        EXPECT_TRUE(doc.isArray()) << out.toStdString();
        return doc.array();
    }
};

// Runs the real program in headless mode without any display, on a data folder of its own.
class HeadlessTest : public ::testing::Test
{
protected:
    // The paths come from build-time macros, so the tests run the built program on the source
    // tree's demo mails.
    static QString Program() { return QStringLiteral(PRAVON_BINARY_DIR "/bin/Pravon"); }
    static QString Demo(const QString& name)
    {
        return QStringLiteral(PRAVON_SOURCE_DIR "/data/demo/") + name;
    }

    QString DataDir() const { return dir.File(QStringLiteral("data")); }
    QString Data(const QString& name) const { return dir.File(QStringLiteral("data/") + name); }
    QString RuntimeFolder() const { return dir.File(QStringLiteral("run")); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these three variables the program finds no display to open.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // The appdata, runtime and config folders all lie inside the temporary folder, so no run
        // touches the user's own folders.
        env.insert(QStringLiteral("PRAVON_APPDATA"), dir.File(QStringLiteral("appdata")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.File(QStringLiteral("config")));
        return env;
    }

    // With --data-dir of this test unless the arguments hold their own.
    THeadlessRun Run(QStringList args, const QByteArray& input = {}, bool withDataDir = true) const
    {
        // Leaving out --data-dir lets a test pass arguments exactly as written, as the
        // refused-word test needs.
        if (withDataDir)
            args << QStringLiteral("--data-dir") << DataDir();
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(Program(), args);
        EXPECT_TRUE(process.waitForStarted(30000));
        // The input is written and stdin closed before waiting, so a program reading a password
        // meets the end of input instead of waiting forever.
        process.write(input);
        process.closeWriteChannel();
        // Generous: sanitizer builds on a loaded machine.
        EXPECT_TRUE(process.waitForFinished(240000)) << args.join(QLatin1Char(' ')).toStdString();
        THeadlessRun run;
        // A crash or a killed process yields -1, which no expected exit code matches.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    // A fresh temporary folder for each test; every path above lies under it.
    TTempDir dir;
};
