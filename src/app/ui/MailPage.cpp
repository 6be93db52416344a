// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/MailPage.h"

#include "app/ui/MainWindow.h"
#include "classify/Classifier.h"
#include "classify/ContentFilterWiring.h"
#include "classify/RuleDerive.h"
#include "core/DateText.h"
#include "core/PravonCore.h"
#include "core/SizeText.h"
#include "core/ui/SafeTextBrowser.h"
#include "integration/MailEvents.h"
#include "integration/PopupText.h"
#include "mailview/Bounce.h"
#include "mailview/ui/MailGrid.h"
#include "retrieval/CheckCycle.h"
#include "retrieval/Deletion.h"
#include "mailview/MailClient.h"
#include "retrieval/ViewerFetch.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// After the last interaction with the list, FCore.FUserBusy stays true for 20000 ms, i.e. 20
// seconds.
constexpr int kClickBlockerMs = 20000;

// The accessible name is the tooltip, or the caption when there is no tooltip. Any '&' is removed
// so a mnemonic marker is not read aloud.
QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    QString accessible = hint.isEmpty() ? caption : hint;
    button->setAccessibleName(accessible.remove(QLatin1Char('&')));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(false);
    return button;
}

// Indicators start at "0". The accessible name pairs the tooltip with the value, and SetIndicator
// keeps the two in step.
QLabel* MakeIndicator(QWidget* parent, const QString& name, const QString& hint)
{
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(name);
    label->setToolTip(hint);
    label->setAccessibleName(hint + QStringLiteral(": 0"));
    label->setMinimumWidth(40);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

// The tooltip serves as a fixed prefix, so the accessible name is rebuilt from it each time
// instead of being appended to.
void SetIndicator(QLabel* label, int value)
{
    label->setText(QString::number(value));
    label->setAccessibleName(label->toolTip() + QStringLiteral(": ") + QString::number(value));
}

// The lambda holds its own copy of run, so the callable outlives the caller's temporary. The
// connection's context is the menu, so the connection ends with the menu.
QAction* AddAction(QMenu* menu, const QString& name, const QString& caption, const std::function<void()>& run)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, menu, [run] { run(); });
    return action;
}

// A label acting as a link. Its only href, "go", is never opened; callers connect linkActivated
// instead. Red marks setting hints, dark blue everything else. The caption is HTML-escaped inside
// the anchor and used raw as the accessible name. Tab focus plus keyboard link interaction lets
// keyboard users reach and activate it.
QLabel* MakeLink(QWidget* parent, const QString& name, const QString& caption, bool red)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    const QString color = red ? QStringLiteral("#ff0000") : QStringLiteral("#000080");
    label->setText(QStringLiteral("<a href=\"go\" style=\"color:%1; text-decoration:none\">%2</a>")
                       .arg(color, caption.toHtmlEscaped()));
    label->setAccessibleName(caption);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::TabFocus);
    return label;
}

} // namespace

// Builds every widget first and then wires the grid's view. BuildMenus must run before
// BuildToolbar: the check button takes FAccountMenu, and the toolbar buttons open FSelectMenu and
// FActionsMenu.
TMailPage::TMailPage(TPravonCore& core, TfmMain& window) : QWidget(&window), FCore(core), FWindow(window)
{
    setObjectName(QStringLiteral("tsMails"));
    // The grid is created first because the splitter and the connections made below use it.
    FGrid = new TMailGrid(this);
    FClickBlocker = new QTimer(this);
    FClickBlocker->setObjectName(QStringLiteral("tmrKlickBlocker"));
    FClickBlocker->setSingleShot(true);
    FClickBlocker->setInterval(kClickBlockerMs);
    // When the timer runs out, the core stops counting the user as busy with the list.
    // RestartClickBlocker sets the flag and restarts the timer.
    connect(FClickBlocker, &QTimer::timeout, this, [this] { FCore.FUserBusy = false; });

    FSubject = new QLabel(this);
    FSubject->setObjectName(QStringLiteral("stSubject"));
    // Plain text, because the subject comes from a message and must never be read as markup.
    FSubject->setTextFormat(Qt::PlainText);
    FSubject->setAccessibleName(QStringLiteral("Betreff"));
    FSubject->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont subjectFont = FSubject->font();
    subjectFont.setBold(true);
    FSubject->setFont(subjectFont);

    FMiniLog = new TSafeTextBrowser(this);
    FMiniLog->setObjectName(QStringLiteral("stMiniLog"));
    FMiniLog->setAccessibleName(QStringLiteral("Mini-Log"));
    FMiniLog->setContextMenuPolicy(Qt::CustomContextMenu);
    FMiniLog->setMinimumHeight(60);
    connect(FMiniLog, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // The mini-log selects without switching pages.
        const PopupText::TLink link = PopupText::ParseLink(url.toString());
        if (link.Valid && !link.ShowOnly)
            SelectMailRow(link.Account, link.Position);
    });
    connect(FMiniLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("pmMiniLog"));
        AddAction(&menu, QStringLiteral("miDeleteMiniLog"), QStringLiteral("Löschen"), [this] {
            // Clearing the stored lines as well as the view keeps the next AddMiniLog from
            // bringing them back. "<br>" leaves an empty line, as at construction.
            FMiniLogLines.clear();
            FMiniLog->setHtml(QStringLiteral("<br>"));
        });
        menu.exec(FMiniLog->mapToGlobal(position));
    });

    // Menus are built first because the toolbar below attaches and opens them.
    BuildMenus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    FTitlePanel = BuildTitlePanel();
    layout->addWidget(FTitlePanel);
    auto* top = new QHBoxLayout;
    top->addWidget(BuildToolbar(), 1);
    FStatisticsPanel = BuildStatisticsPanel();
    top->addWidget(FStatisticsPanel);
    layout->addLayout(top);
    layout->addWidget(FSubject);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splMails"));
    splitter->addWidget(FGrid);
    splitter->addWidget(FMiniLog);
    // The grid gets four parts of the height for each part the mini-log gets.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    layout->addWidget(BuildFastSelect());
    FMiniLog->setHtml(QStringLiteral("<br>"));

    QTableView* view = FGrid->View();
    view->installEventFilter(this);
    // A click in the mark column. The mark is stored in the core under the message's UID while
    // FBusy is forced on. FBusy is then restored to its earlier value rather than cleared, so a
    // running operation keeps its flag.
    connect(&FGrid->Model(), &TMailListModel::MarkClicked, this, [this](int row, bool state) {
        const TMailListRow* r = FGrid->Model().RowAt(row);
        if (!r)
            return;
        // A row index outside the model gives null, and the click is dropped.
        const bool wasBusy = FCore.FBusy;
        FCore.FBusy = true;
        MailList::RememberMark(FCore, r->Uid, state);
        FCore.FBusy = wasBusy;
        RestartClickBlocker();
        UpdateStatistics();
        UpdateEnabling();
    });
    // Moving to a valid row counts as user activity. The subject strip and enabling are refreshed
    // on every change, including a change to no row.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            RestartClickBlocker();
        UpdateSubjectStrip();
        UpdateEnabling();
    });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateSubjectStrip();
        UpdateEnabling();
    });
    connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Preview();
    });
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        ShowRowMenu(position);
    });
    UpdateEnabling();
}

