// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/ui/MessageViewer.h"

#include "core/PravonCore.h"
#include "core/SizeText.h"
#include "core/TextCodec.h"
#include "core/UiPort.h"
#include "core/ui/Controls.h"
#include "core/ui/SafeTextBrowser.h"
#include "mailview/Compose.h"
#include "mailview/ViewerLink.h"
#include "platform/ProgramLauncher.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Halvenstor Pravon");

// Read-only memo whose text can still be selected by mouse or keyboard; btnReadClick reads the
// selection of the source memo. A null parent is fine when the memo goes straight into Page, whose
// layout makes it a child of the page.
QPlainTextEdit* Memo(QWidget* parent, const QString& name, const QString& accessible, bool wrap)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setAccessibleName(accessible);
    memo->setReadOnly(true);
    memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return memo;
}

// Wraps content in a margin-free page for a tab; adding it to the layout reparents it to the page.
QWidget* Page(QWidget* parent, const QString& name, QWidget* content)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return page;
}

// A selection as plain text: Qt marks paragraph ends with U+2029.
QString SelectedText(const QTextCursor& cursor)
{
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The text goes in HTML-escaped, so callers pass plain text and characters such as < appear as
// written; only OK is offered.
void PlainMessage(TUiPort& port, const QString& text, TDialogIcon icon)
{
    TDialogRequest request;
    request.Title = kTitle;
    request.Message = text.toHtmlEscaped();
    request.Buttons = DialogButton::OK;
    request.Icon = icon;
    port.ShowDialog(request);
}

} // namespace

