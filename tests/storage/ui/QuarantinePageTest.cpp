// SPDX-License-Identifier: GPL-3.0-or-later
// The page "Quarantäne" on the real window and the local copies of its data folder: reading when shown,
// the date order, the sizes, unreadable copies, deleting with Del and the menu, "Alle löschen" with its
// question, preview, "Retten..." through the window's file chooser, and the options it shows.
#include "storage/ui/QuarantinePage.h"

#include "PrintTo.h"
#include "TempDir.h"
#include "retrieval/CheckSupport.h"
#include "storage/IniFile.h"
#include "storage/LocalMailStore.h"
#include "ui/WindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

namespace {

// Builds a CRLF message with fixed From and To headers and the subject reused inside the
// Message-ID. With size > 0 the body is padded with 'z' so the whole message is exactly size
// octets: a header of n octets gets size - n padding bytes. Size must therefore be at least the
// header length.
QByteArray Message(const QByteArray& subject, const QByteArray& date, int size = 0)
{
    QByteArray message = "From: Anna <anna@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: " + subject +
                         "\r\nDate: " + date + "\r\nMessage-ID: <" + subject + "@x>\r\n\r\n";
    if (size > 0)
        message += QByteArray(size - message.size(), 'z');
    return message;
}

// Holds the window fixture f, built with WaitForRows off. Every helper below looks the page, grid
// and menu up through f on each call instead of keeping pointers.
struct TQuarantine
{
    TQuarantine() : f(Options()) {}

    static TWindowOptions Options()
    {
        TWindowOptions options;
        options.WaitForRows = false;
        return options;
    }

