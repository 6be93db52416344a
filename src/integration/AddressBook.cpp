// SPDX-License-Identifier: GPL-3.0-or-later
#include "integration/AddressBook.h"

#include "integration/PatternScan.h"
#include "platform/LazySqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <cctype>
#include <cstring>
#include <memory>

namespace {

// The address pattern of the address-book import (PCRE syntax, matched ignoring case).
const char* const kAddressPattern =
    R"re(\b(?P<A>[_a-z0-9-]+)(\.(?P>A)+)*@(((?P>A)\.)+[a-z]{2,4}|(?P<B>25[0-5]|2[0-4]\d|[01]?\d?\d)(?:\.(?P>B)){3})\b)re";

// The 16-byte header every SQLite database begins with. The explicit length keeps the trailing
// NUL, which a plain C string would drop; ReadAddresses compares exactly these bytes, peeked from
// the file.
const QByteArray kSqliteMagic("SQLite format 3\0", 16);
// The text a Mork address book starts with; ReadAddresses only hands content to TMorkReader when
// it begins with these bytes, otherwise the whole file is scanned as plain text.
const QByteArray kMorkMagic("// <!-- <mdb:mork");

// Messages are UTF-8 literals turned into QString as they are, with no translation lookup.
QString Tr(const char* text)
{
    return QString::fromUtf8(text);
}

// --- SQLite ---

struct TSqliteClose
{
    // Deleter for both SQLite handle kinds, so a unique_ptr closes the database or finalizes the
    // statement on every return path of QueryValues.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Locked is kept apart from Failed because ReadSqliteValues answers a busy or locked database by
// reading a private copy, while any other failure ends the import.
enum class TSqliteRead
{
    Done,
    Locked,
    Failed
};

// Opens the file through a file URI ("?mode=ro" when readOnly) and appends the text of each
// matching row to values. A value that is NULL or longer than kMaxValueLength bytes is skipped,
// not an error. Reaching kMaxValues ends the query with Done, so the list is then cut short
// without notice.
TSqliteRead QueryValues(const QString& fileName, bool readOnly, QStringList* values, QString* error)
{
    sqlite3* raw = nullptr;
    // The path is URI-encoded so characters such as spaces or "?" survive; SQLITE_OPEN_URI is
    // needed for the "mode" parameter to be read at all.
    const QByteArray uri = QUrl::fromLocalFile(fileName).toEncoded() + (readOnly ? "?mode=ro" : "");
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(uri.constData(), &raw, flags, nullptr);
    // Owned right after the open call, because SQLite can hand out a handle even when opening
    // fails, and that handle must still be closed.
    std::unique_ptr<sqlite3, TSqliteClose> db(raw);
    // The handle's own message is more precise; without a handle only the generic text of the code
    // is left.
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return TSqliteRead::Failed;
    }
    // Waits up to 250 ms for a lock to clear before a step reports SQLITE_BUSY.
    sqlite3_busy_timeout(db.get(), 250);
    sqlite3_stmt* rawStatement = nullptr;
    // When preparing fails (for instance without a "properties" table) rc is not SQLITE_OK, the
    // loop never runs and the handle's message becomes the error.
    rc = sqlite3_prepare_v2(
        db.get(), "SELECT value FROM properties WHERE name IN ('PrimaryEmail', 'SecondEmail', '_vCard')", -1,
        &rawStatement, nullptr);
    std::unique_ptr<sqlite3_stmt, TSqliteClose> statement(rawStatement);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW)
            break;
        const int size = sqlite3_column_bytes(statement.get(), 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        if (text && size <= AddressBook::kMaxValueLength)
            values->append(QString::fromUtf8(text, size));
        // Checked after the append, so the list never holds more than kMaxValues entries.
        if (values->size() >= AddressBook::kMaxValues)
            return TSqliteRead::Done;
    }
    if (rc == SQLITE_DONE)
        return TSqliteRead::Done;
    // Only the low byte is compared, so extended busy and locked codes also lead to the copy
    // instead of a failure.
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        return TSqliteRead::Locked;
    *error = QString::fromUtf8(sqlite3_errmsg(db.get()));
    return TSqliteRead::Failed;
}

// --- Mork ---

// A small reader of Mork, the text database of older Thunderbird address books: dictionaries of atoms
// and column names, tables and rows of cells; "\" escapes the next character and ends a continued line,
// "$XX" is one byte in hexadecimal. A row written with "-" cuts the row's earlier cells (and removes it
// when it has no new ones).
class TMorkReader
{
public:
    explicit TMorkReader(const QByteArray& text) : S(text) {}

