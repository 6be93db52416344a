// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleMatcher.h"
#include "classify/RulesFile.h"
#include "model/TMailInformation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

// Reads the input as a rules file, tests every rule on a sample message and writes the list back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static directory lasts across runs, and Truncate makes each input replace the previous
    // file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pravon.rul"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // The inner scope closes the file so that its contents are on disk before LoadRulesFile
        // reads the path.
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TFilterRules rules;
    if (!RulesFile::LoadRulesFile(path, &rules))
        return 0;
    // The fields give each rule area some text: sender, subject, header, body and an attachment
    // name with a double extension.
    TMailInformation mail;
    mail.From = QStringLiteral("Max <max@example.com>");
    mail.Subject = QStringLiteral("Gewinn: 1 Million Euro!!!");
    mail.FullHeader = QStringLiteral("From: Max <max@example.com>\r\nX-Spam-Flag: YES\r\n");
    mail.Body = QStringLiteral("Sie haben gewonnen.\r\n");
    mail.Attachments = QStringList{QStringLiteral("rechnung.pdf.exe")};
    for (const TFilterRule& rule : rules) {
        // Keyword files would read arbitrary paths of the fuzzing machine.
        if (rule.Text.startsWith(QLatin1Char('/')))
            continue;
        // The second part of the options is left empty, and the window comes from the rule's area.
        MatchRule(AreaText(mail, rule.Area), rule.Compare, rule.Text, {NearWindowForArea(rule.Area), {}});
    }
    // The saved list is reloaded but not compared, so only the save and load paths run.
    TFilterRules again;
    const QString copy = dir.filePath(QStringLiteral("copy.rul"));
    QFile file(copy);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(RulesFile::ToBytes(rules));
        file.close();
        RulesFile::LoadRulesFile(copy, &again);
    }
    return 0;
}
