// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/HeadlessArguments.h"

#include "app/headless/CommandTable.h"

namespace {

// Options that every command accepts. Parse tests this list before the row's own Options, so a
// name here passes for any command even when the row does not list it.
bool IsGlobalOption(const QString& name)
{
    return name == QLatin1String("--data-dir") || name == QLatin1String("--password-stdin") ||
           name == QLatin1String("--verbose") || name == QLatin1String("-v") ||
           name == QLatin1String("--yes") || name == QLatin1String("-y");
}

// Qt's own options of the window that take a value ("-platform offscreen").
bool TakesQtValue(const QString& option)
{
    // Built once, on the first call. Matching is exact, so "-platform=offscreen" is not found and
    // the argument after it is not skipped.
    static const QStringList options = {
        QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),   QStringLiteral("-style"),              QStringLiteral("-stylesheet"),
        QStringLiteral("-session"),  QStringLiteral("-display"),            QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-qwindowicon"),   QStringLiteral("-geometry"),
        QStringLiteral("-title"),    QStringLiteral("-name")};
    return options.contains(option);
}

// The range is inclusive. The target is written only on success, so on failure it keeps its
// earlier value. Empty text fails toInt, so "--port=" is refused; "65536" for a port fails the
// range.
bool ParseNumber(const QString& text, int low, int high, int* value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < low || number > high)
        return false;
    *value = number;
    return true;
}

} // namespace

namespace HeadlessArguments {

// Looks for the first argument that does not begin with '-'. Options that take a value, whether
// command options or Qt's, also skip the next argument. So {"-platform", "offscreen"} gives false,
// and {"--data-dir", "x", "check"} gives true. Here a lone "-" and "--" count as options, unlike
// in IsUnknownCommand.
bool IsHeadless(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg.startsWith(QLatin1Char('-'))) {
            if (HeadlessCommandTable::TakesValue(arg) || TakesQtValue(arg))
                ++i;
            continue;
        }
        // Any word is a command; one that is none is refused by Parse, never started as the window.
        return true;
    }
    // Only options, or nothing at all: the caller starts the window.
    return false;
}

// Walks the arguments like IsHeadless, but "--" ends the options, and the word after it alone
// decides. A trailing "--" gives false. A lone "-" counts as a word, and since it is no command
// word it gives true.
bool IsUnknownCommand(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--"))
            return i + 1 < args.size() && !HeadlessCommandTable::IsCommandWord(args.at(i + 1));
        if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            if (HeadlessCommandTable::TakesValue(arg) || TakesQtValue(arg))
                ++i;
            continue;
        }
        // The first word decides. {"-v", "frobnicate"} gives true, {"-v", "check"} gives false.
        return !HeadlessCommandTable::IsCommandWord(arg);
    }
    return false;
}