    // Write appends file names to this string directly, with no separator between them.
    QString Folder() const { return f.Core().Dirs.LocalCopyDir; }
    // Creates the folder if needed and writes the bytes as they are. It returns the full path, the
    // form ColPath shows. A failed open is reported as a test failure, but the path is still
    // returned.
    QString Write(const QString& name, const QByteArray& content) const
    {
        QDir().mkpath(Folder());
        QFile file(Folder() + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return Folder() + name;
    }
    // The store the page works on; tests use it to save copies and dictionary entries through the
    // program's own code.
    TLocalMailStore& Store() const { return CheckSupport::LocalStoreOf(f.Core()); }
    TQuarantinePage* Page() const
    {
        return qobject_cast<TQuarantinePage*>(f.Window().Page(TPageId::SettingsQuarantine));
    }
    QTableWidget* Grid() const { return Page()->Grid(); }
    // A cell without an item reads as an empty string, which is what rows of unreadable copies
    // compare against.
    QString Cell(int row, int column) const
    {
        const QTableWidgetItem* item = Grid()->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList Column(int column) const
    {
        QStringList out;
        for (int row = 0; row < Grid()->rowCount(); ++row)
            out.append(Cell(row, column));
        return out;
    }
    QAction* Item(const QString& name) const { return Page()->Menu()->findChild<QAction*>(name); }
    // Clears the selection, then adds each listed row whole, so the last row listed also becomes
    // the current cell.
    void SelectRows(std::initializer_list<int> rows) const
    {
        Grid()->clearSelection();
        for (const int row : rows) {
            Grid()->setCurrentCell(row, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Loads the ".dic" data file from disk on every call, so it reflects what the page has just
    // written or removed.
    QStringList DictionarySections() const
    {
        TIniFile dictionary(f.Core().Dirs.ProgramNamedDataFile(QStringLiteral(".dic")));
        dictionary.Load();
        return dictionary.ReadSections();
    }

    TWindowFixture f;
};

TEST(QuarantinePage, ShowingTheEmptyPageReadsTheCopiesNewestFirstByDate)
{
    TQuarantine q;
    // As text "13.11.2026" would come before "07.12.2026" and "01.01.2027".
    q.Write(QStringLiteral("261113100000000.eml"),
            Message("november", "Fri, 13 Nov 2026 10:00:00 +0100", 1023));
    q.Write(QStringLiteral("261207100000000.eml"),
            Message("dezember", "Mon, 07 Dec 2026 10:00:00 +0100", 1024));
    q.Write(QStringLiteral("270101100000000.eml"), Message("januar", "Fri, 01 Jan 2027 10:00:00 +0100"));
    // The empty file cannot be read as a message, yet it still gets a row. That row sorts last
    // with empty cells except ColPath, and a load error naming it goes to the mini log.
    const QString broken = q.Write(QStringLiteral("kaputt.eml"), QByteArray());
    ASSERT_NE(q.Page(), nullptr);
    // Nothing is read before the page is first shown.
    EXPECT_EQ(q.Grid()->rowCount(), 0);

    q.f.Window().ShowPage(TPageId::SettingsQuarantine);

    EXPECT_EQ(q.Column(TQuarantinePage::ColSubject),
              (QStringList{QStringLiteral("januar"), QStringLiteral("dezember"), QStringLiteral("november"),
                           QString()}));
    EXPECT_EQ(q.Cell(1, TQuarantinePage::ColFrom), QStringLiteral("Anna anna@example.org"));
    EXPECT_EQ(q.Cell(1, TQuarantinePage::ColTo), QStringLiteral("Bob bob@example.org"));
    EXPECT_TRUE(q.Cell(1, TQuarantinePage::ColReceived).startsWith(QStringLiteral("07.12.2026")));
    // Together with the next line this fixes the size rule: 1023 octets show 1 and 1024 show 2,
    // that is integer kilobytes plus one.
    EXPECT_EQ(q.Cell(1, TQuarantinePage::ColSize), QStringLiteral("2")); // 1024 octets
    EXPECT_EQ(q.Cell(2, TQuarantinePage::ColSize), QStringLiteral("1")); // 1023 octets
    EXPECT_EQ(q.Cell(3, TQuarantinePage::ColPath), broken);
    const QString miniLog = q.f.Find<QTextBrowser>(QStringLiteral("stMiniLog"))->toPlainText();
    EXPECT_TRUE(miniLog.contains(QStringLiteral("Fehler beim Laden der Maildatei ") + broken))
        << miniLog.toStdString();

    // Sorted the other way round, still by the date.
    q.Grid()->sortItems(TQuarantinePage::ColReceived, Qt::AscendingOrder);
    EXPECT_EQ(q.Column(TQuarantinePage::ColSubject),
              (QStringList{QString(), QStringLiteral("november"), QStringLiteral("dezember"),
                           QStringLiteral("januar")}));

    // Shown again with rows, the page keeps them; "Einlesen" reads anew.
    q.Write(QStringLiteral("270102100000000.eml"), Message("neu", "Sat, 02 Jan 2027 10:00:00 +0100"));
    // Leaving the page and coming back keeps the four old rows; the file written above stays
    // unseen until the button reads the folder anew.
    q.f.Window().ShowPage(TPageId::SettingsLogBook);
    q.f.Window().ShowPage(TPageId::SettingsQuarantine);
    EXPECT_EQ(q.Grid()->rowCount(), 4);
    auto* read = q.f.Find<QPushButton>(QStringLiteral("btnReadLocalMails"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->accessibleName(), QStringLiteral("Lokal gesicherte Nachrichten einlesen"));
    read->click();
    // The re-read picks up all five copies, and the newest date comes first.
    EXPECT_EQ(q.Grid()->rowCount(), 5);
    EXPECT_EQ(q.Cell(0, TQuarantinePage::ColSubject), QStringLiteral("neu"));
}

TEST(QuarantinePage, DeletingTheDaysLastCopyTakesItsSectionAlong)
{
    TQuarantine q;
    QString first, second, error;
    // SaveCopy hands back the copy's name relative to Folder(), as the existence check below
    // shows.
    ASSERT_TRUE(q.Store().SaveCopy(Message("eins", "Mon, 07 Dec 2026 10:00:00 +0100"), &first, &error));
    ASSERT_TRUE(q.Store().SaveCopy(Message("zwei", "Tue, 08 Dec 2026 10:00:00 +0100"), &second, &error));
    q.Store().AddToLocalMailDictionary(first, QStringLiteral("07.12.2026<eins@x>"));
    q.Store().AddToLocalMailDictionary(second, QStringLiteral("08.12.2026<zwei@x>"));
    // Both entries land in one section, which must survive until the last copy belonging to it is
    // deleted.
    ASSERT_EQ(q.DictionarySections().size(), 1);
    q.f.Window().ShowPage(TPageId::SettingsQuarantine);
    ASSERT_EQ(q.Grid()->rowCount(), 2);

    // Del on the newer copy: the day keeps its section for the other one.
    q.SelectRows({0});
    // Del on the grid deletes the selected rows together with their files.
    QTest::keyClick(q.Grid(), Qt::Key_Delete);
    EXPECT_EQ(q.Column(TQuarantinePage::ColSubject), QStringList{QStringLiteral("eins")});
    EXPECT_FALSE(QFile::exists(q.Folder() + second));
    EXPECT_EQ(q.DictionarySections().size(), 1);

    q.SelectRows({0});
    // The menu item has the same effect as Del. Removing the remaining copy also removes the
    // section.
    q.Item(QStringLiteral("miDeleteSelectedMails"))->trigger();
    EXPECT_EQ(q.Grid()->rowCount(), 0);
    EXPECT_TRUE(QDir(q.Folder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(q.DictionarySections().isEmpty());
}

TEST(QuarantinePage, DeleteAllAnsweredNoChangesNothing)
{
    TQuarantine q;
    q.Write(QStringLiteral("261207100000000.eml"), Message("a", "Mon, 07 Dec 2026 10:00:00 +0100"));
    q.Write(QStringLiteral("261208100000000.eml"), Message("b", "Tue, 08 Dec 2026 10:00:00 +0100"));
    // A dictionary entry exists so that the Yes branch can be seen removing the dictionary file
    // itself.
    q.Store().AddToLocalMailDictionary(QStringLiteral("261207100000000.eml"), QStringLiteral("k"));
    q.f.Window().ShowPage(TPageId::SettingsQuarantine);
    QAction* deleteAll = q.Item(QStringLiteral("miDeleteAllMails"));
    ASSERT_NE(deleteAll, nullptr);
    // The leading spaces are part of the item's text.
    EXPECT_EQ(deleteAll->text(), QStringLiteral("   Alle löschen"));

    // The fixture answers the next question with No; every dialog shown is recorded in f.dialogs.
    q.f.answers = {{TDialogResult::No, false}};
    deleteAll->trigger();
    ASSERT_EQ(q.f.dialogs.size(), 1u);
    EXPECT_EQ(q.f.dialogs[0].Message,
              QStringLiteral("Sind Sie sicher, dass Sie alle lokal \r\ngesicherten Emails löschen möchten?"));
    EXPECT_EQ(q.f.dialogs[0].Icon, TDialogIcon::Warning);
    EXPECT_EQ(q.f.dialogs[0].DefaultResult, TDialogResult::No);
    EXPECT_EQ(q.Grid()->rowCount(), 2);
    EXPECT_EQ(QDir(q.Folder()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(q.DictionarySections().size(), 1);

    // Yes removes every copy, and removes the whole ".dic" file rather than just emptying its
    // sections.
    q.f.answers = {{TDialogResult::Yes, false}};
    deleteAll->trigger();
    EXPECT_EQ(q.Grid()->rowCount(), 0);
    EXPECT_TRUE(QDir(q.Folder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(q.f.Core().Dirs.ProgramNamedDataFile(QStringLiteral(".dic"))));
}

TEST(QuarantinePage, PreviewAndRescueTakeTheCurrentCopy)
{
    TQuarantine q;
    // The copy is written with LF line ends; the rescued file is expected with CRLF.
    const QString path = q.Write(QStringLiteral("261207100000000.eml"),
                                 "Subject: Grüße\nDate: Mon, 07 Dec 2026 10:00:00 +0100\n\nZeile\n");
    q.f.Window().ShowPage(TPageId::SettingsQuarantine);
    QStringList previewed;
    // Replaces the page's preview hook so it records the path instead of opening anything.
    q.Page()->previewCopy = [&previewed](const QString& copy) { previewed.append(copy); };
    TTempDir target;
    QStringList asked;
    // Replaces the window's file chooser: it records the title and filter and always returns the
    // same target file.
    q.f.Window().chooseFile = [&](const QString& title, const QString&, const QString& filter) {
        asked << title << filter;
        return target.File(QStringLiteral("gerettet.eml"));
    };

    q.SelectRows({0});
    // Return on the grid previews the current row just as miExternMail does; both pass the full
    // path.
    QTest::keyClick(q.Grid(), Qt::Key_Return);
    q.Item(QStringLiteral("miExternMail"))->trigger();
    EXPECT_EQ(previewed, (QStringList{path, path}));

    q.Item(QStringLiteral("miRescueMail"))->trigger();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Name festlegen"),
                                  QStringLiteral("Email (*.eml);;Text (*.txt);;Alle (*)")}));
    EXPECT_EQ(target.Read(QStringLiteral("gerettet.eml")),
              "Subject: Grüße\r\nDate: Mon, 07 Dec 2026 10:00:00 +0100\r\n\r\nZeile\r\n");

    // A copy gone from the disk is neither shown nor rescued.
    QFile::remove(path);
    asked.clear();
    q.Item(QStringLiteral("miExternMail"))->trigger();
    q.Item(QStringLiteral("miRescueMail"))->trigger();
    EXPECT_EQ(previewed.size(), 2);
    EXPECT_TRUE(asked.isEmpty());
}

TEST(QuarantinePage, DaysBoxAndColumnWidthsFollowTheOptions)
{
    TQuarantine q;
    TOptions& options = q.f.Core().Options;
    auto* days = q.f.Find<QSpinBox>(QStringLiteral("seOldMailsDelete"));
    ASSERT_NE(days, nullptr);
    // The spin box and OldMailsDelete are bound both ways, and a column resize is written to
    // DelMailTableWidths at once.
    EXPECT_EQ(days->value(), options.OldMailsDelete);
    EXPECT_EQ(days->accessibleName(), QStringLiteral("Lokal gespeicherte Nachrichten nach Tagen löschen"));
    days->setValue(12);
    EXPECT_EQ(options.OldMailsDelete, 12);

    q.Grid()->setColumnWidth(TQuarantinePage::ColSubject, 333);
    EXPECT_EQ(options.DelMailTableWidths[TQuarantinePage::ColSubject], 333);

    options.OldMailsDelete = 3;
    options.DelMailTableWidths[TQuarantinePage::ColFrom] = 77;
    // Option values changed directly reach the widgets only through RefreshOptionPages.
    q.f.Window().RefreshOptionPages();
    EXPECT_EQ(days->value(), 3);
    EXPECT_EQ(q.Grid()->columnWidth(TQuarantinePage::ColFrom), 77);
}

} // namespace