    // Scans the text once, dispatching on the first character of each construct; any other
    // character is stepped over. Only after the whole text is read are rows resolved, because
    // dictionaries and cuts may follow the rows they affect. Output keeps the order of first
    // appearance and holds only non-empty PrimaryEmail and SecondEmail values.
    bool Run(QStringList* values, QString* error)
    {
        while (P < S.size() && Error.isEmpty()) {
            const char c = S[P];
            if (c == '/' && At(P + 1) == '/')
                SkipLine();
            else if (c == '<')
                Dictionary();
            else if (c == '{')
                Table();
            else if (c == '[')
                Row();
            else if (c == '@')
                GroupMark();
            else
                ++P;
        }
        if (!Error.isEmpty()) {
            *error = Error;
            return false;
        }
        // RowOrder still holds keys of rows that were cut later; the lookup skips them.
        for (const QByteArray& key : std::as_const(RowOrder)) {
            const auto row = Rows.constFind(key);
            if (row == Rows.constEnd())
                continue;
            for (const TCell& cell : *row) {
                // A reference is looked up by its upper-cased id, as Dictionary stores it. An id
                // with no entry gives an empty name and the cell is ignored.
                const QByteArray column = cell.ColumnIsRef ? Columns.value(cell.Column) : cell.Column;
                if (column.compare("PrimaryEmail", Qt::CaseInsensitive) != 0 &&
                    column.compare("SecondEmail", Qt::CaseInsensitive) != 0)
                    continue;
                const QByteArray value = cell.ValueIsRef ? Atoms.value(cell.Value) : cell.Value;
                if (!value.isEmpty())
                    values->append(QString::fromUtf8(value));
            }
        }
        return true;
    }

private:
    struct TCell
    {
        QByteArray Column;
        bool ColumnIsRef = false;
        QByteArray Value;
        bool ValueIsRef = false;
    };

    // Returns '\0' past the end, so every look-ahead stays inside the buffer.
    char At(qsizetype i) const { return i < S.size() ? S[i] : '\0'; }

    void SkipLine()
    {
        while (P < S.size() && S[P] != '\n' && S[P] != '\r')
            ++P;
    }

    // A backslash counts as blank because outside literals it only ends a continued line.
    void SkipBlank()
    {
        while (P < S.size()) {
            const char c = S[P];
            if (c == '/' && At(P + 1) == '/')
                SkipLine();
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\')
                ++P;
            else
                return;
        }
    }

    // Each dictionary entry and each row cell counts toward kMaxValues. Past the limit Error is
    // set, which ends every parsing loop.
    bool Count()
    {
        if (++Items > AddressBook::kMaxValues) {
            Error = Tr("Das Adressbuch hat zu viele Einträge.");
            return false;
        }
        return true;
    }

    // An id or name up to one of the stop characters.
    QByteArray Token(const char* stops)
    {
        const qsizetype start = P;
        while (P < S.size() && !std::strchr(stops, S[P]) && S[P] != ' ' && S[P] != '\t' && S[P] != '\r' &&
               S[P] != '\n')
            ++P;
        // Ids are upper-cased so "^a1" and "^A1" reach the same entry.
        return S.mid(start, P - start).toUpper();
    }

    // A literal value up to ")": escapes, hexadecimal bytes and continued lines resolved.
    QByteArray Literal()
    {
        // Example: the literal "a\)b$41" gives "a)bA": the backslash keeps ")" from ending the
        // value and "$41" becomes the byte 0x41. Unescaped line breaks are dropped.
        QByteArray value;
        while (P < S.size() && S[P] != ')') {
            const char c = S[P++];
            if (c == '\\') {
                if (At(P) == '\r' || At(P) == '\n') {
                    if (At(P) == '\r' && At(P + 1) == '\n')
                        ++P;
                    ++P;
                    continue;
                }
                if (P < S.size())
                    value += S[P++];
            } else if (c == '$' && std::isxdigit(static_cast<unsigned char>(At(P))) &&
                       std::isxdigit(static_cast<unsigned char>(At(P + 1)))) {
                value += static_cast<char>(S.mid(P, 2).toUInt(nullptr, 16));
                P += 2;
            } else if (c != '\r' && c != '\n') {
                value += c;
            }
            // Checked after each character; the error stops the parse, so the empty result is
            // never used as a value.
            if (value.size() > AddressBook::kMaxValueLength) {
                Error = Tr("Ein Eintrag des Adressbuchs ist zu lang.");
                return {};
            }
        }
        // At the end of the text there is no ")" to step over.
        if (P < S.size())
            ++P; // ")"
        return value;
    }