QWidget* TMailPage::BuildTitlePanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlTitle"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* title = new QLabel(QStringLiteral("<b>Halvenstor Pravon</b> – Spamschutz für POP3-Postfächer"), panel);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAccessibleName(QStringLiteral("Halvenstor Pravon"));
    layout->addWidget(title);
    layout->addStretch(1);
    // Each hint link opens a page and names a control on it. The table order defines the
    // FHintLinks indices used by ShowSettingHint: 0 none-is-foe, 1 foes deleted, 2 spam deleted.
    const struct
    {
        const char* name;
        const char* caption;
        TPageId page;
        const char* control;
    } links[] = {{"lblNoneIsFoe", ">> Nicht Freund ist Feind", TPageId::RulesFriendFoe, "cbNoneIsFoe"},
                 {"lblFoesDeleted", ">> Feindemails löschen", TPageId::RulesFriendFoe, "rbBlackListDelete"},
                 {"lblSpamDeleted", ">> Spam löschen", TPageId::SettingsGeneral, "chkAutoCleanSpam"}};
    // The loop runs over FHintLinks.size(), so links[] must hold at least that many entries.
    for (size_t i = 0; i < FHintLinks.size(); ++i) {
        QLabel* link = MakeLink(panel, QString::fromLatin1(links[i].name), QString::fromUtf8(links[i].caption), true);
        // Hidden until ShowSettingHint shows them.
        link->setVisible(false);
        const TPageId page = links[i].page;
        const QString control = QString::fromLatin1(links[i].control);
        connect(link, &QLabel::linkActivated, this, [this, page, control] { FWindow.ShowPage(page, control); });
        FHintLinks[i] = link;
        layout->addWidget(link);
    }
    // Hidden until ShowUpdateBanner is called. Its link target goes to the main window instead of
    // being followed by the label.
    FUpdateBanner = new QLabel(panel);
    FUpdateBanner->setObjectName(QStringLiteral("lblNewVersion"));
    FUpdateBanner->setAccessibleName(QStringLiteral("Neue Version verfügbar"));
    FUpdateBanner->setTextFormat(Qt::RichText);
    FUpdateBanner->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    FUpdateBanner->setFocusPolicy(Qt::TabFocus);
    FUpdateBanner->setStyleSheet(QStringLiteral("QLabel { background-color: #c00000; padding: 2px 6px; }"));
    FUpdateBanner->setVisible(false);
    connect(FUpdateBanner, &QLabel::linkActivated, this, [this](const QString& href) { FWindow.OpenWebPage(href); });
    layout->addWidget(FUpdateBanner);
    // This caption is only a placeholder; ApplyLayout calls UpdateLevelLabel, which sets the real
    // level.
    FLevelLabel = MakeLink(panel, QStringLiteral("lblLevel"), QStringLiteral("Schutzstufe 4"), false);
    connect(FLevelLabel, &QLabel::linkActivated, this,
            [this] { FWindow.ShowPage(TPageId::RulesLevel, QStringLiteral("tbFilterLevel")); });
    layout->addWidget(FLevelLabel);
    return panel;
}

QWidget* TMailPage::BuildStatisticsPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlStatistik"));
    panel->setAccessibleName(QStringLiteral("Statistik"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setVerticalSpacing(1);
    auto* caption = new QLabel(QStringLiteral("<b>Statistik</b>"), panel);
    layout->addWidget(caption, 0, 0, 1, 3);
    FIndiNormal = MakeIndicator(panel, QStringLiteral("indiNormal"), QStringLiteral("Gesamtzahl E-Mails"));
    FIndiSpam = MakeIndicator(panel, QStringLiteral("indispam"), QStringLiteral("als Spam identifiziert"));
    FIndiDeleted = MakeIndicator(panel, QStringLiteral("indiDeleted"), QStringLiteral("gelöschte Mails"));
    layout->addWidget(FIndiNormal, 1, 0);
    layout->addWidget(FIndiSpam, 1, 1);
    layout->addWidget(FIndiDeleted, 1, 2);
    // Small captions under the three indicators, in the same columns 0 to 2. The one under the
    // deleted count reads "Auswahl".
    const char* const captions[] = {"Gesamt", "Spam", "Auswahl"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), panel);
        label->setAlignment(Qt::AlignCenter);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        label->setFont(small);
        layout->addWidget(label, 2, i);
    }
    // "-.-.-" stays until ShowCheckTime supplies a time.
    FCheckTime = new QLabel(QStringLiteral("-.-.-"), panel);
    FCheckTime->setObjectName(QStringLiteral("lblCheckTime"));
    FCheckTime->setAccessibleName(QStringLiteral("Geprüft: -.-.-"));
    layout->addWidget(new QLabel(QStringLiteral("Geprüft:"), panel), 3, 0);
    layout->addWidget(FCheckTime, 3, 1, 1, 2);
    // The content filter supplies the first text; ShowKnowledge replaces it later.
    FKnowledge = new QLabel(FCore.ContentFilter.KnowledgeText(), panel);
    FKnowledge->setObjectName(QStringLiteral("lblKI"));
    FKnowledge->setAccessibleName(FKnowledge->text());
    layout->addWidget(FKnowledge, 4, 0, 1, 3);
    // Hidden until ShowProgress receives a maximum above 0.
    FProgress = new QProgressBar(panel);
    FProgress->setObjectName(QStringLiteral("pbCheck"));
    FProgress->setAccessibleName(QStringLiteral("Fortschritt"));
    FProgress->setMaximumHeight(12);
    FProgress->setTextVisible(false);
    FProgress->setVisible(false);
    layout->addWidget(FProgress, 5, 0, 1, 3);
    return panel;
}

