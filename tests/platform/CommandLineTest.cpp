// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandLine.h"

#include "PrintTo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(SplitCommandLine, Table)
{
    TTempDir dir;
    // A real file whose folder and name both contain blanks, for the case where the whole unquoted
    // command is an existing path.
    const QString withBlanks = dir.Write(QStringLiteral("My Tools/run it"), "#!/bin/sh\n");
    // Each case names the command given and the program and parameters expected; blanks around
    // either part are trimmed and an absent part comes back empty.
    struct TCase
    {
        const char* name;
        QString command, program, parameters;
    } cases[] = {
        {"quoted windows program", QStringLiteral("\"C:\\Programme\\Mail\\mail.exe\" /sub %sub%"),
         QStringLiteral("C:\\Programme\\Mail\\mail.exe"), QStringLiteral("/sub %sub%")},
        {"unquoted windows program", QStringLiteral("C:\\tools\\x.EXE  -a -b "),
         QStringLiteral("C:\\tools\\x.EXE"), QStringLiteral("-a -b")},
        {"exe without parameters", QStringLiteral("C:\\x.exe"), QStringLiteral("C:\\x.exe"), QString()},
        {"quote inside the program part is removed", QStringLiteral("C:\\\"a b\"\\x.exe"),
         QStringLiteral("C:\\a b\\x.exe"), QString()},
        {"the character after .exe is dropped", QStringLiteral("x.exe\"-a"), QStringLiteral("x.exe"),
         QStringLiteral("-a")},
        {"a .exe inside a word is no program end", QStringLiteral("/opt/app.executor/run.exe -v"),
         QStringLiteral("/opt/app.executor/run.exe"), QStringLiteral("-v")},
        {"linux program and parameters", QStringLiteral("/usr/bin/notify-send Betreff %sub%"),
         QStringLiteral("/usr/bin/notify-send"), QStringLiteral("Betreff %sub%")},
        {"quoted linux program", QStringLiteral("\"/opt/My Tools/run\" -x \"a b\""),
         QStringLiteral("/opt/My Tools/run"), QStringLiteral("-x \"a b\"")},
        {"existing path with blanks is the whole program", withBlanks, withBlanks, QString()},
        {"bare name", QStringLiteral("  thunderbird  "), QStringLiteral("thunderbird"), QString()},
        {"empty", QString(), QString(), QString()},
    };
    // A Windows program ends at a .exe followed by a blank, a quote or the end, in any letter
    // case, while a .exe inside a longer word such as app.executor does not count; without .exe
    // the program ends at the first blank unless it is quoted or the whole command is an existing
    // path.
    for (const TCase& c : cases) {
        QString program, parameters;
        // Both results come back through the pointers, and each case starts from fresh empty
        // strings.
        SplitCommandLine(c.command, &program, &parameters);
        EXPECT_EQ(program, c.program) << c.name;
        EXPECT_EQ(parameters, c.parameters) << c.name;
    }
}

TEST(SplitCommandLine, ParametersBecomeSingleArguments)
{
    // Parameters split on blanks, with double quotes grouping "b c" into one argument and being
    // dropped; shell syntax such as $( and ; stays literal text inside the pieces.
    EXPECT_EQ(SplitParameters(QStringLiteral("-a \"b c\" $(touch x); rm")),
              (QStringList{QStringLiteral("-a"), QStringLiteral("b c"), QStringLiteral("$(touch"),
                           QStringLiteral("x);"), QStringLiteral("rm")}));
    // An empty string yields no arguments at all, not a single empty one.
    EXPECT_TRUE(SplitParameters(QString()).isEmpty());
}