// Works in two passes. The first splits options from positional words before the command is known,
// so "-v check" equals "check -v". The second checks each option against the command's row. *out
// is written only at the very end on success; on failure only *error is set.
bool Parse(const QStringList& args, THeadlessArguments* out, QString* error)
{
    THeadlessArguments a;
    QStringList positional;
    QList<QPair<QString, QString>> options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        // After "--" every argument is positional, and a lone "-" is always positional.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString value;
        // eq > 0 always holds when '=' is present, since arg begins with '-'. "--port=995" splits
        // into "--port" and "995". A flag given a value, as in "--json=1", is refused. An empty
        // value, as in "--data-dir=", passes here and is judged per option below.
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            if (!HeadlessCommandTable::TakesValue(arg)) {
                *error = QStringLiteral("Die Option %1 hat keinen Wert.").arg(arg);
                return false;
            }
        } else if (HeadlessCommandTable::TakesValue(arg)) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(arg);
                return false;
            }
            value = args.at(++i);
        }
        // Options are kept in order, repeats included, and unknown names pass through to be
        // refused below. Because they are applied in order, the last value of a repeated option
        // wins.
        options.append({arg, value});
    }

    if (positional.isEmpty()) {
        *error = QStringLiteral("Es wurde kein Befehl angegeben.");
        return false;
    }
    // The first positional word is the command. The next one may be its sub-word; value(0) gives
    // an empty string when there is none. For "accounts list", word is "accounts" and the sub-word
    // is "list".
    const QString word = positional.takeFirst();
    if (!HeadlessCommandTable::IsCommandWord(word)) {
        *error = QStringLiteral("Unbekannter Befehl: %1").arg(word);
        return false;
    }
    const THeadlessCommandRow* row = HeadlessCommandTable::Find(word, positional.value(0));
    // The word is a command word, but no row matches the sub-word. The message names backup for
    // that word and accounts for any other.
    if (!row) {
        *error = word == QLatin1String("backup") ? QStringLiteral("\"backup\" braucht export oder restore.")
                                                 : QStringLiteral("\"accounts\" braucht list, add oder remove.");
        return false;
    }
    // A row whose Words holds a space is a two-word command, so its sub-word is consumed here. A
    // one-word command keeps positional[0] as its first argument, as in "classify a.eml".
    if (row->Words.contains(QLatin1Char(' ')))
        positional.removeFirst();
    a.Command = row->Command;

    bool spam = false, ham = false;
    // Options are applied in command-line order. A scalar option given twice keeps its last value.
    for (const auto& [name, value] : std::as_const(options)) {
        if (!IsGlobalOption(name) && !row->Options.contains(name)) {
            *error = QStringLiteral("Die Option %1 gilt nicht für \"%2\".").arg(name, row->Words);
            return false;
        }
        if (name == QLatin1String("--data-dir")) {
            // "--data-dir=" and "--data-dir ''" both reach this check with an empty value.
            if (value.isEmpty()) {
                *error = QStringLiteral("--data-dir braucht einen Ordner.");
                return false;
            }
            a.DataDir = value;
        } else if (name == QLatin1String("--password-stdin")) {
            a.PasswordStdin = true;
        } else if (name == QLatin1String("--verbose") || name == QLatin1String("-v")) {
            a.Verbose = true;
        } else if (name == QLatin1String("--yes") || name == QLatin1String("-y")) {
            a.AssumeYes = true;
        } else if (name == QLatin1String("--json")) {
            a.Json = true;
        } else if (name == QLatin1String("--dry-run")) {
            a.DryRun = true;
        } else if (name == QLatin1String("--demo")) {
            a.Demo = true;
        } else if (name == QLatin1String("--delete-spam")) {
            a.DeleteSpam = true;
        } else if (name == QLatin1String("--account")) {
            a.Account = value;
        } else if (name == QLatin1String("--spam")) {
            spam = true;
        } else if (name == QLatin1String("--ham")) {
            ham = true;
        } else if (name == QLatin1String("--server")) {
            a.Server = value;
        } else if (name == QLatin1String("--login")) {
            a.Login = value;
        } else if (name == QLatin1String("--port")) {
            // The range is 1 to 65535, so an explicit 0 is refused; 0 arises only when --port is
            // absent.
            if (!ParseNumber(value, 1, 65535, &a.Port)) {
                *error = QStringLiteral("Ungültiger Port: %1").arg(value);
                return false;
            }
        } else if (name == QLatin1String("--ssl")) {
            // Only these exact lowercase words pass, and the value is stored unchanged.
            if (value != QLatin1String("keine") && value != QLatin1String("tls") &&
                value != QLatin1String("starttls")) {
                *error = QStringLiteral("--ssl kennt keine, tls und starttls.");
                return false;
            }
            a.Ssl = value;
        } else if (name == QLatin1String("--auth")) {
            if (value != QLatin1String("user") && value != QLatin1String("apop") &&
                value != QLatin1String("sasl")) {
                *error = QStringLiteral("--auth kennt user, apop und sasl.");
                return false;
            }
            a.Auth = value;
        } else if (name == QLatin1String("--interval")) {
            // 0 to 1440 inclusive. When the option is absent, the default of -1 stays.
            if (!ParseNumber(value, 0, 1440, &a.Interval)) {
                *error = QStringLiteral("Ungültiges Prüfintervall: %1").arg(value);
                return false;
            }
        } else if (name == QLatin1String("--inactive")) {
            a.Inactive = true;
        } else if (name == QLatin1String("--encrypt")) {
            a.Encrypt = true;
        } else if (name == QLatin1String("--items")) {
            // The clear makes the last --items win. "all" leaves the list empty. Each item is
            // trimmed and parsed, and duplicates are dropped while first-seen order is kept: "2,
            // 0,2" gives [2, 0]. An empty value or a trailing comma ("1,") yields an empty item,
            // which fails ParseNumber.
            a.BackupItems.clear();
            if (value != QLatin1String("all")) {
                for (const QString& item : value.split(QLatin1Char(','))) {
                    int choice = 0;
                    if (!ParseNumber(item.trimmed(), 0, 6, &choice)) {
                        *error = QStringLiteral("--items kennt all oder die Nummern 0 bis 6, durch Kommas "
                                                "getrennt.");
                        return false;
                    }
                    if (!a.BackupItems.contains(choice))
                        a.BackupItems.append(choice);
                }
            }
        }
    }

    // Takes each command's positional arguments after the options are applied. Commands not listed
    // here take none, so any words left for them fail below.
    switch (a.Command) {
    case THeadlessCommand::Classify:
    case THeadlessCommand::Learn:
        if (positional.isEmpty()) {
            *error = QStringLiteral("Es wurde keine Datei angegeben.");
            return false;
        }
        a.Paths = positional;
        positional.clear();
        if (a.Command == THeadlessCommand::Learn) {
            // One test catches both neither and both of --spam and --ham.
            if (spam == ham) {
                *error = QStringLiteral("\"learn\" braucht genau eine der Optionen --spam und --ham.");
                return false;
            }
            a.LearnSpam = spam;
        }
        break;
    case THeadlessCommand::AccountsAdd:
    case THeadlessCommand::AccountsRemove:
        // The name must not be blank, but it is stored untrimmed. It overwrites any value an
        // --account option set.
        if (positional.isEmpty() || positional.first().trimmed().isEmpty()) {
            *error = QStringLiteral("Es wurde kein Kontoname angegeben.");
            return false;
        }
        a.Account = positional.takeFirst();
        // Checked after all options are applied, so --server and --login may stand anywhere on the
        // line.
        if (a.Command == THeadlessCommand::AccountsAdd && (a.Server.isEmpty() || a.Login.isEmpty())) {
            *error = QStringLiteral("\"accounts add\" braucht --server und --login.");
            return false;
        }
        break;
    case THeadlessCommand::BackupExport:
    case THeadlessCommand::BackupRestore:
        if (positional.isEmpty()) {
            *error = a.Command == THeadlessCommand::BackupExport
                         ? QStringLiteral("Es wurde kein Ordner angegeben.")
                         : QStringLiteral("Es wurde keine Datei angegeben.");
            return false;
        }
        // Exactly one path. A second word stays in positional and is refused below.
        a.Paths = QStringList{positional.takeFirst()};
        // Restoring overwrites the data folder: it needs an explicit yes.
        if (a.Command == THeadlessCommand::BackupRestore && !a.AssumeYes) {
            *error = QStringLiteral("\"backup restore\" überschreibt Daten und braucht --yes.");
            return false;
        }
        break;
    default:
        break;
    }
    // Reports only the first surplus word.
    if (!positional.isEmpty()) {
        *error = QStringLiteral("Unerwartetes Argument: %1").arg(positional.first());
        return false;
    }
    // Checked after the per-command checks, so a command's own error is reported first.
    if (a.Demo && !a.DataDir.isEmpty()) {
        *error = QStringLiteral("--demo und --data-dir schließen sich aus.");
        return false;
    }
    *out = a;
    return true;
}