// The two replaceable functions get their real behaviour before BuildControls, so tests can swap
// them after construction. The window is sized before it is centred, since centring uses rect();
// without a primary screen it keeps the position the system gives it.
TfrmExMsgView::TfrmExMsgView(TPravonCore& core, QWidget* parent) : QDialog(parent), FCore(core)
{
    setObjectName(QStringLiteral("frmExMsgView"));
    setWindowTitle(QStringLiteral("Vorschau"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    // Empty when the dialog is cancelled or yields no file; a name typed without a suffix gets
    // ".eml".
    chooseSaveFile = [this](const QString& title, const QString& folder, const QString& filter) {
        QFileDialog dialog(this, title, folder, filter);
        dialog.setObjectName(QStringLiteral("Sdlg"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("eml"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    startProgram = [](const QString& program, const QStringList& arguments) {
        return StartProgram(program, arguments);
    };
    BuildControls();
    resize(780, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmExMsgView::~TfrmExMsgView() = default;

// One caption/edit pair per grid row, label in column 0 and edit in column 1. The accessible name
// is the caption without its colon, "Betreff:" giving "Betreff". The edit's context menu is
// replaced by one entry that copies the whole text, not just a selection.
QLineEdit* TfrmExMsgView::HeaderEdit(const QString& name, const QString& caption, int row, QGridLayout* grid)
{
    auto* label = new QLabel(caption, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
    label->setBuddy(edit);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& position) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("pmEdits"));
        QAction* copy = menu.addAction(QStringLiteral("In die Zwischenablage"));
        copy->setObjectName(QStringLiteral("IndieZwischenablage1"));
        if (menu.exec(edit->mapToGlobal(position)) == copy)
            IndieZwischenablage1Click(edit);
    });
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Stacks the header fields beside the button column, then the header memo, the tabs Quelltext,
// HTML Vorschau and RAW, and the attachment list. Vorlesen and Stop start hidden: LoadMessage
// shows Vorlesen when reading is offered, btnReadClick shows Stop while it speaks.
void TfrmExMsgView::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* grid = new QGridLayout;
    FFrom = HeaderEdit(QStringLiteral("edtFrom"), QStringLiteral("Von:"), 0, grid);
    FTo = HeaderEdit(QStringLiteral("edtTo"), QStringLiteral("An:"), 1, grid);
    FSubject = HeaderEdit(QStringLiteral("edtSubject"), QStringLiteral("Betreff:"), 2, grid);
    FSent = HeaderEdit(QStringLiteral("edtSent"), QStringLiteral("Datum:"), 3, grid);
    top->addLayout(grid, 1);

    auto* buttons = new QVBoxLayout;
    FRead = MakeButton(this, QStringLiteral("btnRead"), QStringLiteral("Vorlesen"),
                       QStringLiteral("Nachricht vorlesen"));
    FStopp = MakeButton(this, QStringLiteral("btnStopp"), QStringLiteral("Stop"),
                        QStringLiteral("Vorlesen stoppen"));
    FSave = MakeButton(this, QStringLiteral("btnSave"), QStringLiteral("Speichern"),
                       QStringLiteral("Speichere Nachricht"));
    FReply = MakeButton(this, QStringLiteral("btnReply"), QStringLiteral("Antworten"),
                        QStringLiteral("Antworten mit Standardemailprogramm"));
    FRead->setVisible(false);
    FStopp->setVisible(false);
    for (QPushButton* button : {FRead, FStopp, FSave, FReply}) {
        // No button is auto-default, so Enter in the dialog does not press one.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    top->addLayout(buttons);
    layout->addLayout(top);
    connect(FRead, &QPushButton::clicked, this, [this] { btnReadClick(); });
    connect(FStopp, &QPushButton::clicked, this, [this] { btnStoppClick(); });
    connect(FSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(FReply, &QPushButton::clicked, this, [this] { btnReplyClick(); });
    // The platform's Save key and Ctrl+R run the same handlers as Speichern and Antworten.
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { btnSaveClick(); });
    auto* reply = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(reply, &QShortcut::activated, this, [this] { btnReplyClick(); });

    FHead = Memo(this, QStringLiteral("memHead"), QStringLiteral("Kopfzeilen"), false);
    FHead->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FHead->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FHead->setFixedHeight(90);
    layout->addWidget(FHead);

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcSource"));
    FPages->setAccessibleName(QStringLiteral("Ansicht"));
    FSource = Memo(nullptr, QStringLiteral("mmoSource"), QStringLiteral("Quelltext"), false);
    FPages->addTab(Page(FPages, QStringLiteral("tsQuelltext"), FSource), QStringLiteral("Quelltext"));

    FHtmlPage = new QWidget(FPages);
    FHtmlPage->setObjectName(QStringLiteral("tsHTML"));
    auto* htmlLayout = new QVBoxLayout(FHtmlPage);
    htmlLayout->setContentsMargins(0, 0, 0, 0);
    FHtml = new TSafeTextBrowser(FHtmlPage);
    FHtml->setObjectName(QStringLiteral("htmlLite"));
    FHtml->setAccessibleName(QStringLiteral("HTML Vorschau"));
    QTextDocument* document = FHtml->document();
    document->setDefaultFont(QFont(QStringLiteral("Times New Roman")));
    document->setDefaultStyleSheet(
        QStringLiteral("a:hover { color: red; } pre { font-family: \"Courier New\"; }"));
    FHtml->setStyleSheet(QStringLiteral("QTextBrowser { background: white; }"));
    // Hovering a link puts it on the Gehe-zu button below, whose click copies and offers it.
    connect(FHtml, &QTextBrowser::highlighted, this,
            [this](const QUrl& target) { htmlLiteHotSpotCovered(target); });
    htmlLayout->addWidget(FHtml, 1);
    auto* goRow = new QHBoxLayout;
    auto* goLabel = new QLabel(QStringLiteral("Gehe zu >>"), FHtmlPage);
    // Flat button drawn as a link; its text is the last link hovered, empty after LoadMessage, and
    // actUrlClick does nothing while it is empty.
    FUrl = new QPushButton(FHtmlPage);
    FUrl->setObjectName(QStringLiteral("actUrl"));
    FUrl->setFlat(true);
    FUrl->setAutoDefault(false);
    FUrl->setCursor(Qt::PointingHandCursor);
    FUrl->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; "
                                       "text-align: left; }"));
    FUrl->setAccessibleName(QStringLiteral("Gehe zu"));
    goLabel->setBuddy(FUrl);
    connect(FUrl, &QPushButton::clicked, this, [this] { actUrlClick(); });
    goRow->addWidget(goLabel);
    goRow->addWidget(FUrl, 1);
    htmlLayout->addLayout(goRow);
    FPages->addTab(FHtmlPage, QStringLiteral("HTML Vorschau"));

    FRaw = Memo(nullptr, QStringLiteral("mmoRaw"), QStringLiteral("RAW"), false);
    FPages->addTab(Page(FPages, QStringLiteral("tsRAW"), FRaw), QStringLiteral("RAW"));
    layout->addWidget(FPages, 1);

    FAttachmentsLabel = new QLabel(QStringLiteral("Anlagen"), this);
    FAttachments = new QListWidget(this);
    FAttachments->setObjectName(QStringLiteral("lvAttachments"));
    FAttachments->setAccessibleName(QStringLiteral("Anlagen"));
    FAttachments->setMaximumHeight(70);
    FAttachmentsLabel->setBuddy(FAttachments);
    FAttachmentsLabel->setVisible(false);
    FAttachments->setVisible(false);
    layout->addWidget(FAttachmentsLabel);
    layout->addWidget(FAttachments);
}

// May be called again for another message: every view is refilled or cleared. The RAW page is
// filled from the octets before the header check, so an undecodable message still shows as
// received; after the warning the other views get whatever decoding gave.
void TfrmExMsgView::LoadMessage(const QByteArray& octets, bool showHtml, bool offerReading)
{
    FOctets = octets;
    FShowHtml = showHtml;
    FRead->setVisible(offerReading);
    FUrl->setText(QString());
    FContent = DecodeMessageContent(octets);
    FRaw->setPlainText(TextCodec::DecodeFileLines(octets).join(QLatin1Char('\n')));
    if (FContent.HeaderLines.isEmpty())
        PlainMessage(FCore.Port(), QStringLiteral("Nachricht kann nicht angezeigt werden!"),
                     TDialogIcon::None);
    FHead->setPlainText(FContent.HeaderLines.join(QLatin1Char('\n')));
    FSource->setPlainText(FContent.SourceText());
    FFrom->setText(FContent.From);
    FTo->setText(FContent.To);
    FSubject->setText(FContent.Subject);
    FSent->setText(FContent.Date);
    // Each header field shows the start of a long value rather than its end.
    for (QLineEdit* edit : {FFrom, FTo, FSubject, FSent})
        edit->setCursorPosition(0);
    FAttachments->clear();
    // Each entry is name, two blanks, then type and trimmed size in parentheses; a nameless
    // application/pdf attachment shows as "(ohne Namen)  (application/pdf, " followed by its size
    // and ")".
    for (const TMessageAttachment& attachment : FContent.Attachments) {
        const QString name = attachment.Name.isEmpty() ? QStringLiteral("(ohne Namen)") : attachment.Name;
        FAttachments->addItem(name + QStringLiteral("  (") + attachment.Type + QStringLiteral(", ") +
                              FormatSize(attachment.Size).trimmed() + QLatin1Char(')'));
    }
    FAttachmentsLabel->setVisible(!FContent.Attachments.empty());
    FAttachments->setVisible(!FContent.Attachments.empty());
    // Cleared first so an earlier message's HTML never lingers when this one is shown without the
    // HTML tab, which is then hidden; Quelltext is always the tab shown first.
    FHtml->clear();
    if (FShowHtml)
        FHtml->setHtml(FContent.HtmlDocument());
    FPages->setTabVisible(FPages->indexOf(FHtmlPage), FShowHtml);
    FPages->setCurrentIndex(0);
}

void TfrmExMsgView::btnSaveClick()
{
    const QString file = chooseSaveFile(QStringLiteral("Name festlegen"), QString(),
                                        QStringLiteral("Email (*.eml);;Text (*.txt);;Alle (*)"));
    if (file.isEmpty())
        return;
    // QSaveFile replaces the target only on commit, so a failed open, short write or failed commit
    // leaves an existing file as it was.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(FOctets) == FOctets.size() && out.commit())
        return;
    // Unlike a silent failure, the user learns that the copy does not exist.
    FCore.Port().ShowError(QStringLiteral("<b>Die Nachricht kann nicht gespeichert werden!</b><br><br>") +
                           file.toHtmlEscaped());
}

// ReplyTarget derives recipient and subject from the decoded message; its text lines, quoted,
// become the body handed to ComposeMail.
void TfrmExMsgView::btnReplyClick()
{
    QString recipient;
    QString subject;
    ReplyTarget(FContent, &recipient, &subject);
    ComposeMail(FCore, recipient, subject, QuotedReplyBody(FContent.TextLines));
}

// Speaks the selection with the subject first, then waits while pumping events. FReading blocks a
// second entry that a pumped click could start; without a selection in the source memo the HTML
// view's selection is used, and without either only a hint appears.
void TfrmExMsgView::btnReadClick()
{
    if (FReading)
        return;
    FReading = true;
    FStopp->setVisible(true);
    QString text = SelectedText(FSource->textCursor());
    if (text.isEmpty())
        text = SelectedText(FHtml->textCursor());
    TUiPort& port = FCore.Port();
    if (text.isEmpty()) {
        PlainMessage(
            port,
            QStringLiteral("Bitte markieren Sie den vorzulesenden Text in der Quelltextansicht oder der "
                           "HTML Vorschaumit der Maus!"),
            TDialogIcon::Information);
    } else {
        port.Speak(QStringLiteral("Betreff <silence msec=\"500\"/> ") + FSubject->text() +
                   QStringLiteral("<silence msec=\"500\"/> ") + text);
        // The dialog may be closed during the wait: done() sets FEnded and the wait ends at once.
        QDeadlineTimer start(500);
        // The first loop waits up to 500 ms before IsSpeaking is polled, so speech that has not
        // yet begun does not end the wait at once; both loops sleep 10 ms per round instead of
        // spinning.
        while (!FEnded && !start.hasExpired()) {
            port.PumpMessages();
            QThread::msleep(10);
        }
        while (!FEnded && port.IsSpeaking()) {
            port.PumpMessages();
            QThread::msleep(10);
        }
    }
    // Reached on every path, the hint and a close during the wait included.
    FStopp->setVisible(false);
    FReading = false;
}

// Only ends the speech; the wait in btnReadClick then ends once IsSpeaking reports false.
void TfrmExMsgView::btnStoppClick()
{
    FCore.Port().StopSpeaking();
}

// A hover that yields no display text leaves the link last shown on the button.
void TfrmExMsgView::htmlLiteHotSpotCovered(const QUrl& target)
{
    const QString text = LinkDisplayText(target);
    if (text.isEmpty())
        return;
    FUrl->setText(text);
    FUrl->setAccessibleName(QStringLiteral("Gehe zu ") + text);
}

// The link reaches the clipboard before OfferLinkInBrowser runs, whatever that then does; the
// browser starts through startProgram, which tests may replace.
void TfrmExMsgView::actUrlClick()
{
    const QString target = FUrl->text();
    if (target.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(target);
    OfferLinkInBrowser(FCore.Port(), target, startProgram);
}

// Copies the whole text, not the selection; other widget kinds are ignored.
void TfrmExMsgView::IndieZwischenablage1Click(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        QGuiApplication::clipboard()->setText(edit->text());
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        QGuiApplication::clipboard()->setText(memo->toPlainText());
}

// Accept, reject and Escape all end here. FEnded is set before the dialog closes so the wait in
// btnReadClick ends; it is never cleared, as the dialog serves one showing.
void TfrmExMsgView::done(int result)
{
    if (FReading)
        FCore.Port().StopSpeaking();
    FEnded = true;
    QDialog::done(result);
}

// The dialog lives on the stack and is destroyed on return; exec blocks until done and returns the
// code passed to it.
int ShowMessageViewer(TPravonCore& core, const QByteArray& octets, bool showHtml, bool offerReading,
                      QWidget* parent)
{
    TfrmExMsgView viewer(core, parent);
    viewer.LoadMessage(octets, showHtml, offerReading);
    return viewer.exec();
}
