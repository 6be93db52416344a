// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stand-ins for desktop programs (xdg-email, xdg-open, xdg-mime, ...) at the front of PATH. Each records
// the arguments of every call in a file of its own, one NUL after each argument, so a test sees exactly
// what a program got. xdg-mime prints the text given to SetOutput. PATH is restored afterwards.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

class TFakePrograms
{
public:
    explicit TFakePrograms(const QStringList& programs) : FOldPath(qgetenv("PATH"))
    {
        QDir(FDir.path()).mkpath(QStringLiteral("calls"));
        for (const QString& name : programs) {
            QFile script(FDir.filePath(name));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\n"
                         "dir=$(dirname \"$0\")\n"
                         "out=\"$dir/calls/$(date +%s%N).$$.$(basename \"$0\")\"\n"
                         "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                         "mv \"$out.tmp\" \"$out\"\n"
                         "[ -f \"$dir/$(basename \"$0\").out\" ] && cat \"$dir/$(basename \"$0\").out\"\n"
                         "exit 0\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // Only the fakes and the shell's own tools: a real xdg-* of the machine is never reached.
        qputenv("PATH", FDir.path().toUtf8() + ":/usr/bin:/bin");
    }
    ~TFakePrograms() { qputenv("PATH", FOldPath); }

    QString Path() const { return FDir.path(); }
    void SetOutput(const QString& program, const QByteArray& text)
    {
        QFile out(FDir.filePath(program + QStringLiteral(".out")));
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }

    struct TCall
    {
        QString Program;
        QStringList Arguments;
    };
    // Every finished call so far, in order.
    std::vector<TCall> Calls() const
    {
        std::vector<TCall> calls;
        QDir dir(FDir.filePath(QStringLiteral("calls")));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            if (name.endsWith(QLatin1String(".tmp")))
                continue;
            QFile file(dir.filePath(name));
            file.open(QIODevice::ReadOnly);
            TCall call;
            call.Program = name.section(QLatin1Char('.'), 2);
            QByteArray data = file.readAll();
            data.chop(1);
            if (file.size() > 0)
                for (const QByteArray& argument : data.split('\0'))
                    call.Arguments << QString::fromUtf8(argument);
            calls.push_back(call);
        }
        return calls;
    }
    // Waits until calls of program have been recorded (detached starts finish a little later).
    std::vector<TCall> WaitForCalls(const QString& program, size_t count = 1, int msecs = 10000) const
    {
        QDeadlineTimer deadline(msecs);
        for (;;) {
            std::vector<TCall> found;
            for (const TCall& call : Calls())
                if (call.Program == program)
                    found.push_back(call);
            if (found.size() >= count || deadline.hasExpired())
                return found;
            QThread::msleep(20);
        }
    }

private:
    QTemporaryDir FDir;
    QByteArray FOldPath;
};
