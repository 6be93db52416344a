#include "app/headless/HeadlessArguments.h"

#include <QSet>

namespace {

const QSet<QString> kValueOptions = {QStringLiteral("--data-dir"), QStringLiteral("--account"),
                                     QStringLiteral("--server"),   QStringLiteral("--login"),
                                     QStringLiteral("--port"),     QStringLiteral("--ssl"),
                                     QStringLiteral("--auth"),     QStringLiteral("--interval")};

QString CommandWord(THeadlessCommand command)
{
    switch (command) {
    case THeadlessCommand::Check:
        return QStringLiteral("check");
    case THeadlessCommand::Classify:
        return QStringLiteral("classify");
    case THeadlessCommand::Learn:
        return QStringLiteral("learn");
    case THeadlessCommand::AccountsList:
        return QStringLiteral("accounts list");
    case THeadlessCommand::AccountsAdd:
        return QStringLiteral("accounts add");
    case THeadlessCommand::AccountsRemove:
        return QStringLiteral("accounts remove");
    default:
        return {};
    }
}

// The options each command takes besides the global ones.
QSet<QString> AllowedOptions(THeadlessCommand command)
{
    switch (command) {
    case THeadlessCommand::Check:
        return {QStringLiteral("--account"), QStringLiteral("--delete-spam"), QStringLiteral("--json"),
                QStringLiteral("--demo")};
    case THeadlessCommand::Classify:
        return {QStringLiteral("--json"), QStringLiteral("--dry-run")};
    case THeadlessCommand::Learn:
        return {QStringLiteral("--spam"), QStringLiteral("--ham")};
    case THeadlessCommand::AccountsList:
        return {QStringLiteral("--json")};
    case THeadlessCommand::AccountsAdd:
        return {QStringLiteral("--server"),  QStringLiteral("--login"), QStringLiteral("--port"),
                QStringLiteral("--ssl"),     QStringLiteral("--auth"),  QStringLiteral("--interval"),
                QStringLiteral("--inactive")};
    default:
        return {};
    }
}

bool IsGlobalOption(const QString& name)
{
    return name == QLatin1String("--data-dir") || name == QLatin1String("--password-stdin") ||
           name == QLatin1String("--verbose") || name == QLatin1String("-v") ||
           name == QLatin1String("--yes") || name == QLatin1String("-y");
}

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

bool IsHeadless(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg.startsWith(QLatin1Char('-'))) {
            if (kValueOptions.contains(arg))
                ++i;
            continue;
        }
        return arg == QLatin1String("check") || arg == QLatin1String("classify") ||
               arg == QLatin1String("learn") || arg == QLatin1String("accounts");
    }
    return false;
}