// Each row's Help is appended in table order without a separator, so it must carry its own line
// breaks.
QString UsageText()
{
    QString text = QStringLiteral(
        "Aufruf: Pravon [--demo]                       das Programmfenster\n"
        "        Pravon BEFEHL [Optionen]              ohne Fenster (kein Bildschirm nötig)\n"
        "\n"
        "Halvenstor Pravon prüft POP3-Postfächer, bewertet neue Nachrichten und löscht Spam auf dem Server,\n"
        "bevor das E-Mail-Programm ihn abholt.\n"
        "\n"
        "Befehle:\n");
    for (const THeadlessCommandRow& row : HeadlessCommandTable::Rows())
        text += row.Help;
    text += QStringLiteral(
        "\n"
        "Optionen für alle Befehle:\n"
        "  --data-dir ORDNER   der Datenordner selbst (mit Pravon.acc, Pravon.ini, ...)\n"
        "  --password-stdin    Passwörter zeilenweise von der Standardeingabe: zuerst das Master-Passwort\n"
        "                      einer geschützten Kontodatei (eine Zeile je Versuch, höchstens drei),\n"
        "                      dann das Passwort von \"accounts add\"\n"
        "  --verbose, -v       Status und Fortschritt auf der Standardfehlerausgabe\n"
        "  --yes, -y           Fragen mit \"Ja\" beantworten (sonst gilt die Vorgabe \"Nein\")\n"
        "  --help              diese Hilfe anzeigen\n"
        "  --version           die Version anzeigen\n"
        "\n"
        "Rückgabewerte:\n"
        "  0  in Ordnung\n"
        "  1  Fehler\n"
        "  2  falscher Aufruf\n"
        "  3  Pravon läuft bereits für diesen Datenordner\n"
        "  4  die Kontodatei konnte nicht geöffnet werden (z. B. dreimal falsches Master-Passwort)\n"
        "\n"
        "Umgebung:\n"
        "  PRAVON_APPDATA   Ordner, unter dem die Daten (HVPravon3) liegen\n");
    return text;
}

} // namespace HeadlessArguments
