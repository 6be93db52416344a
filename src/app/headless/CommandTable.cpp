// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless/CommandTable.h"

#include "app/headless/HeadlessCommands.h"

namespace HeadlessCommandTable {

// The table is built once on the first call as a function-local static, so the returned reference
// and the row pointers from Find stay valid.
const std::vector<THeadlessCommandRow>& Rows()
{
    // Each row gives its command, the words typed, its own options, whether the account file is
    // opened, its handler and its help lines. Check and the three account commands open the
    // account file; classify, learn and both backup commands do not.
    static const std::vector<THeadlessCommandRow> rows = {
        {THeadlessCommand::Check,
         QStringLiteral("check"),
         {QStringLiteral("--account"), QStringLiteral("--delete-spam"), QStringLiteral("--json"),
          QStringLiteral("--demo")},
         true,
         HeadlessCommands::Check,
         QStringLiteral(
             "  check [--account NAME] [--delete-spam] [--json] [--demo]\n"
             "        prüft alle aktiven Konten (oder eines) und zeigt jede wartende Nachricht mit ihrer\n"
             "        Bewertung; --delete-spam löscht danach Spam, Feind- und Virenverdacht wie \"Lösche "
             "Spam\";\n"
             "        --demo prüft das eingebaute Demo-Postfach in einem frischen, temporären "
             "Datenordner\n")},
        {THeadlessCommand::Classify,
         QStringLiteral("classify"),
         {QStringLiteral("--json"), QStringLiteral("--dry-run")},
         false,
         HeadlessCommands::Classify,
         QStringLiteral(
             "  classify [--json] [--dry-run] DATEI...\n"
             "        bewertet Nachrichtendateien (.eml, Maildir-Ordner, mbox-Dateien) in der angegebenen\n"
             "        Reihenfolge als neue Nachrichten eines Kontos; --dry-run schreibt nichts\n")},
        {THeadlessCommand::Learn,
         QStringLiteral("learn"),
         {QStringLiteral("--spam"), QStringLiteral("--ham")},
         false,
         HeadlessCommands::Learn,
         QStringLiteral("  learn --spam|--ham PFAD...\n"
                        "        trainiert den Inhaltsfilter mit Nachrichtendateien, Maildir-Ordnern und "
                        "mbox-Dateien\n")},
        {THeadlessCommand::AccountsList,
         QStringLiteral("accounts list"),
         {QStringLiteral("--json")},
         true,
         HeadlessCommands::ListAccounts,
         QStringLiteral("  accounts list [--json]\n")},
        {THeadlessCommand::AccountsAdd,
         QStringLiteral("accounts add"),
         {QStringLiteral("--server"), QStringLiteral("--login"), QStringLiteral("--port"),
          QStringLiteral("--ssl"), QStringLiteral("--auth"), QStringLiteral("--interval"),
          QStringLiteral("--inactive")},
         true,
         HeadlessCommands::AddAccount,
         QStringLiteral(
             "  accounts add NAME --server HOST --login NAME [--port N] [--ssl keine|tls|starttls]\n"
             "                    [--auth user|apop|sasl] [--interval MINUTEN] [--inactive]\n"
             "        das Passwort wird auf dem Terminal ohne Echo gelesen, mit --password-stdin als Zeile\n"
             "        der Standardeingabe (nie von der Befehlszeile)\n")},
        {THeadlessCommand::AccountsRemove,
         QStringLiteral("accounts remove"),
         {},
         true,
         HeadlessCommands::RemoveAccount,
         QStringLiteral("  accounts remove NAME\n")},
        {THeadlessCommand::BackupExport,
         QStringLiteral("backup export"),
         {QStringLiteral("--items"), QStringLiteral("--encrypt")},
         false,
         HeadlessCommands::ExportBackup,
         QStringLiteral(
             "  backup export ORDNER [--items 0,5|all] [--encrypt]\n"
             "        sichert Einstellungen und Daten als PravonJJMMTTHHMMSS.pvbck in ORDNER; --items wählt aus:\n"
             "        0 Einstellungen, 1 Freunde, 2 Feinde, 3 Virusdefinition, 4 Inhaltsfilter, 5 Regeln,\n"
             "        6 E-Mail Konten (Vorgabe all); --encrypt verschlüsselt mit einem Passwort (AES-256)\n")},
        {THeadlessCommand::BackupRestore,
         QStringLiteral("backup restore"),
         {QStringLiteral("--items")},
         false,
         HeadlessCommands::RestoreBackup,
         QStringLiteral(
             "  backup restore DATEI [--items 0,5|all] --yes\n"
             "        spielt eine Sicherung in den Datenordner zurück und überschreibt die Dateien dort;\n"
             "        ohne laufendes Programm für diesen Datenordner, wirksam beim nächsten Start\n")},
    };
    return rows;
}

// This is a linear search over Rows(). A command without a row, such as THeadlessCommand::None,
// gives nullptr.
const THeadlessCommandRow* Find(THeadlessCommand command)
{
    for (const THeadlessCommandRow& row : Rows()) {
        if (row.Command == command)
            return &row;
    }
    return nullptr;
}

// A one-word row matches on first alone and ignores second; a two-word row needs both words. For
// example, ("accounts", "add") finds AccountsAdd, ("accounts", "foo") gives nullptr, and ("check",
// anything) finds Check.
const THeadlessCommandRow* Find(const QString& first, const QString& second)
{
    for (const THeadlessCommandRow& row : Rows()) {
        const QStringList words = row.Words.split(QLatin1Char(' '));
        if (words.first() == first && (words.size() == 1 || words.at(1) == second))
            return &row;
    }
    return nullptr;
}

// Only the first word of each row is compared, so "accounts" is a command word but "add" is not.
bool IsCommandWord(const QString& first)
{
    for (const THeadlessCommandRow& row : Rows()) {
        if (row.Words.section(QLatin1Char(' '), 0, 0) == first)
            return true;
    }
    return false;
}

bool TakesValue(const QString& option)
{
    // Options missing from this list, such as --json, --demo, --encrypt or --inactive, are flags
    // that take no value. --data-dir is in the list although no row names it among its own
    // options.
    static const QStringList valueOptions = {QStringLiteral("--data-dir"), QStringLiteral("--account"),
                                             QStringLiteral("--server"),   QStringLiteral("--login"),
                                             QStringLiteral("--port"),     QStringLiteral("--ssl"),
                                             QStringLiteral("--auth"),     QStringLiteral("--interval"),
                                             QStringLiteral("--items")};
    return valueOptions.contains(option);
}

} // namespace HeadlessCommandTable
