// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/FirstStart.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

// Creates a wrapping rich-text label. Its accessible name is the HTML reduced to plain text, so
// screen readers hear no tags.
QLabel* HtmlLabel(QWidget* parent, const QString& name, const QString& html)
{
    auto* label = new QLabel(html, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAccessibleName(QTextDocumentFragment::fromHtml(html).toPlainText());
    return label;
}

// Splits one memo line into pieces no wider than width, at blanks where possible.
QStringList WrapLine(const QString& line, const QFontMetrics& metrics, int width)
{
    QStringList pieces;
    QString rest = line;
    // Each pass cuts one piece off the front. A rest of one character is never split again, so a
    // glyph wider than width still ends the loop and is emitted as its own piece.
    while (rest.size() > 1 && metrics.horizontalAdvance(rest) > width) {
        // The longest prefix that fits, found by halving.
        int fits = 1;
        int tooLong = rest.size();
        // Loop invariant: the first fits characters fit and the first tooLong do not, because the
        // whole rest is known to be too wide. The gap halves until the two are adjacent. Example:
        // with 50 characters, fits 1 and tooLong 50 test middle 25, then 37 or 13, and so on,
        // about six measurements in all.
        while (tooLong - fits > 1) {
            const int middle = (fits + tooLong) / 2;
            (metrics.horizontalAdvance(rest.left(middle)) <= width ? fits : tooLong) = middle;
        }
        // lastIndexOf searches backwards from index fits itself, so a blank just after the fitting
        // prefix still gives a cut of exactly fits characters. A blank at index 0 would give an
        // empty piece, so the cut then falls at fits.
        const int blank = rest.lastIndexOf(QLatin1Char(' '), fits);
        const int cut = blank > 0 ? blank : fits;
        pieces.append(rest.left(cut));
        // trimmed drops the blank where the cut stopped, so the next piece does not begin with it.
        rest = rest.mid(cut).trimmed();
    }
    // The last part is always appended, so an empty line gives one empty piece and still takes a
    // line in print.
    pieces.append(rest);
    return pieces;
}

} // namespace

// The constructor puts this text into the memo. Printing uses the memo's current text, not this
// function.
QString TfmFirstStart::FirstStepsText()
{
    return QStringLiteral(
        "Erste Schritte mit Halvenstor Pravon\n"
        "\n"
        "1. Wechseln Sie auf die Seite \"E-Mail Konten\" (sie ist nach diesem Fenster geöffnet).\n"
        "2. Klicken Sie auf \"Konto hinzufügen\". Ein neues Konto \"Unbenannt\" erscheint.\n"
        "3. Tragen Sie eine Bezeichnung für das Postfach ein, zum Beispiel \"Privat\".\n"
        "4. Tragen Sie den Posteingangsserver (POP3) ein, zum Beispiel \"pop.example.org\". Die Angabe "
        "finden "
        "Sie in den Unterlagen Ihres E-Mail Anbieters oder in den Kontoeinstellungen Ihres E-Mail "
        "Programms.\n"
        "5. Wählen Sie die Verschlüsselung: \"SSL/TLS\" (Port 995) oder \"STARTTLS\" (Port 110). Lassen Sie "
        "den "
        "Port auf \"Auto\", wenn Ihr Anbieter nichts anderes angibt.\n"
        "6. Tragen Sie Benutzername und Passwort des Postfachs ein.\n"
        "7. Klicken Sie neben dem Server auf \"Testen\". Pravon meldet, ob die Verbindung hergestellt werden "
        "konnte.\n"
        "8. Legen Sie fest, alle wie viele Minuten das Postfach geprüft werden soll (\"Nie\" schaltet die "
        "regelmäßige Prüfung aus), und lassen Sie \"Aktiv\" angehakt.\n"
        "9. Klicken Sie auf \"Speichern\". Wiederholen Sie die Schritte 2 bis 9 für jedes weitere Postfach.\n"
        "10. Wechseln Sie auf die Seite \"E-Mails\" und klicken Sie auf \"Prüfe Konto\".\n"
        "\n"
        "Nutzen Sie Thunderbird, so können Sie die Konten auf der Seite \"E-Mail Konten\" mit dem Knopf "
        "\"Thunderbird\" unter \"Import von E-Mail Konten\" übernehmen; das Passwort tragen Sie danach "
        "dort ein.\n"
        "\n"
        "Pravon löscht nichts von selbst: eine Prüfung liest nur die Kopfzeilen und die ersten Zeilen der "
        "Nachrichten. Erst wenn Sie Nachrichten markieren und löschen (oder das automatische Löschen von "
        "Spam "
        "einschalten), werden sie vom Server entfernt.");
}

