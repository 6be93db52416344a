// SPDX-License-Identifier: GPL-3.0-or-later
// The safe viewer offscreen: the HTML view loads no file and no network resource and follows no link,
// the dialog's views, "Speichern", "Antworten", "Vorlesen", the link below the view, and the viewer and
// the reply commands reached from the mail list.
#include "mailview/ui/MessageViewer.h"

#include "FakePrograms.h"
#include "RecordingUiPort.h"
#include "TempDir.h"
#include "core/PravonCore.h"
#include "core/ui/SafeTextBrowser.h"
#include "ui/DialogDriver.h"
#include "ui/WindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

namespace {

// A port that records what is spoken; speech "plays" until StopSpeaking.
class TSpeechPort : public TRecordingUiPort
{
public:
    // Logs the text and keeps reporting speech until `StopSpeaking` is called.
    void Speak(const QString& text) override
    {
        spoken << text;
        speaking = true;
    }
    bool IsSpeaking() const override { return speaking; }
    // Counts the stops, so a test can check that closing the dialog stopped the speech.
    void StopSpeaking() override
    {
        speaking = false;
        ++stops;
    }
    // Reports speech as available.
    bool SpeechAvailable() const override { return true; }
    QStringList spoken;
    bool speaking = false;
    int stops = 0;
};

// True if any pixel is strongly red. The thresholds allow for slightly blended pixels, so a single
// clear red spot is enough.
bool HasRedPixel(const QImage& image)
{
    // Converted to RGB32 first, so `pixelColor` reads every image the same way whatever its
    // format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

// Loads the HTML into the view and shows it. It pumps events so layout and any resource loading
// can take place, then grabs only the viewport.
QImage Render(QTextBrowser& view, const QString& html)
{
    view.resize(420, 520);
    view.setHtml(html);
    view.show();
    TWindowFixture::Pump(300);
    return view.viewport()->grab().toImage();
}

// The subject carries raw Latin-1 bytes and an "&". The text part is 8-bit Latin-1, and a base64
// attachment named "x.exe" follows.
const QByteArray kLatin1Message =
    "From: Anna <anna@example.org>\r\nTo: bob@example.org\r\nSubject: Gr\xFC\xDF"
    "e & mehr\r\n"
    "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
    "--XX\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
    "Viele Gr\xFC\xDF"
    "e\r\nvon Anna\r\n"
    "--XX\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
    "filename=\"x.exe\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nTVqQAAMAAAAEAAAA\r\n"
    "--XX--\r\n";

// The viewer is declared after the port and the core it is built on, so both exist when it is
// constructed.
struct TViewerFixture
{
    TSpeechPort port;
    TPravonCore core{port};
    TfrmExMsgView viewer{core};
    std::vector<std::pair<QString, QStringList>> started;

    TViewerFixture()
    {
        // Replaces program starts with a recorder. Returning true reports a successful start.
        viewer.startProgram = [this](const QString& program, const QStringList& arguments) {
            started.emplace_back(program, arguments);
            return true;
        };
    }
    // Finds a child widget of the viewer by its object name.
    template <typename T> T* Find(const char* name) const { return Child<T>(viewer, name); }
};

} // namespace

TEST(SafeHtml, NoFileAndNoNetworkResourceIsLoaded)
{
    TTempDir dir;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The same red picture and a red stylesheet sit in a temporary folder. Any of them that gets
    // loaded turns pixels red.
    ASSERT_TRUE(red.save(dir.File(QStringLiteral("red.png"))));
    dir.Write(QStringLiteral("red.css"),
              "body { background-color: #ff0000; } p { background-color: #ff0000; }");
    QTcpServer server;
    // A local server counts connections, so any request for the network URLs would show up.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });
    const QString file = QUrl::fromLocalFile(dir.Path()).toString();
    const QString net = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // References the resources in every way checked here: stylesheet links, `@import`, image tags,
    // a CSS background image and a table background. Each is given by file URL, network URL and
    // bare name.
    const QString html =
        QStringLiteral(
            "<html><head><link rel=\"stylesheet\" href=\"%1/red.css\">"
            "<link rel=\"stylesheet\" href=\"%2/red.css\"><link rel=\"stylesheet\" href=\"red.css\">"
            "<style>@import url(\"%1/red.css\");</style></head><body>"
            "<img src=\"%1/red.png\" width=\"60\" height=\"60\"><img src=\"red.png\" width=\"60\" "
            "height=\"60\"><img src=\"%2/red.png\" width=\"60\" height=\"60\">"
            "<p style=\"background-image: url(%1/red.png)\">Text</p>"
            "<table background=\"%1/red.png\"><tr><td>Zelle</td></tr></table></body></html>")
            .arg(file, net);
    // Relative names would be found beside the working folder.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.Path());

    // The fixture shows the fault: a plain browser paints the red picture.
    QTextBrowser plain;
    // A plain `QTextBrowser` paints red, which proves the HTML really does reach the resources.
    EXPECT_TRUE(HasRedPixel(Render(plain, html)));

    TSafeTextBrowser safe;
    EXPECT_FALSE(HasRedPixel(Render(safe, html)));
    // The document alone (as a printer or a copy would use it) answers the same.
    TSafeTextDocument document;
    document.setHtml(html);
    const QVariant image =
        document.resource(QTextDocument::ImageResource, QUrl(file + QStringLiteral("/red.png")));
    // A blocked image is a 1×1 image, and a blocked stylesheet is empty text.
    EXPECT_EQ(image.value<QImage>().size(), QSize(1, 1));
    EXPECT_EQ(document.resource(QTextDocument::StyleSheetResource, QUrl(file + QStringLiteral("/red.css")))
                  .toString(),
              QString());
    // Events are pumped before counting, so a connection still in the queue would be counted too.
    TWindowFixture::Pump(200);
    EXPECT_EQ(connections, 0);
    // Restores the working folder for the tests that follow.
    QDir::setCurrent(oldCurrent);
}

TEST(SafeHtml, LinksAreShownNeverFollowedAndOnlyWebLinksOpenAfterYes)
{
    TViewerFixture f;
    // The link's host has a non-ASCII letter, given as UTF-8 bytes. The visible link text is a row
    // of "A"s, different from the target.
    f.viewer.LoadMessage("From: a@b.de\r\nSubject: s\r\nContent-Type: text/html\r\n\r\n"
                         "<p><a href=\"https://b\xC3\xBC"
                         "cher.example/seite?x=1\">AAAAAAAAAAAAAAAAAAAA</a></p>",
                         true, false);
    f.viewer.resize(700, 500);
    f.viewer.show();
    auto* pages = f.Find<QTabWidget>("pcSource");
    pages->setCurrentWidget(f.Find<QWidget>("tsHTML"));
    auto* view = f.Find<TSafeTextBrowser>("htmlLite");
    TWindowFixture::Pump(100);
    QTextCursor cursor(view->document());
    // Position 3 lies inside the 20-character link text, and its cursor rectangle gives a point
    // over the link.
    cursor.setPosition(3);
    const QPoint onLink = view->cursorRect(cursor).center();
    QTest::mouseMove(view->viewport(), onLink);
    TWindowFixture::Pump(50);
    auto* url = f.Find<QPushButton>("actUrl");
    // The look-alike host shows in its ACE form.
    EXPECT_EQ(url->text(), QStringLiteral("https://xn--bcher-kva.example/seite?x=1"));

    // The click must not navigate: no program starts, the view's source stays empty and the
    // message text remains.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLink);
    TWindowFixture::Pump(50);
    EXPECT_TRUE(f.started.empty());
    EXPECT_TRUE(view->source().isEmpty());
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("AAAA")));
    // Leaving the link (an empty target) keeps the text.
    f.viewer.htmlLiteHotSpotCovered(QUrl());
    EXPECT_EQ(url->text(), QStringLiteral("https://xn--bcher-kva.example/seite?x=1"));

    // Each click on the URL button copies the URL and asks. "No" starts nothing and shows exactly
    // one question.
    f.port.answers = {{TDialogResult::No, false}};
    url->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url->text());
    EXPECT_TRUE(f.started.empty());
    ASSERT_EQ(f.port.dialogs.size(), 1u);
    EXPECT_EQ(f.port.dialogs[0].Title, QStringLiteral("Halvenstor Pravon"));
    // "Yes" opens the ACE form of the URL with xdg-open.
    f.port.answers = {{TDialogResult::Yes, false}};
    url->click();
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.started[0].first, QStringLiteral("xdg-open"));
    EXPECT_EQ(f.started[0].second, QStringList{QStringLiteral("https://xn--bcher-kva.example/seite?x=1")});

    // Other schemes are copied, never opened, whatever the answer.
    for (const char* target :
         {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "http:///x"}) {
        f.started.clear();
        f.port.answers = {{TDialogResult::Yes, false}};
        f.viewer.htmlLiteHotSpotCovered(QUrl(QString::fromLatin1(target)));
        url->click();
        EXPECT_TRUE(f.started.empty()) << target;
    }
}

