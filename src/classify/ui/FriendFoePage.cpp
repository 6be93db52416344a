// SPDX-License-Identifier: GPL-3.0-or-later
#include "classify/ui/FriendFoePage.h"

#include "app/ImportCommands.h"
#include "app/Settings.h"
#include "classify/Classifier.h"
#include "classify/FriendFoeLists.h"
#include "core/PravonCore.h"
#include "core/ui/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


TFriendFoePage::TFriendFoePage(TPravonCore& core, QWidget* parent) : QWidget(parent), FCore(core)
{
    FFriends = MakeList(QStringLiteral("lbWhiteList"), QStringLiteral("Freunde"));
    FFoes = MakeList(QStringLiteral("lbBlackList"), QStringLiteral("Feinde"));

    FToFriends = MakeRadioButton(this, QStringLiteral("rbWhiteList"), QStringLiteral("zur Freund-Liste"));
    FToFoes = MakeRadioButton(this, QStringLiteral("rbBlackList"), QStringLiteral("zur Feind-Liste"));
    // The checked button picks the target list for manual entries and address book imports. It is
    // not stored in the options.
    FToFriends->setChecked(true);
    QPushButton* newAddress = MakeButton(this, QStringLiteral("btnNewAddress"), QStringLiteral("Neue E-Mail Adresse..."));
    // true adds an e-mail address and false adds a domain; both use the list chosen by the radio
    // buttons.
    connect(newAddress, &QPushButton::clicked, this, [this] { AddByHand(true); });
    QPushButton* newDomain = MakeButton(this, QStringLiteral("btnNewDomain"), QStringLiteral("Neue Domäne..."));
    connect(newDomain, &QPushButton::clicked, this, [this] { AddByHand(false); });

    FRulesForFriends = MakeCheckBox(this, QStringLiteral("chkRulesWhiteList"), QStringLiteral("Regeln auf Freunde anwenden"));
    connect(FRulesForFriends, &QCheckBox::toggled, this, [this](bool on) { FCore.Options.RulesForFriends = on; });
    FNoneIsFoe = MakeCheckBox(this, QStringLiteral("chknoneisfoe"), QStringLiteral("Wer nicht Freund ist, ist Feind"));
    connect(FNoneIsFoe, &QCheckBox::toggled, this, [this](bool on) {
        FCore.Options.NoneIsFoe = on;
        // Both this box and the spam choice below refresh the setting hints after writing their
        // option.
        RefreshSettingHints(FCore);
    });
    FFoesAsSpam = MakeRadioButton(this, QStringLiteral("rbBlackListSpam"), QStringLiteral("als Spam markieren"));
    FFoesDeleted = MakeRadioButton(this, QStringLiteral("rbBlackListDelete"), QStringLiteral("löschen"));
    // Two choices on one page: each pair excludes only its own partner.
    for (auto [first, second] : {std::pair{FToFriends, FToFoes}, std::pair{FFoesAsSpam, FFoesDeleted}}) {
        // Without the groups, all four radio buttons would exclude one another, because they share
        // one parent.
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }
    // Only the spam button is connected. Choosing "löschen" unchecks it, which stores false here.
    connect(FFoesAsSpam, &QRadioButton::toggled, this, [this](bool on) {
        FCore.Options.BlackListedSpam = on;
        RefreshSettingHints(FCore);
    });

    auto* lists = new QGridLayout;
    auto* friendsLabel = new QLabel(QStringLiteral("Freunde"), this);
    friendsLabel->setBuddy(FFriends);
    auto* foesLabel = new QLabel(QStringLiteral("Feinde"), this);
    foesLabel->setBuddy(FFoes);
    lists->addWidget(friendsLabel, 0, 0);
    lists->addWidget(foesLabel, 0, 1);
    lists->addWidget(FFriends, 1, 0);
    lists->addWidget(FFoes, 1, 1);
    auto* entry = new QHBoxLayout;
    entry->addWidget(newAddress);
    entry->addWidget(newDomain);
    entry->addWidget(FToFriends);
    entry->addWidget(FToFoes);
    entry->addStretch(1);
    auto* treatment = new QHBoxLayout;
    treatment->addWidget(new QLabel(QStringLiteral("Nachrichten von Feinden:"), this));
    treatment->addWidget(FFoesAsSpam);
    treatment->addWidget(FFoesDeleted);
    treatment->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(entry);
    layout->addWidget(FRulesForFriends);
    layout->addWidget(FNoneIsFoe);
    layout->addLayout(treatment);
    layout->addWidget(MakeImportPanel());
    // The import asks for a file through this callable instead of opening a dialog itself. It must
    // be set before any import click.
    chooseFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(window(), title, folder, filter);
    };
    Refresh();
}