QWidget* TMailPage::BuildToolbar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("pnlToolbar"));
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(first);
    rows->addLayout(second);

    FCheckButton = MakeButton(bar, QStringLiteral("btnCheckAccounts"), QStringLiteral("Prüfe Konto"),
                              QStringLiteral("Prüft alle aktiven Konten"));
    // MenuButtonPopup: clicking the button checks all accounts, and the arrow opens the account
    // menu, which is refilled every time it opens.
    FCheckButton->setPopupMode(QToolButton::MenuButtonPopup);
    FCheckButton->setMenu(FAccountMenu);
    // Filtered so that hovering can open the account menu (see eventFilter).
    FCheckButton->installEventFilter(this);
    connect(FCheckButton, &QToolButton::clicked, this, [this] { CheckAllAccounts(); });
    FStopButton = MakeButton(bar, QStringLiteral("btnStop"), QStringLiteral("STOP"),
                             QStringLiteral("Bricht die laufende Aktion ab"));
    FStopButton->setStyleSheet(QStringLiteral("QToolButton { color: #c00000; font-weight: bold; }"));
    // Visible only while ShowStopButton(true) is in effect.
    FStopButton->setVisible(false);
    connect(FStopButton, &QToolButton::clicked, this, [this] { PressStop(); });
    FCleanMails = MakeButton(bar, QStringLiteral("btnCleanMails"), QStringLiteral("Lösche Auswahl"),
                             QStringLiteral("Lösche ausgewählte E-Mails vom Server"));
    connect(FCleanMails, &QToolButton::clicked, this, [this] { DeleteSelection(); });
    FCleanSpam = MakeButton(bar, QStringLiteral("btnCleanSpam"), QStringLiteral("Lösche Spam"),
                            QStringLiteral("Lösche alle als Spam erkannten E-Mails vom Server"));
    connect(FCleanSpam, &QToolButton::clicked, this, [this] { DeleteSpamRows(); });
    FPreview = MakeButton(bar, QStringLiteral("btnPreview"), QStringLiteral("Vor."),
                          QStringLiteral("Zeigt die Nachricht in der sicheren Vorschau"));
    connect(FPreview, &QToolButton::clicked, this, [this] { Preview(); });
    FReply = MakeButton(bar, QStringLiteral("btnReply"), QStringLiteral("Antw."),
                        QStringLiteral("Startet das Standard-E-Mai Pprogramm mit Vorgabe bei Betreff und Empfänger"));
    // FocusedMail gives null when no row is current or the row's message no longer matches.
    // ReplyToMail receives that pointer as it is.
    connect(FReply, &QToolButton::clicked, this, [this] { ReplyToMail(FCore, FocusedMail()); });
    QToolButton* newMail = MakeButton(bar, QStringLiteral("btnNewMail"), QStringLiteral("Neu"),
                                      QStringLiteral("Startet das Standard E-Mail Programm"));
    connect(newMail, &QToolButton::clicked, this, [this] {
        NewMailCommand(FCore);
        FWindow.showMinimized();
    });
    QToolButton* client = MakeButton(bar, QStringLiteral("btnStartProgram"), QStringLiteral("E-Mail Client ..."),
                                     QStringLiteral("Startet das Standard E-Mail Programm"));
    connect(client, &QToolButton::clicked, this, [this] {
        const TMailListRow* row = FGrid->Model().RowAt(FGrid->CurrentRow());
        const TMailInformation* mail = FocusedMail();
        // The second argument says whether a row is current. The account position is passed only
        // when the row's message still matches, otherwise -1; a non-null mail implies a non-null
        // row. The window is minimized only when the command returns true.
        if (StartProgramCommand(FCore, row != nullptr, mail ? row->AccountPosition : -1))
            FWindow.showMinimized();
    });
    QToolButton* standby = MakeButton(bar, QStringLiteral("btnStandby"), QStringLiteral("Standby"),
                                      QStringLiteral("Verkleinert Pravon"));
    connect(standby, &QToolButton::clicked, this, [this] {
        // Standby is recorded in the core before the window is minimized.
        FCore.FMinimized = true;
        FWindow.showMinimized();
    });
    QToolButton* help =
        MakeButton(bar, QStringLiteral("btnHelp"), QStringLiteral("Hilfe"), QStringLiteral("Zeigt die Hilfe zu dieser Seite"));
    connect(help, &QToolButton::clicked, this, [this] { FWindow.ShowHelpTopic(FCore.FHelpTopic); });
    QToolButton* exitButton =
        MakeButton(bar, QStringLiteral("btnExit"), QStringLiteral("EXIT"), QStringLiteral("Beendet Pravon"));
    connect(exitButton, &QToolButton::clicked, this, [this] { FWindow.RequestQuit(); });

    FSelectAll = MakeButton(bar, QStringLiteral("btnSelectAll"), QStringLiteral("A"),
                            QStringLiteral("Wählt alle Nachrichten aus"));
    connect(FSelectAll, &QToolButton::clicked, this, [this] { MarkAllRows(true); });
    FSelectSpam = MakeButton(bar, QStringLiteral("btnSelectSpam"), QStringLiteral("Spam"),
                             QStringLiteral("Wählt Spam-Nachrichten aus"));
    connect(FSelectSpam, &QToolButton::clicked, this, [this] { MarkSpamRows(); });
    FInvert = MakeButton(bar, QStringLiteral("btnInvertSelection"), QStringLiteral("I"),
                         QStringLiteral("Invertiert die Auswahl"));
    connect(FInvert, &QToolButton::clicked, this, [this] { InvertRows(); });
    FSelectMenuButton = MakeButton(bar, QStringLiteral("btnSelectMenu"), QStringLiteral("Auswahl"),
                                   QStringLiteral("Auswahl nach bestimmten Kriterien"));
    connect(FSelectMenuButton, &QToolButton::clicked, this, [this] {
        // The menu opens just below the button's lower edge, and the same pattern is used for the
        // actions menu.
        FSelectMenu->exec(FSelectMenuButton->mapToGlobal(QPoint(0, FSelectMenuButton->height())));
    });
    FActionsButton = MakeButton(bar, QStringLiteral("btnActions"), QStringLiteral("Aktion"),
                                QStringLiteral("Aktionen für die ausgewählten Nachrichten"));
    connect(FActionsButton, &QToolButton::clicked, this, [this] {
        FActionsMenu->exec(FActionsButton->mapToGlobal(QPoint(0, FActionsButton->height())));
    });

    // First row: the commands, then a stretch, then help, standby and exit at the right end.
    for (QToolButton* button : {FCheckButton, FStopButton, FCleanMails, FCleanSpam, FPreview, FReply, newMail, client})
        first->addWidget(button);
    first->addStretch(1);
    first->addWidget(help);
    first->addWidget(standby);
    first->addWidget(exitButton);
    auto* selectLabel = new QLabel(QStringLiteral("Auswahl:"), bar);
    second->addWidget(selectLabel);
    for (QToolButton* button : {FSelectAll, FSelectSpam, FInvert, FSelectMenuButton, FActionsButton})
        second->addWidget(button);
    second->addStretch(1);
    return bar;
}

QWidget* TMailPage::BuildFastSelect()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlFastSelect"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    FFastSelect = new QLineEdit(bar);
    FFastSelect->setObjectName(QStringLiteral("edtFastSelect"));
    const QString hint = QStringLiteral(
        "Eingabetaste wählt passende E-Mails zusätzlich aus. Bei gedrückter Strg Taste werden die Mails abgewählt.");
    FFastSelect->setToolTip(hint);
    FFastSelect->setAccessibleName(hint);
    FFastSelect->setPlaceholderText(QStringLiteral("Suchbegriff für rasche Auswahl von Mails eingeben..."));
    FFastSelect->installEventFilter(this);
    layout->addWidget(FFastSelect, 1);
    const struct
    {
        const char* name;
        const char* caption;
        const char* hint;
        bool state;
        bool additive;
    } buttons[] = {
        {"btnSelectExlusiveContainingMails", "+", "Exklusive Auswahl der Mails, die den Begriff enthalten", true, false},
        {"btnCheckMailsContainingInAddition", "++", "Zusätzliche Auswahl aller Mails mit diesem Suchbegriff", true, true},
        {"W7ToolButton2", "--", "Abwahl aller Mails mit diesem Suchbegriff", false, true}};
    // Three buttons for the search term. state says tick or untick, and additive keeps the other
    // marks. "+" is the only non-additive one, so its selection is exclusive.
    for (const auto& entry : buttons) {
        QToolButton* button = MakeButton(bar, QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption),
                                         QString::fromUtf8(entry.hint));
        const bool state = entry.state;
        const bool additive = entry.additive;
        connect(button, &QToolButton::clicked, this, [this, state, additive] { FastSelectCommand(state, additive); });
        layout->addWidget(button);
    }
    return bar;
}