TfmFirstStart::TfmFirstStart(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmFirstStart"));
    setWindowTitle(QStringLiteral("Erster Start"));
    setAccessibleName(QStringLiteral("Erster Start"));
    resize(560, 560);
    auto* layout = new QVBoxLayout(this);
    auto* heading =
        HtmlLabel(this, QStringLiteral("lblHeading"),
                  QStringLiteral("<b style=\"font-size:14pt\">Sie starten Halvenstor Pravon zum ersten "
                                 "Mal</b>"));
    auto* none =
        HtmlLabel(this, QStringLiteral("htmlNoAccounts"),
                  QStringLiteral("<p align=\"center\" style=\"font-size:12pt\"><b>Es wurden noch keine "
                                 "Konten angelegt</b></p>"));
    // Only Thunderbird runs here: the other programs the import knows exist only on another system.
    auto* info = HtmlLabel(
        this, QStringLiteral("htmlFirstSteps"),
        QStringLiteral(
            "<b>Um mit Halvenstor arbeiten zu können, müssen Sie die Daten für Ihre E-Mail Postfächer "
            "eingeben.</b><br><br>Falls Sie <u>Thunderbird</u> nutzen, können Sie die meisten "
            "Informationen über Ihre E-Mail Postfächer importieren. Sie müssen auf jeden Fall das zum "
            "jeweiligen Postfach gehörende Passwort eintragen.<br><br>In der Online Hilfe (<i>Aufruf "
            "über F1 Taste</i>) finden Sie im Kapitel <b>Erste Schritte</b> eine genaue Anleitung für "
            "die Einrichtung von Pravon."));
    // A read-only memo at 10 points. PrintMemoText keeps its font family but prints at 12 points.
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("memFirstSteps"));
    FMemo->setAccessibleName(QStringLiteral("Erste Schritte"));
    FMemo->setReadOnly(true);
    QFont memoFont = FMemo->font();
    memoFont.setPointSize(10);
    FMemo->setFont(memoFont);
    FMemo->setPlainText(FirstStepsText());
    auto* buttons = new QDialogButtonBox(this);
    // The trailing blanks exist only in the visible caption; the accessible name has none.
    QPushButton* print = buttons->addButton(QStringLiteral("Drucken   "), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setAccessibleName(QStringLiteral("Drucken"));
    // Not auto-default, so Enter in the dialog goes to the default OK button rather than to
    // printing.
    print->setAutoDefault(false);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(print, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // Only the accept role closes the dialog. The print button has the action role and leaves the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(heading);
    layout->addWidget(none);
    layout->addWidget(info);
    // Stretch factor 1: the memo takes any extra height when the dialog is resized.
    layout->addWidget(FMemo, 1);
    layout->addWidget(buttons);
}

void TfmFirstStart::btnPrintClick()
{
    // High resolution means the printer's own dpi, so the margins computed in PrintMemoText are in
    // those device pixels.
    QPrinter printer(QPrinter::HighResolution);
    // With a default printer the text prints there at once, with no dialog. Without one, a dialog
    // preset to PDF output appears, and cancelling it prints nothing.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // No printer set up: the dialog offers printing into a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintMemoText(printer, FMemo->toPlainText(), FMemo->font());
}

int PrintMemoText(QPrinter& printer, const QString& text, const QFont& font)
{
    // Full page: coordinates start at the paper's corner, so the margins below are measured from
    // the paper edge.
    printer.setFullPage(true);
    QPainter painter;
    // If the painter cannot open the printer, nothing is drawn and 0 pages are reported.
    if (!painter.begin(&printer))
        return 0;
    QFont printFont(font);
    printFont.setPointSize(12);
    painter.setFont(printFont);
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    // Example at 1200 dpi: left and top are 900 pixels, the text width leaves another 900 on the
    // right, and the bottom limit lies 1200 pixels above the paper's lower edge.
    const int left = dpiX * 3 / 4;
    const int top = dpiY * 3 / 4;
    const int bottom = paper.height() - dpiY; // one inch
    const int width = paper.width() - 2 * left;
    const int lineHeight = metrics.height();
    int pages = 1;
    int y = top;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (const QString& piece : WrapLine(line, metrics, width)) {
            // A piece that would cross the bottom limit starts a new page at the top margin. The
            // first page is counted from the start, so text that fits on one page returns 1.
            if (y + lineHeight > bottom) {
                printer.newPage();
                ++pages;
                y = top;
            }
            // drawText takes the baseline as y, so the ascent is added to the line's top edge.
            painter.drawText(left, y + metrics.ascent(), piece);
            y += lineHeight;
        }
    }
    painter.end();
    return pages;
}