QWidget* TFriendFoePage::MakeImportPanel()
{
    auto* panel = new QGroupBox(QStringLiteral("-- Import aus Adressbuch --"), this);
    panel->setObjectName(QStringLiteral("pnlImportAddressBook"));
    QPushButton* thunderbird = MakeButton(panel, QStringLiteral("btn3"), QStringLiteral("Thunderbird"),
                                          QStringLiteral("Import einer Adressbuchdatei"));
    // The clicked signal carries no modifiers, so the Shift state is read at the moment of the
    // click.
    connect(thunderbird, &QPushButton::clicked, this,
            [this] { btn3Click(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
    QPushButton* outlook = MakeButton(panel, QStringLiteral("btnImportFromOutlook"), QStringLiteral("Outlook"),
                                      QStringLiteral("Import einer Adressbuchdatei aus Outlook"));
    // This button stays disabled; the tooltip and the accessible description give the reason.
    outlook->setEnabled(false);
    const QString missing = QStringLiteral("Outlook gibt es unter Linux nicht: es gibt kein Adressbuch, das übernommen "
                                           "werden könnte.");
    outlook->setToolTip(missing);
    outlook->setAccessibleDescription(missing);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(thunderbird);
    row->addWidget(outlook);
    auto* note = new QLabel(QStringLiteral("Die Adressen kommen in die oben gewählte Liste (Shift+Linksklick: "
                                           "Datei selbst wählen)."),
                            panel);
    note->setObjectName(QStringLiteral("lblImportTarget"));
    note->setWordWrap(true);
    row->addWidget(note, 1);
    return panel;
}

void TFriendFoePage::btn3Click(bool shift)
{
    // The import starts from the home folder. Its target is the list chosen above, and Shift lets
    // the user pick the file, as the panel's note says. The lists are then rebuilt to show the new
    // entries.
    ImportCommands::ImportAddressBook(FCore, QDir::homePath(), chooseFile, FToFriends->isChecked(), shift);
    FillLists();
}

QListWidget* TFriendFoePage::MakeList(const QString& name, const QString& hint)
{
    auto* list = new QListWidget(this);
    list->setObjectName(name);
    list->setToolTip(hint);
    list->setAccessibleName(hint);
    // Extended selection lets "Auswahl löschen" and the Delete key remove many entries at once.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Two columns, as the entries are short.
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The object name decides which list the context menu acts on: "lbWhiteList" is the friends
    // list, and any other name is the foes list.
    const bool friends = name == QLatin1String("lbWhiteList");
    connect(list, &QListWidget::customContextMenuRequested, this,
            [this, friends](const QPoint& position) { ShowContextMenu(friends, position); });
    // With this filter installed, eventFilter sees the list's Delete and Find keys before the list
    // does.
    list->installEventFilter(this);
    return list;
}

void TFriendFoePage::Refresh()
{
    FillLists();
    const TOptions& options = FCore.Options;
    for (auto [box, value] : {std::pair{FRulesForFriends, options.RulesForFriends}, std::pair{FNoneIsFoe, options.NoneIsFoe}}) {
        const QSignalBlocker block(box);
        box->setChecked(value);
    }
    const QSignalBlocker blockSpam(FFoesAsSpam);
    const QSignalBlocker blockDelete(FFoesDeleted);
    (options.BlackListedSpam ? FFoesAsSpam : FFoesDeleted)->setChecked(true);
}

void TFriendFoePage::FillLists()
{
    // Both widgets are rebuilt from the classifier's lists, which hold the entries; the widgets
    // only show them.
    TFriendFoeLists& lists = FCore.Classifier().Lists;
    for (bool friends : {true, false}) {
        QListWidget* list = List(friends);
        const QSignalBlocker block(list);
        list->clear();
        list->addItems(lists.List(friends).Items());
        // Two columns of the list's width.
        list->setGridSize(QSize(std::max(80, list->viewport()->width() / 2 - 4), list->fontMetrics().height() + 4));
    }
}

void TFriendFoePage::showEvent(QShowEvent* event)
{
    // The mail list's menus and the imports add to the lists while this page is hidden.
    FillLists();
    QWidget::showEvent(event);
}

void TFriendFoePage::AddByHand(bool address)
{
    const bool friends = FToFriends->isChecked();
    // The prompt starts with "@" for an address and "." for a domain. The text is passed on as
    // entered, and the list's Add methods receive it without further checks.
    QString text = address ? QStringLiteral("@") : QStringLiteral(".");
    const QString caption = address ? QStringLiteral("Emailadresse eingeben") : QStringLiteral("Domainname eingeben");
    const QString example = address ? QStringLiteral("z.B. name@beispiel.de") : QStringLiteral("z.B. beispiel.de");
    // Cancelling the prompt leaves the lists unchanged.
    if (!FCore.Port().PromptText(caption, example, &text))
        return;
    TFriendFoeLists& lists = FCore.Classifier().Lists;
    if (address)
        lists.AddAddressByHand(text, friends);
    else
        lists.AddDomainByHand(text, friends);
    FillLists();
}

void TFriendFoePage::RemoveSelected(bool friends)
{
    QStringList entries;
    for (const QListWidgetItem* item : List(friends)->selectedItems())
        entries.append(item->text());
    // With nothing selected, the lists are left as they are and are not rebuilt.
    if (entries.isEmpty())
        return;
    FCore.Classifier().Lists.RemoveSelected(friends, entries);
    FillLists();
}

void TFriendFoePage::RemoveAll(bool friends)
{
    FCore.Classifier().Lists.RemoveAll(friends);
    FillLists();
}

void TFriendFoePage::AskAndFind(bool friends)
{
    QString text;
    // An empty search term is ignored in the same way as a cancelled prompt.
    if (FCore.Port().PromptText(QStringLiteral("Suchen"), QStringLiteral("Suchbegriff:"), &text) && !text.isEmpty())
        FindInList(friends, text);
}

void TFriendFoePage::FindInList(bool friends, const QString& text)
{
    QListWidget* list = List(friends);
    const int focused = list->currentRow();
    // The list's Find receives the current row and whether that row is selected, and it decides
    // from these where to start searching.
    const bool selected = focused >= 0 && list->item(focused)->isSelected();
    const int found = FCore.Classifier().Lists.List(friends).Find(text, focused, selected);
    // The selection is cleared even when nothing is found. A result outside the widget's rows,
    // such as -1, then leaves nothing selected.
    list->clearSelection();
    if (found >= 0 && found < list->count()) {
        list->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(list->item(found));
    }
}

// Each action is enabled only when it has something to work on. exec blocks until the menu closes.
void TFriendFoePage::ShowContextMenu(bool friends, const QPoint& position)
{
    QListWidget* list = List(friends);
    QMenu menu(this);
    menu.setObjectName(friends ? QStringLiteral("pmWhiteList") : QStringLiteral("pmBlackList"));
    menu.addAction(QStringLiteral("Auswahl löschen"), this, [this, friends] { RemoveSelected(friends); })
        ->setEnabled(!list->selectedItems().isEmpty());
    menu.addAction(QStringLiteral("Alle löschen"), this, [this, friends] { RemoveAll(friends); })->setEnabled(list->count() > 0);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Suchen..."), this, [this, friends] { AskAndFind(friends); });
    // The menu request reports its position in viewport coordinates, so it is mapped from the
    // viewport, not from the list.
    menu.exec(list->viewport()->mapToGlobal(position));
}

bool TFriendFoePage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == FFriends || watched == FFoes) && event->type() == QEvent::KeyPress) {
        const bool friends = watched == FFriends;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            RemoveSelected(friends);
            // Returning true consumes the key, so the list does not handle it as well.
            return true;
        }
        if (key->matches(QKeySequence::Find)) {
            AskAndFind(friends);
            return true;
        }
    }
    // Any other key, and every event of other watched objects, goes on to the default handling.
    return QWidget::eventFilter(watched, event);
}
