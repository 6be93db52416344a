// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/RuleActions.h"

#include "classify/FilterLog.h"
#include "classify/RuleMatcher.h"
#include "core/PravonCore.h"
#include "model/TMailInformation.h"
#include "platform/CommandLine.h"
#include "platform/PortablePath.h"
#include "platform/ProgramLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>

namespace {

// Takes the account name from the run and the subject from the message; the caller picks which
// form of the sender is logged.
void Log(TPravonCore& core, const TRuleRun& run, const TMailInformation& mail, const QString& kind,
         const QString& detail, const QString& sender)
{
    // A log file that cannot be written must not stop classification.
    LogFilterEvent(core, kind, detail, run.AccountName, mail.Subject, sender);
}

// A new private file in the temporary folder holding text; its path, or empty when it could not be made.
QString WriteTemporaryFile(const QString& prefix, const QString& text)
{
    // QTemporaryFile fills the XXXXXX with unique characters. Example: prefix "Sub" gives a name
    // like "SubA1b2C3.tmp" in the temporary folder.
    QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX.tmp"));
    // Without this, the file would be deleted when the object goes out of scope, before the
    // started program could read it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush deletes the partial file and returns an empty path, so the
    // caller leaves that placeholder in the command.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return {};
    }
    return file.fileName();
}

void ReplacePlaceholder(QString* program, QStringList* arguments, const QString& placeholder,
                        const QString& path)
{
    // The match ignores case, so "%SUB%" is replaced as well; program and arguments are handled
    // one by one, after the split.
    program->replace(placeholder, path, Qt::CaseInsensitive);
    for (QString& argument : *arguments)
        argument.replace(placeholder, path, Qt::CaseInsensitive);
}

} // namespace

bool RuleMatches(const TPravonCore& core, const TFilterRule& rule, const TMailInformation& mail)
{
    // The near window follows the rule's area; a program folder is passed only in portable mode.
    TRuleMatchOptions options;
    options.NearWindow = NearWindowForArea(rule.Area);
    if (core.Dirs.IsPortable)
        options.PortableProgramDir = core.Dirs.ProgramDir;
    return MatchRule(AreaText(mail, rule.Area), rule.Compare, rule.Text, options);
}

void ApplyRules(TPravonCore& core, TMailInformation& mail, const TRuleRun& run)
{
    // The loop goes by index in list order. A matching rule appends its finding before its actions
    // run, so a later rule already sees what earlier ones changed, such as IsProtected.
    for (std::size_t i = 0; i < core.FRules.size(); ++i) {
        const TFilterRule& rule = core.FRules[i];
        if (!rule.Active || !RuleMatches(core, rule, mail))
            continue;
        mail.RuleList.append(RuleFinding(rule));
        PerformRuleActions(core, rule, mail, run);
    }
}

void PerformRuleActions(TPravonCore& core, const TFilterRule& rule, TMailInformation& mail,
                        const TRuleRun& run)
{
    if (!rule.Sound.isEmpty()) {
        // A new message queues the sound only when sounds are allowed and the file exists, but
        // logs the event either way. A message that is not new instead sets FRuleSoundsMuted on
        // the core, which keeps later rule sounds from playing while it stays set.
        if (mail.New) {
            if (!core.FRuleSoundsMuted && !core.Options.NoSounds && QFileInfo::exists(rule.Sound))
                core.EnqueueEvent(TMailEvent{TMailEvent::PlaySound, rule.Sound, {}, {}, {}});
            Log(core, run, mail, QStringLiteral("Signal"), rule.Name, mail.FromAddress());
        } else {
            core.FRuleSoundsMuted = true;
        }
    }

    // Runs before the delete step, so a rule that both protects and deletes never marks its own
    // message for deletion; protection set by an earlier rule holds here too.
    if (rule.Protect) {
        mail.IsProtected = true;
        Log(core, run, mail, QStringLiteral("Protect"), QStringLiteral("Rule <-- Protect"), mail.From);
    }

    if (rule.DeleteFromServer) {
        // Server numbers are 1-based. A number already pending is skipped without a log entry, so
        // two delete rules on one message add it once.
        const int number = run.MailIndex + 1;
        if (mail.IsProtected) {
            Log(core, run, mail, QStringLiteral("DELETE"), QStringLiteral("Rule <-- Protected"), mail.From);
        } else if (std::find(core.FPendingDeletes.begin(), core.FPendingDeletes.end(), number) ==
                   core.FPendingDeletes.end()) {
            core.AddPendingDelete(number);
            Log(core, run, mail, QStringLiteral("LÖSCHEN"), rule.Name, mail.FromAddress());
        }
    }

    // The program starts only for new messages; this event logs the sender's name, not the
    // address.
    if (!rule.Program.isEmpty() && mail.New) {
        RunRuleProgram(rule, mail, core.Dirs.ProgramDir);
        Log(core, run, mail, QStringLiteral("AUSFÜHREN"), rule.Name, mail.FromName());
    }

    if (rule.Important && mail.New) {
        mail.Important = true;
        // Sender and subject come from outside: escaped, so they stay text in the popup.
        core.FImportantMailsHtml +=
            QStringLiteral("<a href=\"%1,%2\">").arg(run.AccountIndex + 1).arg(run.MailIndex + 1) +
            mail.FromAddress().toHtmlEscaped() + QStringLiteral("</a><br>") + mail.Subject.toHtmlEscaped() +
            QStringLiteral("<br>");
        Log(core, run, mail, QStringLiteral("WICHTIG"), rule.Name, mail.FromAddress());
    }

    if (rule.Spam) {
        // Points of every matching spam rule add up on the message.
        mail.RuleSpamPoints += rule.Points;
        Log(core, run, mail, QStringLiteral("SPAM"), rule.Name, mail.FromAddress());
    }
}

bool RunRuleProgram(const TFilterRule& rule, const TMailInformation& mail, const QString& programDir,
                    TRuleProgramFiles* files)
{
    QString program, parameters;
    // The command is split before any placeholder is replaced.
    SplitCommandLine(rule.Program, &program, &parameters);
    QStringList arguments = SplitParameters(parameters);

    TRuleProgramFiles made;
    if (rule.SaveSubject) {
        made.SubjectFile = WriteTemporaryFile(QStringLiteral("Sub"), mail.Subject);
        // When the file could not be made, "%sub%" stays in the command as typed.
        if (!made.SubjectFile.isEmpty())
            ReplacePlaceholder(&program, &arguments, QStringLiteral("%sub%"), made.SubjectFile);
    }
    if (rule.SaveBody) {
        made.BodyFile = WriteTemporaryFile(QStringLiteral("Bod"), mail.Body);
        if (!made.BodyFile.isEmpty())
            ReplacePlaceholder(&program, &arguments, QStringLiteral("%body%"), made.BodyFile);
    }
    // The paths are reported even when the start below fails, so the caller can still delete the
    // files.
    if (files)
        *files = made;

    // The program path is adjusted only when a program folder is given.
    if (!programDir.isEmpty())
        program = AdjustPortablePath(program, programDir);
    return StartProgram(program, arguments);
}