TEST(MessageViewer, ShowsTextHeaderAttachmentsAndSavesTheOctetsAsReceived)
{
    TViewerFixture f;
    f.viewer.LoadMessage(kLatin1Message, false, false);
    EXPECT_EQ(f.Find<QLineEdit>("edtFrom")->text(), QStringLiteral("Anna <anna@example.org>"));
    // The raw Latin-1 bytes of the subject header are shown decoded.
    EXPECT_EQ(f.Find<QLineEdit>("edtSubject")->text(), QStringLiteral("Grüße & mehr"));
    EXPECT_EQ(f.Find<QLineEdit>("edtSent")->text(), QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100"));
    EXPECT_EQ(f.Find<QLineEdit>("edtTo")->accessibleName(), QStringLiteral("An"));
    // The Latin-1 text part is decoded, and its lines are joined with "\n" without a trailing
    // break.
    EXPECT_EQ(f.Find<QPlainTextEdit>("mmoSource")->toPlainText(), QStringLiteral("Viele Grüße\nvon Anna"));
    EXPECT_TRUE(f.Find<QPlainTextEdit>("memHead")->toPlainText().startsWith(QStringLiteral("From: Anna")));
    auto* attachments = f.Find<QListWidget>("lvAttachments");
    ASSERT_EQ(attachments->count(), 1);
    EXPECT_TRUE(attachments->item(0)->text().startsWith(QStringLiteral("x.exe")));
    auto* pages = f.Find<QTabWidget>("pcSource");
    // For this message the HTML tab stays hidden and the read-aloud button is not shown.
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(f.Find<QWidget>("tsHTML"))));
    EXPECT_FALSE(f.Find<QPushButton>("btnRead")->isVisibleTo(&f.viewer));
    EXPECT_EQ(f.Find<QPushButton>("btnSave")->accessibleName(), QStringLiteral("Speichere Nachricht"));

    TTempDir dir;
    QString asked;
    // Replaces the save dialog: records the title asked for and returns a path in the temporary
    // folder.
    f.viewer.chooseSaveFile = [&](const QString& title, const QString&, const QString&) {
        asked = title;
        return dir.File(QStringLiteral("kopie.eml"));
    };
    f.Find<QPushButton>("btnSave")->click();
    EXPECT_EQ(asked, QStringLiteral("Name festlegen"));
    // The file holds exactly the octets that were loaded, Latin-1 bytes included, without
    // re-encoding.
    EXPECT_EQ(dir.Read(QStringLiteral("kopie.eml")), kLatin1Message);

    // A failed write is reported instead of leaving the user with a copy that does not exist.
    f.viewer.chooseSaveFile = [&](const QString&, const QString&, const QString&) {
        return dir.File(QStringLiteral("fehlt/kopie.eml"));
    };
    f.Find<QPushButton>("btnSave")->click();
    EXPECT_TRUE(f.port.Saw(QStringLiteral("Die Nachricht kann nicht gespeichert werden!")));
}