void TMailPage::BuildMenus()
{
    // Refilled on every aboutToShow, so it reflects accounts added or removed since it last
    // opened.
    FAccountMenu = new QMenu(this);
    FAccountMenu->setObjectName(QStringLiteral("pmAccounts"));
    connect(FAccountMenu, &QMenu::aboutToShow, this, [this] { FillAccountMenu(); });

    FSelectMenu = new QMenu(this);
    FSelectMenu->setObjectName(QStringLiteral("pmSelect"));
    FSelectMenu->setTitle(QStringLiteral("Auswahl"));
    FSelectMenu->addSection(QStringLiteral("----- Auswahl -----"));
    AddAction(FSelectMenu, QStringLiteral("miSelectAll"), QStringLiteral("Alle"),
              [this] { MarkAllRows(true); });
    AddAction(FSelectMenu, QStringLiteral("miSelectSpam"), QStringLiteral("Spam"), [this] { MarkSpamRows(); });
    AddAction(FSelectMenu, QStringLiteral("miSelectSender"), QStringLiteral("Absender identisch"),
              [this] { MarkRowsLikeCurrent(MailColumn::From, true); });
    AddAction(FSelectMenu, QStringLiteral("miSelectSubject"), QStringLiteral("Betreff identisch"),
              [this] { MarkRowsLikeCurrent(MailColumn::Subject, true); });
    AddAction(FSelectMenu, QStringLiteral("miSelectAccount"), QStringLiteral("Konto identisch"),
              [this] { MarkRowsLikeCurrent(MailColumn::Account, true); });
    FSelectMenu->addSection(QStringLiteral("----- Abwahl -----"));
    AddAction(FSelectMenu, QStringLiteral("miUnselectAll"), QStringLiteral("Alle"),
              [this] { MarkAllRows(false); });
    AddAction(FSelectMenu, QStringLiteral("miUnselectSender"), QStringLiteral("Absender identisch"),
              [this] { MarkRowsLikeCurrent(MailColumn::From, false); });
    AddAction(FSelectMenu, QStringLiteral("miUnselectSubject"), QStringLiteral("Betreff identisch"),
              [this] { MarkRowsLikeCurrent(MailColumn::Subject, false); });
    AddAction(FSelectMenu, QStringLiteral("miUnselectAccount"), QStringLiteral("Konto identisch"),
              [this] { MarkRowsLikeCurrent(MailColumn::Account, false); });
    FSelectMenu->addSeparator();
    AddAction(FSelectMenu, QStringLiteral("miInvert"), QStringLiteral("Umkehren"),
              [this] { InvertRows(); });
    connect(FSelectMenu, &QMenu::aboutToShow, this, [this] {
        // Without message rows every entry is disabled; with them all but the two captions and the line.
        const bool any = FGrid->Model().rowCount() > 0;
        const QList<QAction*> actions = FSelectMenu->actions();
        // Indices follow the order of the actions added above: 0 is the "Auswahl" section, 6 the
        // "Abwahl" section and 11 the separator before "Umkehren". Adding an item shifts these
        // numbers.
        for (int i = 0; i < actions.size(); ++i)
            actions[i]->setEnabled(any && i != 0 && i != 6 && i != 11);
    });

    FRowMenu = new QMenu(this);
    FRowMenu->setObjectName(QStringLiteral("pmMailEdit"));
    FRowMenu->setTitle(QStringLiteral("Aktionen"));
    // Checkable: UpdateEnabling ticks it to match the focused message's protection. It must stay
    // the first action of the menu, because UpdateEnabling reads items[0].
    QAction* protect = AddAction(FRowMenu, QStringLiteral("miProtect"), QStringLiteral("   Schutz vor Löschen"),
                                 [this] { ToggleProtection(); });
    protect->setCheckable(true);
    FRowMenu->addSeparator();
    QMenu* learn = FRowMenu->addMenu(QStringLiteral("   Lerne"));
    learn->setObjectName(QStringLiteral("miLearn"));
    AddAction(learn, QStringLiteral("miLearnSpam"), QStringLiteral("   unerwünschte Mail"), [this] {
        // The third argument says whether the focused row is also selected. The last argument is
        // false for unwanted mail and true for wanted mail.
        LearnFromMailList(FCore, FocusedMail(), FocusedRowSelected(), false);
    });
    AddAction(learn, QStringLiteral("miLearnGood"), QStringLiteral("   erwünschte Mail"), [this] {
        LearnFromMailList(FCore, FocusedMail(), FocusedRowSelected(), true);
    });
    QMenu* rules = FRowMenu->addMenu(QStringLiteral("   Regeln"));
    rules->setObjectName(QStringLiteral("miRules"));
    const struct
    {
        const char* caption;
        const char* entries[3];
        int kinds[3];
    } ruleMenus[] = {
        {"Neu Absender ...",
         {"Nachricht von Absender ...", "Nachricht von Absender automatisch löschen",
          "Nachricht von Absender als Spam markieren"},
         {3, 2, 1}},
        {"Neu Betreff ...",
         {"Nachricht mit Betreff ...", "Nachricht mit Betreff automatisch löschen",
          "Nachricht mit Betreff als Spam markieren"},
         {6, 5, 4}},
        {"Neu Empfänger ...",
         {"Nachricht mit Empfänger ...", "Nachricht mit Empfänger automatisch löschen ...",
          "Nachricht mit Empfänger als Spam markieren ..."},
         {7, 8, 9}},
    };
    // Each group maps its three entries to rule kinds in order; for example, the sender entries
    // are kinds 3, 2 and 1. Actions are named miRule followed by the kind.
    for (const auto& group : ruleMenus) {
        QMenu* sub = rules->addMenu(QString::fromUtf8(group.caption));
        for (int i = 0; i < 3; ++i) {
            const int kind = group.kinds[i];
            AddAction(sub, QStringLiteral("miRule%1").arg(kind), QString::fromUtf8(group.entries[i]),
                      [this, kind] { DeriveRuleCommand(kind); });
        }
    }
    QMenu* friendFoe = FRowMenu->addMenu(QStringLiteral("   Freund-Feind"));
    friendFoe->setObjectName(QStringLiteral("miFriendFoe"));
    AddAction(friendFoe, QStringLiteral("miAddFriend"), QStringLiteral("   Absender zur Freund-Liste"),
              [this] { AddSendersToList(true, false); });
    AddAction(friendFoe, QStringLiteral("miAddFoe"), QStringLiteral("   Absender zur Feind-Liste"),
              [this] { AddSendersToList(false, false); });
    FRowMenu->addSeparator();
    AddAction(FRowMenu, QStringLiteral("miDelete"), QStringLiteral("   Löschen"), [this] { DeleteSelection(); });
    FRowMenu->addSeparator();
    AddAction(FRowMenu, QStringLiteral("miPreview"), QStringLiteral("   Vorschau"), [this] { Preview(); });
    FRowMenu->addSeparator();
    QMenu* select = FRowMenu->addMenu(QStringLiteral("   Auswahl"));
    select->setObjectName(QStringLiteral("miSelect"));
    AddAction(select, QStringLiteral("miRowSelectSpam"), QStringLiteral("Spam"), [this] { MarkSpamRows(); });
    AddAction(select, QStringLiteral("miRowSelectAll"), QStringLiteral("Alle"),
              [this] { MarkAllRows(true); });
    AddAction(select, QStringLiteral("miRowSelectNone"), QStringLiteral("Keine"),
              [this] { MarkAllRows(false); });
    select->addSeparator();
    AddAction(select, QStringLiteral("miRowInvert"), QStringLiteral("Umkehren"),
              [this] { InvertRows(); });
    FRowMenu->addSeparator();
    AddAction(FRowMenu, QStringLiteral("miReapply"), QStringLiteral("   Filter neu anwenden"),
              [this] { FCore.Classifier().ReapplyAllFilters(); });
    FRowMenu->addSeparator();
    AddAction(FRowMenu, QStringLiteral("miHowRated"), QStringLiteral("   Wie bewertet?"), [this] {
        // The selected count is read when the item is chosen and passed together with the focused
        // message, which may be null.
        const int selected = FGrid->SelectedRowCount();
        RunSingle([this, selected](const TMailInformation* mail) { FCore.Classifier().ShowHowRated(mail, selected); });
    });
    // Only ever from this item, for one message row: a bounce usually reaches an innocent person.
    AddAction(FRowMenu, QStringLiteral("miBounce"), QStringLiteral("   Bounce..."), [this] { Bounce(); });

    // "Aktion": the same commands for every ticked message.
    FActionsMenu = new QMenu(this);
    FActionsMenu->setObjectName(QStringLiteral("pmActions"));
    FActionsMenu->setTitle(QStringLiteral("Aktion"));
    QMenu* tickedRules = FActionsMenu->addMenu(QStringLiteral("   Regeln"));
    tickedRules->setObjectName(QStringLiteral("miTickedRules"));
    const struct
    {
        const char* caption;
        int kind;
    } tickedKinds[] = {{"Nachricht von Absender automatisch löschen", 2},
                       {"Nachricht von Absender als Spam markieren", 1},
                       {"Nachricht mit Betreff automatisch löschen", 5},
                       {"Nachricht mit Betreff als Spam markieren", 4},
                       {"Nachricht mit Empfänger automatisch löschen ...", 8},
                       {"Nachricht mit Empfänger als Spam markieren ...", 9}};
    // Only six of the nine kinds appear here. The general "..." kinds 3, 6 and 7 are offered only
    // for the focused row.
    for (const auto& entry : tickedKinds) {
        const int kind = entry.kind;
        AddAction(tickedRules, QStringLiteral("miTickedRule%1").arg(kind), QString::fromUtf8(entry.caption),
                  [this, kind] { DeriveRulesForTicked(kind); });
    }
    QMenu* tickedLists = FActionsMenu->addMenu(QStringLiteral("   Freund-Feind"));
    tickedLists->setObjectName(QStringLiteral("miTickedFriendFoe"));
    AddAction(tickedLists, QStringLiteral("miTickedFriend"), QStringLiteral("   Absender zur Freund-Liste"),
              [this] { AddSendersToList(true, true); });
    AddAction(tickedLists, QStringLiteral("miTickedFoe"), QStringLiteral("   Absender zur Feind-Liste"),
              [this] { AddSendersToList(false, true); });
    FActionsMenu->addSeparator();
    AddAction(FActionsMenu, QStringLiteral("miActionsReapply"), QStringLiteral("   Filter neu anwenden"),
              [this] { FCore.Classifier().ReapplyAllFilters(); });
}

