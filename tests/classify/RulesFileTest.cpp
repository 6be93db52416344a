// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RulesFile.h"

#include "PrintTo.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "classify/RegexCache.h"
#include "classify/WildcardExpression.h"
#include "core/PravonCore.h"
#include "storage/IniFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file device that accepts a number of bytes and then fails, like a full disk.
class TFailingDevice : public QIODevice
{
public:
    // Opened write-only at construction so that writes reach writeData without a separate open
    // call.
    explicit TFailingDevice(qint64 capacity) : FCapacity(capacity) { open(QIODevice::WriteOnly); }

protected:
    // Reading is never used; -1 reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    // Each write is all or nothing: a write that would pass the capacity returns -1 and adds
    // nothing. With capacity 100 the writes fitting into the first 100 bytes succeed and the next
    // overflowing one fails; capacity 0 fails the first non-empty write.
    qint64 writeData(const char*, qint64 size) override
    {
        if (FWritten + size > FCapacity)
            return -1;
        FWritten += size;
        return size;
    }

private:
    qint64 FCapacity;
    qint64 FWritten = 0;
};

// Compares the stored fields and the three derived Has* flags one by one, so a save and load that
// loses or changes any of them fails.
bool SameRules(const TFilterRule& a, const TFilterRule& b)
{
    return a.Active == b.Active && a.Name == b.Name && a.Area == b.Area && a.Compare == b.Compare &&
           a.Text == b.Text && a.Spam == b.Spam && a.Points == b.Points &&
           a.DeleteFromServer == b.DeleteFromServer && a.Protect == b.Protect && a.Important == b.Important &&
           a.Sound == b.Sound && a.SaveSubject == b.SaveSubject && a.SaveBody == b.SaveBody &&
           a.Program == b.Program && a.Macro == b.Macro && a.HasSound == b.HasSound &&
           a.HasProgram == b.HasProgram && a.HasMacro == b.HasMacro;
}

// Rule a sets nearly every option: a non-ASCII name, a regex text, negative points, and a quoted
// program path with backslashes and a space. Rule b keeps the defaults except sound, delete,
// protect and macro.
TFilterRules SampleRules()
{
    TFilterRule a;
    a.Name = QStringLiteral("Größe zählt");
    a.Active = true;
    a.Area = 7;
    a.Compare = 5;
    a.Text = QStringLiteral("g(r|l)ö(ß|ss)e");
    a.Spam = true;
    a.Points = -100;
    a.Program = QStringLiteral("\"C:\\x y\\a.exe\" %sub% %body%");
    a.SaveSubject = a.SaveBody = true;
    a.Important = true;
    TFilterRule b;
    b.Name = QStringLiteral("Leer");
    b.Sound = QStringLiteral("/snd/ding.wav");
    b.DeleteFromServer = b.Protect = true;
    b.Macro = QStringLiteral("makro");
    TFilterRules rules{a, b};
    // Brings HasSound, HasProgram and HasMacro in line with Sound, Program and Macro, as loaded
    // rules have them, so SameRules can compare saved and loaded rules.
    for (TFilterRule& rule : rules)
        rule.UpdateDerivedFlags();
    return rules;
}

} // namespace

TEST(RulesFile, HandWrittenFileWithMissingSections)
{
    TFilterRules rules;
    // The file names more rules than it has sections; each missing section still produces a rule.
    ASSERT_TRUE(RulesFile::LoadRulesFile(
        QStringLiteral(PRAVON_TEST_DATA_DIR "/rules/missing-sections-count-too-large.rul"), &rules));
    ASSERT_EQ(rules.size(), 4u);
    const TFilterRule& first = rules[0];
    EXPECT_EQ(first.Name, QStringLiteral("Gewinnspiel"));
    EXPECT_TRUE(first.Active);
    EXPECT_EQ(first.Area, 2);
    EXPECT_EQ(first.Compare, 4);
    EXPECT_EQ(first.Text, QStringLiteral("gewinn* OR lotto"));
    EXPECT_TRUE(first.Spam);
    EXPECT_EQ(first.Points, -20);
    EXPECT_TRUE(first.SaveSubject);
    EXPECT_TRUE(first.HasProgram);
    EXPECT_FALSE(first.HasSound);
    // Sections 2 and 4 are missing: inactive rules "KeinName" with every default.
    for (std::size_t i : {1u, 3u}) {
        EXPECT_TRUE(SameRules(rules[i],
                              [] {
                                  TFilterRule r;
                                  r.Name = QStringLiteral("KeinName");
                                  return r;
                              }()))
            << i;
    }
    const TFilterRule& third = rules[2];
    EXPECT_EQ(third.Name, QStringLiteral("KeinName"));
    // The file's Area of 300 is kept modulo 256, giving 44.
    EXPECT_EQ(third.Area, 300 % 256);
    EXPECT_EQ(third.Compare, 7);
    EXPECT_TRUE(third.Protect);
    EXPECT_TRUE(third.HasSound);
    EXPECT_TRUE(third.HasMacro);
}