bool Parse(const QStringList& args, THeadlessArguments* out, QString* error)
{
    THeadlessArguments a;
    QStringList positional;
    QList<QPair<QString, QString>> options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString value;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            if (!kValueOptions.contains(arg)) {
                *error = QStringLiteral("Die Option %1 hat keinen Wert.").arg(arg);
                return false;
            }
        } else if (kValueOptions.contains(arg)) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(arg);
                return false;
            }
            value = args.at(++i);
        }
        options.append({arg, value});
    }

    if (positional.isEmpty()) {
        *error = QStringLiteral("Es wurde kein Befehl angegeben.");
        return false;
    }
    const QString word = positional.takeFirst();
    if (word == QLatin1String("check")) {
        a.command = THeadlessCommand::Check;
    } else if (word == QLatin1String("classify")) {
        a.command = THeadlessCommand::Classify;
    } else if (word == QLatin1String("learn")) {
        a.command = THeadlessCommand::Learn;
    } else if (word == QLatin1String("accounts")) {
        const QString sub = positional.isEmpty() ? QString() : positional.takeFirst();
        if (sub == QLatin1String("list"))
            a.command = THeadlessCommand::AccountsList;
        else if (sub == QLatin1String("add"))
            a.command = THeadlessCommand::AccountsAdd;
        else if (sub == QLatin1String("remove"))
            a.command = THeadlessCommand::AccountsRemove;
        else {
            *error = QStringLiteral("\"accounts\" braucht list, add oder remove.");
            return false;
        }
    } else {
        *error = QStringLiteral("Unbekannter Befehl: %1").arg(word);
        return false;
    }

    const QSet<QString> allowed = AllowedOptions(a.command);
    bool spam = false, ham = false;
    for (const auto& [name, value] : std::as_const(options)) {
        if (!IsGlobalOption(name) && !allowed.contains(name)) {
            *error = QStringLiteral("Die Option %1 gilt nicht für \"%2\".").arg(name, CommandWord(a.command));
            return false;
        }
        if (name == QLatin1String("--data-dir")) {
            if (value.isEmpty()) {
                *error = QStringLiteral("--data-dir braucht einen Ordner.");
                return false;
            }
            a.dataDir = value;
        } else if (name == QLatin1String("--password-stdin")) {
            a.passwordStdin = true;
        } else if (name == QLatin1String("--verbose") || name == QLatin1String("-v")) {
            a.verbose = true;
        } else if (name == QLatin1String("--yes") || name == QLatin1String("-y")) {
            a.assumeYes = true;
        } else if (name == QLatin1String("--json")) {
            a.json = true;
        } else if (name == QLatin1String("--dry-run")) {
            a.dryRun = true;
        } else if (name == QLatin1String("--demo")) {
            a.demo = true;
        } else if (name == QLatin1String("--delete-spam")) {
            a.deleteSpam = true;
        } else if (name == QLatin1String("--account")) {
            a.account = value;
        } else if (name == QLatin1String("--spam")) {
            spam = true;
        } else if (name == QLatin1String("--ham")) {
            ham = true;
        } else if (name == QLatin1String("--server")) {
            a.server = value;
        } else if (name == QLatin1String("--login")) {
            a.login = value;
        } else if (name == QLatin1String("--port")) {
            if (!ParseNumber(value, 1, 65535, &a.port)) {
                *error = QStringLiteral("Ungültiger Port: %1").arg(value);
                return false;
            }
        } else if (name == QLatin1String("--ssl")) {
            if (value != QLatin1String("keine") && value != QLatin1String("tls") &&
                value != QLatin1String("starttls")) {
                *error = QStringLiteral("--ssl kennt keine, tls und starttls.");
                return false;
            }
            a.ssl = value;
        } else if (name == QLatin1String("--auth")) {
            if (value != QLatin1String("user") && value != QLatin1String("apop") &&
                value != QLatin1String("sasl")) {
                *error = QStringLiteral("--auth kennt user, apop und sasl.");
                return false;
            }
            a.auth = value;
        } else if (name == QLatin1String("--interval")) {
            if (!ParseNumber(value, 0, 1440, &a.interval)) {
                *error = QStringLiteral("Ungültiges Prüfintervall: %1").arg(value);
                return false;
            }
        } else if (name == QLatin1String("--inactive")) {
            a.inactive = true;
        }
    }

    switch (a.command) {
    case THeadlessCommand::Classify:
    case THeadlessCommand::Learn:
        if (positional.isEmpty()) {
            *error = QStringLiteral("Es wurde keine Datei angegeben.");
            return false;
        }
        a.paths = positional;
        positional.clear();
        if (a.command == THeadlessCommand::Learn) {
            if (spam == ham) {
                *error = QStringLiteral("\"learn\" braucht genau eine der Optionen --spam und --ham.");
                return false;
            }
            a.learnSpam = spam;
        }
        break;
    case THeadlessCommand::AccountsAdd:
    case THeadlessCommand::AccountsRemove:
        if (positional.isEmpty() || positional.first().trimmed().isEmpty()) {
            *error = QStringLiteral("Es wurde kein Kontoname angegeben.");
            return false;
        }
        a.account = positional.takeFirst();
        if (a.command == THeadlessCommand::AccountsAdd && (a.server.isEmpty() || a.login.isEmpty())) {
            *error = QStringLiteral("\"accounts add\" braucht --server und --login.");
            return false;
        }
        break;
    default:
        break;
    }
    if (!positional.isEmpty()) {
        *error = QStringLiteral("Unerwartetes Argument: %1").arg(positional.first());
        return false;
    }
    if (a.demo && !a.dataDir.isEmpty()) {
        *error = QStringLiteral("--demo und --data-dir schließen sich aus.");
        return false;
    }
    *out = a;
    return true;
}

QString UsageText()
{
    return QStringLiteral(
        "Aufruf: Pravon [--demo]                       das Programmfenster\n"
        "        Pravon BEFEHL [Optionen]              ohne Fenster (kein Bildschirm nötig)\n"
        "\n"
        "Halvenstor Pravon prüft POP3-Postfächer, bewertet neue Nachrichten und löscht Spam auf dem Server,\n"
        "bevor das E-Mail-Programm ihn abholt.\n"
        "\n"
        "Befehle:\n"
        "  check [--account NAME] [--delete-spam] [--json] [--demo]\n"
        "        prüft alle aktiven Konten (oder eines) und zeigt jede wartende Nachricht mit ihrer\n"
        "        Bewertung; --delete-spam löscht danach Spam, Feind- und Virenverdacht wie \"Lösche Spam\";\n"
        "        --demo prüft das eingebaute Demo-Postfach in einem frischen, temporären Datenordner\n"
        "  classify [--json] [--dry-run] DATEI...\n"
        "        bewertet Nachrichtendateien (.eml, Maildir-Ordner, mbox-Dateien) in der angegebenen\n"
        "        Reihenfolge als neue Nachrichten eines Kontos; --dry-run schreibt nichts\n"
        "  learn --spam|--ham PFAD...\n"
        "        trainiert den Inhaltsfilter mit Nachrichtendateien, Maildir-Ordnern und mbox-Dateien\n"
        "  accounts list [--json]\n"
        "  accounts add NAME --server HOST --login NAME [--port N] [--ssl keine|tls|starttls]\n"
        "                    [--auth user|apop|sasl] [--interval MINUTEN] [--inactive]\n"
        "        das Passwort wird auf dem Terminal ohne Echo gelesen, mit --password-stdin als Zeile\n"
        "        der Standardeingabe (nie von der Befehlszeile)\n"
        "  accounts remove NAME\n"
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
}

} // namespace HeadlessArguments