// Rebuilt from the core's menu items each time it opens. Separators are copied, submenus are
// filled recursively through fill (the lambda refers to itself by reference), and every other item
// becomes an account entry.
void TMailPage::FillAccountMenu()
{
    FAccountMenu->clear();
    const std::function<void(QMenu*, const std::vector<TAccountMenuItem>&)> fill =
        [this, &fill](QMenu* menu, const std::vector<TAccountMenuItem>& items) {
            for (const TAccountMenuItem& item : items) {
                if (item.Kind == TAccountMenuItem::Separator) {
                    menu->addSeparator();
                } else if (item.Kind == TAccountMenuItem::Submenu) {
                    fill(menu->addMenu(item.Caption), item.Children);
                } else {
                    QString caption = item.Caption;
                    // Doubling '&' keeps an ampersand in an account name visible instead of
                    // turning it into a mnemonic.
                    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
                    // The item is copied into the lambda because the vector from AccountMenuItems
                    // is gone by the time the entry is chosen.
                    const TAccountMenuItem copy = item;
                    // The account is found again by its position when the entry is chosen.
                    AddAction(menu, QStringLiteral("miAccount%1").arg(item.AccountPosition), caption,
                              [this, copy] { ActivateAccountMenuItem(FCore, copy); });
                }
            }
        };
    fill(FAccountMenu, AccountMenuItems(FCore, false));
}