TEST(RulesFile, LimitsOfOutsideValues)
{
    TTempDir dir;
    // A count of two billion, a name of 300 characters and a text of 5000 characters, all beyond
    // the limits.
    const QString path =
        dir.Write(QStringLiteral("big.rul"),
                  "[Options]\nAnzRegeln=2000000000\n[Regeln1]\nName=" + QByteArray(300, 'n') +
                      "\nText=" + QByteArray(5000, 't') + "\n");
    TFilterRules rules;
    ASSERT_TRUE(RulesFile::LoadRulesFile(path, &rules));
    // The count is capped at kMaxRules rather than taken as given.
    EXPECT_EQ(rules.size(), static_cast<std::size_t>(RulesFile::kMaxRules));
    // Name and text are cut to their maxima, not rejected.
    EXPECT_EQ(rules[0].Name.size(), TFilterRule::kMaxName);
    EXPECT_EQ(rules[0].Text.size(), TFilterRule::kMaxText);

    const QString negative = dir.Write(QStringLiteral("neg.rul"), "[Options]\nAnzRegeln=-5\n");
    // A negative count yields no rules and still succeeds. The rules of the previous load are
    // gone, so the vector is replaced, not appended to.
    ASSERT_TRUE(RulesFile::LoadRulesFile(negative, &rules));
    EXPECT_TRUE(rules.empty());
    // A missing file also loads as an empty list and returns true.
    ASSERT_TRUE(RulesFile::LoadRulesFile(dir.File(QStringLiteral("missing.rul")), &rules));
    EXPECT_TRUE(rules.empty());
}

TEST(RulesFile, SaveWritesKeysInOrderAndLoadsBack)
{
    TRecordingUiPort port;
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("Pravon.rul"));
    const TFilterRules rules = SampleRules();
    // The fourth argument is the backup path; the first save creates the rules file.
    ASSERT_TRUE(SaveRules(port, rules, path, dir.File(QStringLiteral("Pravon.dmy"))));
    // Saved a second time over the existing file, through the temporary file.
    ASSERT_TRUE(SaveRules(port, rules, path, dir.File(QStringLiteral("Pravon.dmy"))));
    // After a successful save neither the temporary .tul file nor the .dmy backup remains.
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.tul")));
    EXPECT_FALSE(dir.Exists(QStringLiteral("Pravon.dmy")));

    const QString text = QString::fromUtf8(dir.Read(QStringLiteral("Pravon.rul")));
    const QStringList keys = {QStringLiteral("Name="),      QStringLiteral("Aktiv="),
                              QStringLiteral("Area="),      QStringLiteral("Compare="),
                              QStringLiteral("Text="),      QStringLiteral("Spam="),
                              QStringLiteral("Protect="),   QStringLiteral("SpamPoints="),
                              QStringLiteral("Sound="),     QStringLiteral("DeleteFromServer="),
                              QStringLiteral("EXE="),       QStringLiteral("Save Subject="),
                              QStringLiteral("Save Body="), QStringLiteral("Macro="),
                              QStringLiteral("Important=")};
    // Each key is searched from just after the previous hit, so a key that is missing or out of
    // order fails ASSERT_GT.
    qsizetype at = text.indexOf(QStringLiteral("[Regeln1]"));
    ASSERT_GE(at, 0);
    for (const QString& key : keys) {
        const qsizetype next = text.indexOf(QLatin1Char('\n') + key, at);
        ASSERT_GT(next, at) << key.toStdString();
        at = next;
    }
    // All fifteen keys of rule 1 come before the [Regeln2] section.
    EXPECT_LT(at, text.indexOf(QStringLiteral("[Regeln2]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Aktiv=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Options]")));
    EXPECT_TRUE(text.contains(QStringLiteral("AnzRegeln=2")));

    TFilterRules loaded;
    ASSERT_TRUE(RulesFile::LoadRulesFile(path, &loaded));
    ASSERT_EQ(loaded.size(), rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i)
        EXPECT_TRUE(SameRules(loaded[i], rules[i])) << i;
    // A successful save shows no dialog.
    EXPECT_TRUE(port.dialogs.empty());
}

