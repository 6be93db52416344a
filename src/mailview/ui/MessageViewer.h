// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailview/MessageContent.h"

#include <QByteArray>
#include <QDialog>
#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TPravonCore;
class TSafeTextBrowser;

// The safe viewer "Vorschau": one message, decoded as text, optionally as HTML that loads nothing and
// follows no link, and as it was received. Made for one message and destroyed when it closes.
class TfrmExMsgView : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExMsgView(TPravonCore& core, QWidget* parent = nullptr);
    ~TfrmExMsgView() override;

    // Fills the views from the message's octets. showHtml: the page "HTML Vorschau" is shown and filled;
    // offerReading: "Vorlesen" is shown.
    void LoadMessage(const QByteArray& octets, bool showHtml, bool offerReading);
    const TMessageContent& Content() const { return FContent; }

    void btnSaveClick();
    void btnReplyClick();
    void btnReadClick();
    void btnStoppClick();
    void actUrlClick();
    // The link under the mouse in the HTML view.
    void htmlLiteHotSpotCovered(const QUrl& target);
    // Copies the text of an edit or memo to the clipboard.
    void IndieZwischenablage1Click(QWidget* control);

    void done(int result) override;

    // Replaceable for tests: the save dialog (title, default folder, filter; the chosen file or empty)
    // and how the browser is started for a link.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseSaveFile;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;

private:
    void BuildControls();
    QLineEdit* HeaderEdit(const QString& name, const QString& caption, int row, QGridLayout* grid);

    TPravonCore& FCore;
    QByteArray FOctets; // what "Speichern" writes
    TMessageContent FContent;
    bool FShowHtml = false;
    bool FReading = false;
    bool FEnded = false; // the dialog is closing: a running wait ends

    QLineEdit* FFrom = nullptr;
    QLineEdit* FTo = nullptr;
    QLineEdit* FSubject = nullptr;
    QLineEdit* FSent = nullptr;
    QPlainTextEdit* FHead = nullptr;
    QPushButton* FRead = nullptr;
    QPushButton* FStopp = nullptr;
    QPushButton* FSave = nullptr;
    QPushButton* FReply = nullptr;
    QTabWidget* FPages = nullptr;
    QWidget* FHtmlPage = nullptr;
    QPlainTextEdit* FSource = nullptr;
    TSafeTextBrowser* FHtml = nullptr;
    QPushButton* FUrl = nullptr;
    QPlainTextEdit* FRaw = nullptr;
    QLabel* FAttachmentsLabel = nullptr;
    QListWidget* FAttachments = nullptr;
};

// Shows a message in the viewer, modally; the dialog's result.
int ShowMessageViewer(TPravonCore& core, const QByteArray& octets, bool showHtml, bool offerReading,
                      QWidget* parent = nullptr);