bool TMailPage::eventFilter(QObject* watched, QEvent* event)
{
    // Hovering opens the menu only when there is more than one account, the menu is closed and the
    // page is visible.
    if (watched == FCheckButton && event->type() == QEvent::Enter && FCore.AccountCount() > 1 &&
        !FAccountMenu->isVisible() && isVisible()) {
        // The menu also opens on hover, as the account menu of the toolbar always did.
        QTimer::singleShot(0, this, [this] {
            if (FCheckButton->underMouse())
                FCheckButton->showMenu();
        });
    }
    if (watched == FFastSelect && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Every key typed in the search field counts as user activity.
        RestartClickBlocker();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter ticks matching rows and Ctrl+Enter unticks them, both additively. The term
            // stays and is selected, so new typing replaces it. Returning true keeps the key from
            // the line edit.
            FastSelectCommand(!(key->modifiers() & Qt::ControlModifier), true);
            FFastSelect->selectAll();
            return true;
        }
    }
    if (watched == FGrid->View() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete removes the ticked rows, Ctrl+Delete the spam rows; either way the key is
        // consumed.
        if (key->key() == Qt::Key_Delete) {
            if (key->modifiers() & Qt::ControlModifier)
                DeleteSpamRows();
            else
                DeleteSelection();
            return true;
        }
        // Space without modifiers toggles the current row's mark directly, without the undo
        // snapshot MarkCommand takes. The key is consumed even when no row is current.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            const int row = FGrid->CurrentRow();
            if (row >= 0) {
                TMailListRow& r = FGrid->Model().MutableRows()[static_cast<size_t>(row)];
                r.Checked = !r.Checked;
                FGrid->Model().MarksChanged();
                UpdateStatistics();
                UpdateEnabling();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMailPage::ShowRowMenu(const QPoint& position)
{
    QTableView* view = FGrid->View();
    const QPoint global = view->viewport()->mapToGlobal(position);
    // Shift with a selection opens the select menu instead. Otherwise enabling is refreshed first,
    // so the row menu's items and its protection tick match the current row.
    if ((QApplication::keyboardModifiers() & Qt::ShiftModifier) && FGrid->SelectedRowCount() > 0) {
        FSelectMenu->exec(global);
        return;
    }
    UpdateEnabling();
    FRowMenu->exec(global);
}

void TMailPage::RefreshMailList()
{
    // Rebuilds the rows from the core and restores the sort indicator. SortSettings is clamped to
    // 0..SpamPoints, so a stored value out of range still names a column. The account tab is
    // updated only when accounts exist. Pending mail events then run, and finally every message is
    // marked as seen.
    FGrid->SetRows(MailList::Build(FCore));
    FGrid->View()->horizontalHeader()->setSortIndicator(
        std::clamp(FCore.Options.SortSettings, 0, MailColumn::SpamPoints),
        FCore.Options.SortDirection ? Qt::AscendingOrder : Qt::DescendingOrder);
    UpdateStatistics();
    UpdateSubjectStrip();
    UpdateEnabling();
    if (FCore.AccountCount() > 0)
        FWindow.UpdateAccountTab(FCore.AccountCount(), false);
    ProcessMailEvents(FCore);
    FCore.MarkAllSeen();
}

void TMailPage::ClearMailList()
{
    FGrid->SetRows({});
    UpdateStatistics();
    UpdateEnabling();
}

void TMailPage::UpdateStatistics()
{
    const TMailListRows& rows = FGrid->Model().Rows();
    // The total counts the core's messages, while the spam and marked counts come from the grid
    // rows. With no messages the subject strip is emptied, because UpdateSubjectStrip leaves old
    // text in place when no row is current.
    const int messages = MailList::CountMessages(FCore);
    SetIndicator(FIndiNormal, messages);
    SetIndicator(FIndiSpam, MailList::CountSpamRows(rows));
    SetIndicator(FIndiDeleted, MailList::CountMarked(rows));
    if (messages == 0)
        FSubject->clear();
}

void TMailPage::ShowAccountSummary(bool onlyAccountsWithMail, bool silent, bool forcePopup)
{
    // The name column was 75 pixels of a small 8-point font: scaled to about 18 average characters here.
    const QFontMetrics metrics(font());
    const double scale = metrics.averageCharWidth() * 18 / 75.0;
    // Example: an average character width of 6 pixels gives a scale of 6*18/75 = 1.44, so text 144
    // pixels wide counts as 100 of the old units.
    const MailList::TAccountSummary summary =
        MailList::AccountSummary(FCore, onlyAccountsWithMail, [&metrics, scale](const QString& text) {
            return static_cast<int>(metrics.horizontalAdvance(text) / scale);
        });
    SetBadge(summary.NewMessages);
    // The status line is updated only when the popup was not forced.
    const bool popup = MailList::SummaryPopupWanted(FCore, summary, silent, forcePopup);
    if (popup)
        FWindow.ShowPopup(QStringLiteral("E-Mail Nachricht"), summary.PopupBody, TPopupPreset::Summary);
    if (!forcePopup)
        FWindow.SetStatusText(summary.StatusText);
}

void TMailPage::SetBadge(int newMessages)
{
    // Negative counts show as no badge. The tray icon is always updated. The tab widget is looked
    // for two parents up, and its caption becomes, for example, "E-Mails (3)".
    FBadge = std::max(newMessages, 0);
    FWindow.UpdateTrayIcon();
    if (auto* tabs = qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
        const int index = tabs->indexOf(this);
        if (index >= 0)
            tabs->setTabText(index, FBadge > 0 ? QStringLiteral("E-Mails (%1)").arg(FBadge) : QStringLiteral("E-Mails"));
    }
}

TMailRows TMailPage::MailRows() const
{
    return MailList::ToMailRows(FGrid->Model().Rows());
}

bool TMailPage::SelectMailRow(int accountNumber, int position)
{
    // Account numbers count from 1, but rows store positions from 0. Returns false when no row has
    // that account and position.
    const int row = FGrid->Model().RowOf(accountNumber - 1, position);
    if (row < 0)
        return false;
    FGrid->SelectRow(row);
    return true;
}

void TMailPage::AddMiniLog(const QString& caption, const QString& text, const QString& link, uint32_t color)
{
    // Captions and texts are the program's own HTML; a subject or account name inside them is escaped
    // by the caller that took it from a message.
    const QString time = DateText::FormatTime(FCore.Now().time()) + QLatin1Char(' ');
    // The new line goes into FMiniLogLines, and the whole list is set again as HTML every time.
    MailList::PushMiniLogLine(FMiniLogLines, MailList::MiniLogLine(time, caption, text, link, color));
    FMiniLog->setHtml(FMiniLogLines.join(QString()));
}

void TMailPage::ShowStopButton(bool visible)
{
    FStopButton->setVisible(visible);
}

void TMailPage::ShowProgress(int position, int maximum)
{
    // A maximum of 0 or less hides both bars. The position is clamped into 0..maximum, so 12 of 10
    // shows as full.
    FProgress->setVisible(maximum > 0);
    if (maximum > 0) {
        FProgress->setMaximum(maximum);
        FProgress->setValue(std::clamp(position, 0, maximum));
    }
    // The "E-Mails" tab carries the same progress, so it shows on every page.
    auto* tabs = qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    // When the page is not a tab of a tab widget, only the bar on the statistics panel is updated.
    const int index = tabs ? tabs->indexOf(this) : -1;
    if (index < 0)
        return;
    // The tab's bar is created once, on the first call while the page is a tab, and then stays the
    // tab's right-side button.
    if (!FTabProgress) {
        FTabProgress = new QProgressBar(tabs);
        FTabProgress->setObjectName(QStringLiteral("pbMailTab"));
        FTabProgress->setAccessibleName(QStringLiteral("Fortschritt der Prüfung"));
        FTabProgress->setTextVisible(false);
        FTabProgress->setFixedSize(40, 10);
        tabs->tabBar()->setTabButton(index, QTabBar::RightSide, FTabProgress);
    }
    FTabProgress->setVisible(maximum > 0);
    if (maximum > 0) {
        FTabProgress->setMaximum(maximum);
        FTabProgress->setValue(std::clamp(position, 0, maximum));
    }
}

void TMailPage::ShowCheckTime(const QString& time)
{
    FCheckTime->setText(time);
    FCheckTime->setAccessibleName(QStringLiteral("Geprüft: ") + time);
}

void TMailPage::ShowKnowledge(const QString& text)
{
    FKnowledge->setText(text);
    FKnowledge->setAccessibleName(text);
}

void TMailPage::ShowSettingHint(TSettingHint hint, bool visible)
{
    // Indices follow the link order set up in BuildTitlePanel. Other hints change nothing here.
    switch (hint) {
    case TSettingHint::NoneIsFoe: FHintLinks[0]->setVisible(visible); break;
    case TSettingHint::FoesDeleted: FHintLinks[1]->setVisible(visible); break;
    case TSettingHint::SpamDeleted: FHintLinks[2]->setVisible(visible); break;
    default: break;
    }
}

void TMailPage::ApplyColumnSettings(const TOptions& o)
{
    // Columns without a setting, the subject among them, stay shown.
    std::array<bool, MailColumn::Count> shown{};
    shown.fill(true);
    shown[MailColumn::From] = o.ShowColFrom;
    shown[MailColumn::To] = o.ShowColTo;
    shown[MailColumn::Received] = o.ShowColReceived;
    shown[MailColumn::Size] = o.ShowColSize;
    shown[MailColumn::Account] = o.ShowColAccount;
    shown[MailColumn::Attachment] = o.ShowColAttachments;
    shown[MailColumn::Bayes] = o.ShowColBayesPoints;
    shown[MailColumn::SpamPoints] = o.ShowColSpamPoints;
    FGrid->ApplyColumns(shown);
    std::array<int, MailColumn::Count> widths{};
    // Stored widths fill the columns from the first one, and any columns beyond them stay 0.
    std::copy(o.MailTableWidths.begin(), o.MailTableWidths.end(), widths.begin());
    FGrid->ApplyWidths(widths);
    const int column = std::clamp(o.SortSettings, 0, MailColumn::SpamPoints);
    // The sort column is clamped as in RefreshMailList, and the view is sorted by it, not only
    // marked.
    FGrid->View()->sortByColumn(column, o.SortDirection ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TMailPage::ApplyLayout(const TOptions& o)
{
    FGrid->SetSearchBarVisible(o.SearchFooter);
    // Hiding the title panel also hides its setting hints, the update banner and the level link.
    FTitlePanel->setVisible(!o.HideTitle);
    FStatisticsPanel->setVisible(!o.HideStatistik);
    UpdateLevelLabel();
}

void TMailPage::CollectWidths(TOptions& o) const
{
    const auto widths = FGrid->Widths();
    for (int column = 0; column < MailColumn::Count; ++column) {
        // Only positive widths are stored, and never the subject's, so a width of 0 does not
        // overwrite the saved value.
        if (widths[static_cast<size_t>(column)] > 0 && column != MailColumn::Subject)
            o.MailTableWidths[static_cast<size_t>(column)] = widths[static_cast<size_t>(column)];
    }
}

void TMailPage::UpdateLevelLabel()
{
    const QString caption = QStringLiteral("Schutzstufe %1").arg(FCore.Options.FilterLevel);
    // Rebuilt in bold with the same link form as MakeLink. The caption is only a number and fixed
    // text, so it is not escaped.
    FLevelLabel->setText(QStringLiteral("<a href=\"go\" style=\"color:#000080; text-decoration:none\"><b>%1</b></a>")
                             .arg(caption));
    FLevelLabel->setAccessibleName(caption);
}

void TMailPage::UpdateEnabling()
{
    const TMailListRows& rows = FGrid->Model().Rows();
    const bool anyRows = !rows.empty();
    const int current = FGrid->CurrentRow();
    const int selected = FGrid->SelectedRowCount();
    // focused needs a current row and some selection; single also needs exactly one selected row.
    const bool focused = current >= 0 && selected > 0;
    const bool single = focused && selected == 1;
    // Deleting the selection needs a ticked row. The other list buttons only need rows to exist.
    FCleanMails->setEnabled(MailList::AnyRowMarked(rows));
    FCleanSpam->setEnabled(anyRows);
    FSelectAll->setEnabled(anyRows);
    FSelectSpam->setEnabled(anyRows);
    FInvert->setEnabled(anyRows);
    FPreview->setEnabled(single);
    FReply->setEnabled(single);
    const QList<QAction*> items = FRowMenu->actions();
    // Items 1 and 2 (separator, "Lerne") follow any selection, the rest a single focused row.
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isSeparator())
            continue;
        // Everything except the "Lerne" entry, including Auswahl, reapply and Bounce, needs a
        // single focused row.
        items[i]->setEnabled(i == 2 ? focused : single);
    }
    if (!items.isEmpty()) {
        const TMailInformation* mail = FocusedMail();
        // The protection tick shows the focused message's flag and is cleared when the row's
        // message no longer matches.
        items[0]->setChecked(mail && mail->IsProtected);
    }
}

void TMailPage::UpdateSubjectStrip()
{
    // With no current row the previous subject stays; UpdateStatistics clears it only when there
    // are no messages.
    const TMailListRow* row = FGrid->Model().RowAt(FGrid->CurrentRow());
    if (row) {
        FSubject->setText(row->Subject);
        FSubject->setAccessibleName(QStringLiteral("Betreff: ") + row->Subject);
    }
}

void TMailPage::RestartClickBlocker()
{
    FCore.FUserBusy = true;
    FClickBlocker->start();
}

const TMailInformation* TMailPage::FocusedMail() const
{
    // Finds the message again from the row: the account number is the position plus 1, and the
    // message index is MailNumber minus 1.
    const TMailListRow* row = FGrid->Model().RowAt(FGrid->CurrentRow());
    if (!row)
        return nullptr;
    const TAccount* account = FCore.AccountByNumber(row->AccountPosition + 1);
    const TMailInformation* mail = account ? account->Mails.Items(row->MailNumber - 1) : nullptr;
    // The UID must still match, so a row left from before the messages moved gives null rather
    // than a different message.
    return mail && mail->UID == row->Uid ? mail : nullptr;
}

bool TMailPage::FocusedRowSelected() const
{
    return FGrid->IsRowSelected(FGrid->CurrentRow());
}

void TMailPage::RunSingle(const std::function<void(const TMailInformation*)>& command)
{
    // The command receives the focused message or null and must handle null.
    command(FocusedMail());
}

void TMailPage::DeriveRuleCommand(int kind)
{
    // Stops when DeriveRuleAsk returns false. Kinds for which OpensEditor holds then show the
    // rules page. Only kind 1, "als Spam markieren" for the sender, reclassifies every message at
    // the rules stage.
    if (!DeriveRuleAsk(FCore, kind, FocusedMail()))
        return;
    if (RuleDerive::OpensEditor(kind))
        FWindow.ShowPage(TPageId::RulesRules);
    if (kind == 1)
        FCore.Classifier().ClassifyAll(Stage::Rules);
}

void TMailPage::DeriveRulesForTicked(int kind)
{
    // Copies first: saving each rule pumps events, and the rows may be rebuilt meanwhile.
    std::vector<TMailInformation> ticked;
    for (const TMailListRow& row : FGrid->Model().Rows()) {
        if (!row.Checked)
            continue;
        const TAccount* account = FCore.AccountByNumber(row.AccountPosition + 1);
        const TMailInformation* mail = account ? account->Mails.Items(row.MailNumber - 1) : nullptr;
        // Only rows whose message still matches by UID are copied.
        if (mail && mail->UID == row.Uid)
            ticked.push_back(*mail);
    }
    for (const TMailInformation& mail : ticked)
        DeriveRule(FCore, kind, mail);
    // Reclassifies once after all the rules, and only when some message was ticked.
    if (!ticked.empty())
        FCore.Classifier().ClassifyAll(Stage::Rules);
}

void TMailPage::AddSendersToList(bool friends, bool ticked)
{
    TFriendFoeLists& lists = FCore.Classifier().Lists;
    if (!ticked) {
        const TMailInformation* mail = FocusedMail();
        // The lists are told whether a focused message exists; without one the address passed is
        // empty.
        lists.AddSenderOfFocusedMail(mail != nullptr, mail ? mail->FromAddress() : QString(), friends);
        return;
    }
    QStringList senders;
    for (const TMailListRow& row : FGrid->Model().Rows()) {
        if (!row.Checked)
            continue;
        const TAccount* account = FCore.AccountByNumber(row.AccountPosition + 1);
        const TMailInformation* mail = account ? account->Mails.Items(row.MailNumber - 1) : nullptr;
        if (mail && mail->UID == row.Uid)
            senders.append(mail->FromAddress());
    }
    lists.AddSendersOfTickedMails(senders, friends);
}

void TMailPage::ToggleProtection()
{
    const TMailListRow* row = FGrid->Model().RowAt(FGrid->CurrentRow());
    if (!row)
        return;
    TAccount* account = FCore.AccountByNumber(row->AccountPosition + 1);
    TMailInformation* mail = account ? account->Mails.Items(row->MailNumber - 1) : nullptr;
    if (!mail || mail->UID != row->Uid)
        return;
    // Flips the flag on the core's message, then rebuilds the list so the row and the menu tick
    // show the change.
    mail->IsProtected = !mail->IsProtected;
    RefreshMailList();
}

void TMailPage::ShowUpdateBanner(const QString& url)
{
    const QString text = QStringLiteral("Neue Version verfügbar ...");
    // Without a URL the banner is plain bold text. With one, the escaped URL becomes the href and
    // the tooltip. Each call replaces the previous text.
    FUpdateBanner->setText(url.isEmpty() ? QStringLiteral("<b style=\"color:#ffffff\">%1</b>").arg(text)
                                         : QStringLiteral("<a href=\"%1\" style=\"color:#ffffff; font-weight:bold; "
                                                          "text-decoration:none\">%2</a>")
                                               .arg(url.toHtmlEscaped(), text));
    FUpdateBanner->setToolTip(url);
    FUpdateBanner->setVisible(true);
}

void TMailPage::CheckAllAccounts()
{
    ::CheckAllAccounts(FCore);
}

void TMailPage::PressStop()
{
    // While mail events are being played back, STOP ends that playback; otherwise it goes to the
    // core's stop.
    if (FCore.FPlayingEvents)
        StopMailEvents(FCore);
    else
        ::PressStop(FCore);
}

void TMailPage::DeleteSelection()
{
    // The deletion works on a copy of the grid rows. The summary afterwards covers all accounts,
    // runs silently and updates the status line.
    TMailRows rows = MailRows();
    DeleteSelectedCommand(FCore, rows);
    ShowAccountSummary(false, true, false);
}

void TMailPage::DeleteSpamRows()
{
    // Does nothing while the core is busy.
    if (FCore.FBusy)
        return;
    // The rows to go are ticked in the grid while the question is asked.
    for (TMailListRow& row : FGrid->Model().MutableRows()) {
        if (row.Image == MailImage::Spam || row.Image == MailImage::Foe || row.Image == MailImage::Suspicious)
            row.Checked = true;
    }
    FGrid->Model().MarksChanged();
    UpdateStatistics();
    TMailRows rows = MailRows();
    // FBusy is set for the deletion and then cleared, not restored. After that the classifier's
    // deferred work runs.
    FCore.FBusy = true;
    DeleteSpam(FCore, rows);
    FCore.FBusy = false;
    FCore.Classifier().RunDeferred();
    ShowAccountSummary(false, true, false);
}

void TMailPage::Preview()
{
    if (FCore.FBusy)
        return;
    const TMailListRow* row = FGrid->Model().RowAt(FGrid->CurrentRow());
    // With no current row an error is shown, and nothing is fetched.
    if (!row) {
        FWindow.ShowError(QStringLiteral("<b>Keine Nachricht ausgewählt!</b>"));
        return;
    }
    const int accountNumber = row->AccountPosition + 1;
    const int messageNumber = row->MailNumber;
    const qint64 size = row->SizeValue;
    // Values are copied out of the row before the fetch, which may replace the rows.
    // ConfirmLargeMessage decides by size whether to go on, and FBusy is cleared afterwards in
    // either case.
    FCore.FBusy = true;
    if (ConfirmLargeMessage(FCore, size))
        FetchForViewer(FCore, accountNumber, messageNumber, size);
    FCore.FBusy = false;
    ShowAccountSummary(false, true, false);
}

void TMailPage::Bounce()
{
    const TMailListRow* row = FGrid->Model().RowAt(FGrid->CurrentRow());
    // Needs a current row and exactly one selected row.
    if (!row || FGrid->SelectedRowCount() != 1) {
        FWindow.ShowError(QStringLiteral("Keine Nachricht ausgewählt!"));
        return;
    }
    // Copies: the bounce pumps events, and a rebuild discards the rows.
    const int accountPosition = row->AccountPosition;
    const int messagePosition = row->MailNumber;
    const QString uid = row->Uid;
    ::Bounce::BounceMessage(FCore, accountPosition, messagePosition, uid);
}

void TMailPage::MarkCommand(const std::function<void(TMailListRows&)>& command)
{
    TMailListRows& rows = FGrid->Model().MutableRows();
    // Every mark command first takes an undo snapshot of each row's UID and mark, so only the last
    // command can be undone.
    FUndoMarks.clear();
    for (const TMailListRow& row : rows)
        FUndoMarks.emplace_back(row.Uid, row.Checked);
    command(rows);
    FGrid->Model().MarksChanged();
    UpdateStatistics();
    UpdateEnabling();
}

void TMailPage::MarkAllRows(bool state)
{
    MarkCommand([state](TMailListRows& rows) { MailList::MarkAll(rows, state); });
}

void TMailPage::MarkSpamRows()
{
    const bool foesAreSpam = FCore.Options.BlackListedSpam;
    MarkCommand([foesAreSpam](TMailListRows& rows) { MailList::MarkSpam(rows, foesAreSpam); });
}

void TMailPage::InvertRows()
{
    MarkCommand([](TMailListRows& rows) { MailList::InvertMarks(rows); });
}

void TMailPage::UndoMarks()
{
    // Marks are restored by UID, so rows still present get their old mark even after a rebuild or
    // reordering. Rows added since then keep their marks, and the snapshot is used only once.
    if (FUndoMarks.empty())
        return;
    TMailListRows& rows = FGrid->Model().MutableRows();
    for (const auto& [uid, checked] : FUndoMarks) {
        for (TMailListRow& row : rows) {
            if (row.Uid == uid)
                row.Checked = checked;
        }
    }
    FUndoMarks.clear();
    FGrid->Model().MarksChanged();
    UpdateStatistics();
    UpdateEnabling();
}

void TMailPage::FastSelectCommand(bool state, bool additive)
{
    const QString term = FFastSelect->text();
    const auto shown = FGrid->ShownColumns();
    // Captures by reference; MarkCommand calls the lambda before returning. The term and the shown
    // columns go to MailList::FastSelect.
    MarkCommand([&](TMailListRows& rows) { MailList::FastSelect(rows, term, state, additive, shown); });
}

void TMailPage::MarkRowsLikeCurrent(int column, bool state)
{
    // current is -1 when no row is current, and it is passed on as it is.
    const int current = FGrid->CurrentRow();
    MarkCommand([&](TMailListRows& rows) { MailList::MarkRowsLike(rows, current, column, state); });
}