    // "(" already read: "id=value" or "^col^atom" / "^col=value" / "name=value".
    TCell Cell()
    {
        TCell cell;
        if (At(P) == '^') {
            ++P;
            cell.ColumnIsRef = true;
            cell.Column = Token("^=)");
        } else {
            const qsizetype start = P;
            while (P < S.size() && S[P] != '=' && S[P] != '^' && S[P] != ')')
                ++P;
            cell.Column = S.mid(start, P - start).trimmed();
        }
        if (At(P) == '^') {
            ++P;
            cell.ValueIsRef = true;
            cell.Value = Token(")");
            while (P < S.size() && S[P] != ')')
                ++P;
            if (P < S.size())
                ++P;
        } else if (At(P) == '=') {
            ++P;
            cell.Value = Literal();
        } else if (At(P) == ')') {
            ++P;
        }
        return cell;
    }

    // Fills Atoms, or Columns when the dictionary's own cells say "(a=c)". Keys are upper-cased,
    // and a repeated id replaces the earlier value.
    void Dictionary()
    {
        ++P; // "<"
        bool columns = false;
        while (P < S.size() && Error.isEmpty()) {
            SkipBlank();
            const char c = At(P);
            if (c == '>') {
                ++P;
                return;
            }
            if (c == '<') {
                // The dictionary's own cells: "(a=c)" makes it the dictionary of column names.
                ++P;
                while (P < S.size() && S[P] != '>') {
                    if (S[P++] == '(') {
                        const TCell meta = Cell();
                        if (meta.Column.compare("a", Qt::CaseInsensitive) == 0)
                            columns = meta.Value.compare("c", Qt::CaseInsensitive) == 0;
                    }
                }
                // Steps over the ">" that closes the dictionary's own cells.
                ++P;
            } else if (c == '(') {
                ++P;
                if (!Count())
                    return;
                TCell cell = Cell();
                (columns ? Columns : Atoms).insert(cell.Column.toUpper(), cell.Value);
            } else {
                ++P;
            }
        }
    }

    // Cells are parsed rather than skipped so that a "}" or "]" inside a literal does not end the
    // skip early. These cells are not counted and not kept.
    void SkipMeta()
    {
        ++P; // "{" or "["
        while (P < S.size() && S[P] != '}' && S[P] != ']') {
            if (S[P++] == '(')
                Cell();
        }
        ++P;
    }

    // The table's id is read and dropped; rows belong to the reader as a whole, not to a table.
    // Nested dictionaries and metadata are handled in place, and cut references remove rows.
    void Table()
    {
        ++P; // "{"
        Token("{[}(");
        while (P < S.size() && Error.isEmpty()) {
            SkipBlank();
            const char c = At(P);
            if (c == '}') {
                ++P;
                return;
            }
            if (c == '{') {
                SkipMeta();
            } else if (c == '[') {
                Row();
            } else if (c == '-' && At(P + 1) != '[') {
                // A row reference cut from the table: the row is gone.
                ++P;
                Erase(RowKey(Token("[]{}(")));
            } else if (c == '-') {
                ++P;
            } else if (c == '<') {
                Dictionary();
            } else {
                const qsizetype before = P;
                Token("[]{}(<"); // a bare row reference
                // Token stops without moving at a stop character such as "(" or "]"; stepping over
                // it keeps the loop from repeating forever.
                if (P == before)
                    ++P;
            }
        }
    }

    // An id without scope gets ":" appended, so "1F" and "1F:" name the same row while "1F:80"
    // stays a different key.
    QByteArray RowKey(const QByteArray& token) const { return token.contains(':') ? token : token + ':'; }

    void Erase(const QByteArray& key) { Rows.remove(key); }

    // A repeated row adds its cells to those already read, so a row written twice keeps both sets.
    // With "[-" the earlier cells are removed first; a cut row with no new cells stays out of the
    // output.
    void Row()
    {
        ++P; // "["
        const bool cut = At(P) == '-';
        if (cut)
            ++P;
        const QByteArray key = RowKey(Token("(]{"));
        QList<TCell> cells;
        while (P < S.size() && Error.isEmpty()) {
            SkipBlank();
            const char c = At(P);
            if (c == ']') {
                ++P;
                break;
            }
            if (c == '(') {
                ++P;
                // The row read so far is dropped, and Error ends all parsing.
                if (!Count())
                    return;
                cells.append(Cell());
            } else if (c == '{') {
                SkipMeta();
            } else {
                ++P;
            }
        }
        if (cut) {
            Rows.remove(key);
            if (cells.isEmpty())
                return;
        }
        // A row keeps the place of its first appearance.
        if (!Known.contains(key)) {
            Known.insert(key);
            RowOrder.append(key);
        }
        Rows[key].append(cells);
    }

    void GroupMark()
    {
        // "@$${id{@" opens a group, "@$$}id}@" ends it; what lies between is read as usual.
        if (S.mid(P, 3) != "@$$") {
            ++P;
            return;
        }
        // Without a closing "@" the rest of the text is skipped.
        const qsizetype end = S.indexOf('@', P + 3);
        P = end < 0 ? S.size() : end + 1;
    }