TEST(MessageViewer, KeysSaveReplyAndClose)
{
    TFakePrograms fakes({QStringLiteral("xdg-open")});
    TViewerFixture f;
    // With MAPI off, a reply goes out as a mailto link opened with xdg-open.
    f.core.Options.MAPI = false;
    f.viewer.LoadMessage(kLatin1Message, false, false);
    int saves = 0;
    // Returning an empty name cancels the save, so only the call is counted.
    f.viewer.chooseSaveFile = [&](const QString&, const QString&, const QString&) {
        ++saves;
        return QString();
    };
    f.viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.viewer));
    // Ctrl+S saves, Ctrl+R replies, and Escape closes the dialog as rejected.
    QTest::keyClick(&f.viewer, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    QTest::keyClick(&f.viewer, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(fakes.WaitForCalls(QStringLiteral("xdg-open")).size(), 1u);
    QTest::keyClick(&f.viewer, Qt::Key_Escape);
    EXPECT_FALSE(f.viewer.isVisible());
    EXPECT_EQ(f.viewer.result(), QDialog::Rejected);
}

TEST(MessageViewer, UnreadableMessageSaysSoAndStillShowsWhatItHas)
{
    TViewerFixture f;
    // The text starts with a blank line, so there are no header fields.
    f.viewer.LoadMessage("\r\nnur Text\r\n", true, false);
    EXPECT_TRUE(f.port.Saw(QStringLiteral("Nachricht kann nicht angezeigt werden!")));
    // The raw view still shows the text, with CRLF as "\n" and the trailing break dropped.
    EXPECT_EQ(f.Find<QPlainTextEdit>("mmoRaw")->toPlainText(), QStringLiteral("\nnur Text"));
}

TEST(MessageViewer, ReplyHandsTheQuotedBodyToTheMailtoLink)
{
    TFakePrograms fakes({QStringLiteral("xdg-open")});
    TViewerFixture f;
    f.core.Options.MAPI = false;
    f.viewer.LoadMessage(kLatin1Message, false, false);
    f.Find<QPushButton>("btnReply")->click();
    const auto opens = fakes.WaitForCalls(QStringLiteral("xdg-open"));
    ASSERT_EQ(opens.size(), 1u);
    // The subject is percent-encoded as UTF-8 ("ü" is %C3%BC), with %20 for spaces and %26 for
    // "&". The body quotes each line between encoded CRLFs and ends with the "> " mark.
    EXPECT_EQ(opens[0].Arguments,
              QStringList{QStringLiteral(
                  "mailto:anna@example.org?subject=Re%3A%20Gr%C3%BC%C3%9Fe%20%26%20mehr"
                  "&body=%0D%0A%3E%20Viele%20Gr%C3%BC%C3%9Fe%0D%0A%3E%20von%20Anna%0D%0A%3E%20")});
}

TEST(MessageViewer, ReadingAloudSpeaksSubjectAndSelectionUntilClosed)
{
    TViewerFixture f;
    // Here the read-aloud button is shown.
    f.viewer.LoadMessage(kLatin1Message, true, true);
    auto* read = f.Find<QPushButton>("btnRead");
    EXPECT_TRUE(read->isVisibleTo(&f.viewer));

    // Nothing selected: the hint, no speech.
    read->click();
    EXPECT_TRUE(f.port.spoken.isEmpty());
    EXPECT_TRUE(
        f.port.Saw(QStringLiteral("Bitte markieren Sie den vorzulesenden Text in der Quelltextansicht "
                                  "oder der HTML Vorschaumit der Maus!")));

    auto* source = f.Find<QPlainTextEdit>("mmoSource");
    source->selectAll();
    // Closing the dialog while it speaks ends the wait and the speech.
    int pumps = 0;
    // Speech only ends through `StopSpeaking`, so the wait started by the click lasts until the
    // dialog closes. On the 80th pump the stop button must be visible, and rejecting the dialog
    // ends the wait.
    f.port.onPump = [&] {
        if (++pumps == 80) {
            EXPECT_TRUE(f.Find<QPushButton>("btnStopp")->isVisibleTo(&f.viewer));
            f.viewer.reject();
        }
    };
    read->click();
    ASSERT_EQ(f.port.spoken.size(), 1);
    // The spoken text is "Betreff", the subject and then the selection, separated by half-second
    // silence tags.
    EXPECT_EQ(f.port.spoken[0], QStringLiteral("Betreff <silence msec=\"500\"/> Grüße & mehr"
                                               "<silence msec=\"500\"/> Viele Grüße\nvon Anna"));
    // Closing stopped the speech at least once and hid the stop button again.
    EXPECT_FALSE(f.port.speaking);
    EXPECT_GE(f.port.stops, 1);
    EXPECT_FALSE(f.Find<QPushButton>("btnStopp")->isVisibleTo(&f.viewer));
}

TEST(MessageViewer, MailListOpensTheViewerAndRepliesThroughTheMailClient)
{
    TFakePrograms fakes({QStringLiteral("xdg-open")});
    TWindowFixture f;
    f.Core().Options.MAPI = false;
    f.Grid().SelectRow(0);
    // Row 0 is copied, so its subject can be compared after the dialog has closed.
    const TMailListRow row = *f.Grid().Model().RowAt(0);

    QString shownSubject;
    bool checkingWhileOpen = false;
    // Runs when the viewer opens: it notes the subject and the core's checking and busy flags,
    // then closes the viewer with Escape.
    OnDialog<TfrmExMsgView>([&](TfrmExMsgView& viewer) {
        shownSubject = Child<QLineEdit>(viewer, "edtSubject")->text();
        checkingWhileOpen = f.Core().FChecking && f.Core().FBusy;
        QTest::keyClick(&viewer, Qt::Key_Escape);
    });
    f.Find<QToolButton>(QStringLiteral("btnPreview"))->click();
    EXPECT_EQ(shownSubject, row.Subject);
    // While the viewer is open the core counts as checking and busy. After it closes, `FChecking`
    // is cleared.
    EXPECT_TRUE(checkingWhileOpen);
    EXPECT_FALSE(f.Core().FChecking);

    // The list's reply also goes through a mailto link, with "Re: " in the subject.
    f.Find<QToolButton>(QStringLiteral("btnReply"))->click();
    const auto opens = fakes.WaitForCalls(QStringLiteral("xdg-open"));
    ASSERT_EQ(opens.size(), 1u);
    ASSERT_EQ(opens[0].Arguments.size(), 1);
    EXPECT_TRUE(opens[0].Arguments[0].startsWith(QStringLiteral("mailto:")))
        << opens[0].Arguments[0].toStdString();
    EXPECT_TRUE(opens[0].Arguments[0].contains(QStringLiteral("?subject=Re%3A%20")))
        << opens[0].Arguments[0].toStdString();

    f.Find<QToolButton>(QStringLiteral("btnNewMail"))->click();
    // A new mail makes a second xdg-open call. The window then counts as minimised by itself until
    // `ShowMails` brings it back.
    EXPECT_EQ(fakes.WaitForCalls(QStringLiteral("xdg-open"), 2).size(), 2u);
    EXPECT_TRUE(f.Core().FSelfMinimized);
    f.Window().ShowMails();
    EXPECT_FALSE(f.Core().FSelfMinimized);
}