TEST(RulesFile, FailedSaveKeepsThePreviousFile)
{
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("Pravon.rul"));
    const QString backup = dir.File(QStringLiteral("Pravon.dmy"));
    const QString tul = dir.File(QStringLiteral("Pravon.tul"));
    TRecordingUiPort port;
    TFilterRules old = SampleRules();
    // The previous file holds one rule, so its bytes differ from the two-rule sample that every
    // failing case tries to save.
    old.resize(1);
    ASSERT_TRUE(SaveRules(port, old, path, backup));
    const QByteArray before = dir.Read(QStringLiteral("Pravon.rul"));

    struct TCase
    {
        const char* name;
        TRulesSaveIo io;
    };
    TRulesSaveIo fullDisk;
    // Capacity 100 lets the start of the file through, then fails like a full disk.
    fullDisk.openForWrite = [](const QString&) { return std::make_unique<TFailingDevice>(100); };
    TRulesSaveIo nothingWritten;
    nothingWritten.openForWrite = [](const QString&) { return std::make_unique<TFailingDevice>(0); };
    TRulesSaveIo shortCopy;
    // Reports success after copying only ten bytes. The save is still expected to fail and keep
    // the old file, so it must notice the short copy by more than copyFile's return value.
    shortCopy.Replace.copyFile = [](const QString& source, const QString& destination) {
        QFile in(source), out(destination);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        out.write(in.read(10));
        return true;
    };
    const TCase cases[] = {{"full disk while writing", fullDisk},
                           {"nothing written", nothingWritten},
                           {"short copy onto the rules file", shortCopy}};
    for (const TCase& c : cases) {
        // Cleared per case so that exactly one dialog per failure can be counted.
        port.dialogs.clear();
        EXPECT_FALSE(SaveRules(port, SampleRules(), path, backup, c.io)) << c.name;
        EXPECT_EQ(dir.Read(QStringLiteral("Pravon.rul")), before) << c.name;
        ASSERT_EQ(port.dialogs.size(), 1u) << c.name;
        // The message names the temporary .tul path.
        EXPECT_EQ(port.dialogs[0].Message,
                  QStringLiteral("Die Regeln konnten nicht nach %1 gesichert werden!").arg(tul))
            << c.name;
        // Every failing case leaves neither the .tul file nor the backup behind.
        EXPECT_FALSE(QFile::exists(tul)) << c.name;
        EXPECT_FALSE(QFile::exists(backup)) << c.name;
    }
}

TEST(RulesFile, CoreLoadsSavesAndInstallsTheBaseRules)
{
    TRecordingUiPort port;
    TPravonCore core(port);
    TTempDir dir;
    // DataDir starts empty. InstallBaseRules takes the base rules from ProgramDir and leaves them
    // where LoadRules reads them back.
    core.Dirs.DataDir = dir.File(QStringLiteral("data/"));
    core.Dirs.ProgramDir = QStringLiteral(PRAVON_SOURCE_DIR "/data/");
    core.Dirs.ProgramName = QStringLiteral("Pravon");
    QDir().mkpath(core.Dirs.DataDir);
    ASSERT_TRUE(InstallBaseRules(core));
    // The shipped base rules hold at least ten rules.
    ASSERT_GE(core.FRules.size(), 10u);
    const TFilterRules installed = core.FRules;
    // Cleared so the comparison below proves that LoadRules read the file the install wrote.
    core.FRules.clear();
    ASSERT_TRUE(LoadRules(core));
    ASSERT_EQ(core.FRules.size(), installed.size());
    for (std::size_t i = 0; i < installed.size(); ++i)
        EXPECT_TRUE(SameRules(core.FRules[i], installed[i])) << i;
}

TEST(RulesFile, BaseRulesAreUsable)
{
    TFilterRules rules;
    // Checks the shipped base rules for values the program can use.
    ASSERT_TRUE(RulesFile::LoadRulesFile(QStringLiteral(PRAVON_SOURCE_DIR "/data/BaseRules.rul"), &rules));
    for (const TFilterRule& rule : rules) {
        // "KeinName" is what a missing section loads as, so every base rule has its own section.
        EXPECT_NE(rule.Name, QStringLiteral("KeinName"));
        EXPECT_LE(rule.Area, 8) << rule.Name.toStdString();
        EXPECT_LE(rule.Compare, 5) << rule.Name.toStdString();
        // No active rule may delete mail from the server.
        EXPECT_FALSE(rule.DeleteFromServer && rule.Active) << rule.Name.toStdString();
        // Compare mode 4 holds a wildcard expression and mode 5 a regular expression; each text
        // must pass its validator.
        if (rule.Compare == 4) {
            EXPECT_TRUE(IsValidWildcardExpression(rule.Text)) << rule.Name.toStdString();
        }
        if (rule.Compare == 5) {
            EXPECT_TRUE(RegexCache::IsValid(rule.Text)) << rule.Name.toStdString();
        }
    }
}