    // Only a reference is kept: the byte array given to the constructor must live as long as the
    // reader, as it does in ReadMorkValues.
    const QByteArray& S;
    qsizetype P = 0;
    int Items = 0;
    QString Error;
    QHash<QByteArray, QByteArray> Atoms;
    QHash<QByteArray, QByteArray> Columns;
    QHash<QByteArray, QList<TCell>> Rows;
    QList<QByteArray> RowOrder;
    QSet<QByteArray> Known;
};

} // namespace

namespace AddressBook {

// "abook.sqlite" is checked first, so it wins when both files exist; an empty profile folder
// yields an empty path at once.
QString ThunderbirdAddressBook(const QString& profileFolder)
{
    if (profileFolder.isEmpty())
        return {};
    for (const char* name : {"abook.sqlite", "abook.mab"}) {
        const QString path = profileFolder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// First reads the file in place, read-only. Only when SQLite reports it busy or locked is a copy
// read instead; any other failure ends the read at once.
bool ReadSqliteValues(const QString& fileName, QStringList* values, QString* error)
{
    QString failure;
    switch (QueryValues(fileName, true, values, &failure)) {
    case TSqliteRead::Done:
        return true;
    case TSqliteRead::Failed:
        *error = Tr("Das Adressbuch %1 kann nicht gelesen werden: %2").arg(fileName, failure);
        return false;
    case TSqliteRead::Locked:
        break;
    }
    // Thunderbird holds its lock: a copy of the file (and its write-ahead log) in a private folder.
    values->clear();
    // The size is checked before copying, so no copy is made of a file that is too large.
    if (QFileInfo(fileName).size() > kMaxFileSize) {
        *error = Tr("Das Adressbuch %1 ist zu groß.").arg(fileName);
        return false;
    }
    // The temporary folder, and the copy inside it, are removed when the function returns.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("abook.sqlite"));
    if (!folder.isValid() || !QFile::copy(fileName, copy)) {
        *error = Tr("Das Adressbuch %1 kann nicht kopiert werden.").arg(fileName);
        return false;
    }
    // The result is not checked: without a write-ahead log there is nothing to copy, and the
    // database is read without it.
    QFile::copy(fileName + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    // The copy is opened without "mode=ro"; any files SQLite writes beside it stay in the
    // temporary folder. A second lock now counts as a failure.
    if (QueryValues(copy, false, values, &failure) != TSqliteRead::Done) {
        *error = Tr("Das Adressbuch %1 kann nicht gelesen werden: %2").arg(fileName, failure);
        return false;
    }
    return true;
}

bool ReadMorkValues(const QByteArray& content, QStringList* values, QString* error)
{
    TMorkReader reader(content);
    return reader.Run(values, error);
}

QStringList AddressesIn(const QList<QByteArray>& texts)
{
    QMap<QString, QString> unique; // folded -> first spelling, sorted by the folded form
    for (const QByteArray& text : texts) {
        QList<PatternScan::TMatch> matches;
        PatternScan::FindAll(text, kAddressPattern, true, &matches);
        for (const PatternScan::TMatch& match : matches) {
            const QString address = QString::fromLatin1(match.Whole);
            const QString key = address.toLower();
            if (!unique.contains(key))
                unique.insert(key, address);
        }
    }
    return unique.values();
}

// Tells the three kinds apart by their first bytes; an SQLite file is read through SQLite by name,
// and any other file is read up to kMaxFileSize bytes. addresses is only written on success.
bool ReadAddresses(const QString& fileName, QStringList* addresses, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = Tr("Das Adressbuch %1 kann nicht gelesen werden.").arg(fileName);
        return false;
    }
    if (file.size() > kMaxFileSize) {
        *error = Tr("Das Adressbuch %1 ist zu groß.").arg(fileName);
        return false;
    }
    // peek reads the header without moving the file position, so the later read still starts at
    // the first byte.
    const QByteArray head = file.peek(kSqliteMagic.size());
    QList<QByteArray> texts;
    if (head.startsWith(kSqliteMagic)) {
        // Closed before SQLite opens the same file by name.
        file.close();
        QStringList values;
        if (!ReadSqliteValues(fileName, &values, error))
            return false;
        // Values go back to UTF-8 so all three kinds reach the same pattern scan.
        for (const QString& value : values)
            texts.append(value.toUtf8());
    } else {
        const QByteArray content = file.read(kMaxFileSize);
        if (content.startsWith(kMorkMagic)) {
            QStringList values;
            if (!ReadMorkValues(content, &values, error))
                return false;
            for (const QString& value : values)
                texts.append(value.toUtf8());
        } else {
            texts.append(content);
        }
    }
    *addresses = AddressesIn(texts);
    return true;
}

} // namespace AddressBook
