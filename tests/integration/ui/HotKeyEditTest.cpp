// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/ui/HotKeyEdit.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(HotKeyEdit, TakesCombinationsRefusesPlainLettersAndEmpties)
{
    THotKeyEdit edit;
    std::vector<int> edits;
    // Records each value the edit reports as a user edit; the vector at the end shows which keys
    // were taken and that SetValue stays silent.
    edit.edited = [&edits](int stored) { edits.push_back(stored); };

    QTest::keyClick(&edit, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(edit.Value(), 0xC050);
    EXPECT_EQ(edit.text(), QStringLiteral("Strg+Alt+P"));
    QTest::keyClick(&edit, Qt::Key_Q); // typing, never a hot key
    QTest::keyClick(&edit, Qt::Key_Q, Qt::ShiftModifier);
    // Neither the plain nor the shifted letter replaced the combination, and neither was reported,
    // as the final vector of three edits confirms.
    EXPECT_EQ(edit.Value(), 0xC050);
    QTest::keyClick(&edit, Qt::Key_F9);
    EXPECT_EQ(edit.text(), QStringLiteral("F9"));
    // Backspace clears the hot key: the value becomes 0 and that empty value is reported as an
    // edit too.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edits, (std::vector<int>{0xC050, 0x78, 0}));

    // SetValue only refreshes the shown text and fires no edited callback.
    edit.SetValue(0x4074);
    EXPECT_EQ(edit.text(), QStringLiteral("Strg+F5"));
    EXPECT_EQ(edits.size(), 3u) << "refreshing is no edit";
}
