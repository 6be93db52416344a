// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ui/QuarantinePage.h"

#include "core/PravonCore.h"
#include "core/UiPort.h"
#include "core/ui/Controls.h"
#include "retrieval/CheckSupport.h"
#include "retrieval/ViewerFetch.h"
#include "storage/LocalMailStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The sort key lives in its own role, apart from the shown text, so "Erhalten" and "Größe" sort by
// value rather than by their text.
constexpr int kSortRole = Qt::UserRole + 1;

// Sorts by the value under kSortRole: "Erhalten" as a date (unreadable dates count as oldest), "Größe"
// as a number.
class TSortItem : public QTableWidgetItem
{
public:
    TSortItem(const QString& text, const QVariant& key) : QTableWidgetItem(text) { setData(kSortRole, key); }

    // Compares the keys, not the texts: for sizes 9 and 10 the texts put "10" first, the keys put
    // 9 first. Any key that is not a date is compared as an integer.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant a = data(kSortRole);
        const QVariant b = other.data(kSortRole);
        if (a.typeId() == QMetaType::QDateTime) {
            const QDateTime left = a.toDateTime();
            const QDateTime right = b.toDateTime();
            // When just one date is invalid, the invalid one is the lesser, so under the
            // descending sort set after reading such rows go to the end.
            if (left.isValid() != right.isValid())
                return !left.isValid();
            return left < right;
        }
        return a.toLongLong() < b.toLongLong();
    }
};

// The run function is copied into the slot, and the connection belongs to the menu, so it lasts as
// long as the menu.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const std::function<void()>& run)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, menu, [run] { run(); });
    return action;
}
} // namespace

TQuarantinePage::TQuarantinePage(TPravonCore& core, const TFileChooser* chooser, QWidget* parent)
    : QWidget(parent), FCore(core), FChooser(chooser)
{
    FGrid = new QTableWidget(0, ColCount, this);
    FGrid->setObjectName(QStringLiteral("lvLocalMails"));
    FGrid->setAccessibleName(QStringLiteral("Lokal gesicherte Nachrichten"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Von"), QStringLiteral("An"), QStringLiteral("Betreff"),
                                      QStringLiteral("Erhalten"), QStringLiteral("Größe"),
                                      QStringLiteral("Lokale Datei")});
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setWordWrap(false);
    FGrid->verticalHeader()->setVisible(false);
    // The corner button of the headers (select all) is a control of its own for a screen reader.
    if (auto* corner = FGrid->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Alle auswählen"));
    // Row height is the font's line height plus 6 pixels of room.
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    FGrid->setSortingEnabled(true);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    FGrid->installEventFilter(this);
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { PreviewCurrent(); });
    // A width the user drags is stored in the options at once. FApplyingWidths keeps ShowOptions'
    // own widened widths from being written back, and a width of 0 is never stored.
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (!FApplyingWidths && column >= 0 && column < ColCount && width > 0)
                    FCore.Options.DelMailTableWidths[static_cast<size_t>(column)] = width;
            });

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("pmLocalMails"));
    AddItem(FMenu, QStringLiteral("miExternMail"), QStringLiteral("   Vorschau"),
            [this] { PreviewCurrent(); });
    AddItem(FMenu, QStringLiteral("miRescueMail"), QStringLiteral("Retten..."), [this] { RescueCurrent(); });
    FMenu->addSeparator();
    AddItem(FMenu, QStringLiteral("miDeleteSelectedMails"), QStringLiteral("    Auswahl löschen"),
            [this] { DeleteSelected(); });
    AddItem(FMenu, QStringLiteral("miDeleteAllMails"), QStringLiteral("   Alle löschen"),
            [this] { DeleteAll(); });
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // Every item that works on one row needs a current row; "Alle löschen" stays enabled, even
        // on an empty list.
        const bool row = FGrid->currentRow() >= 0;
        const QList<QAction*> items = FMenu->actions();
        for (QAction* item : items) {
            if (!item->isSeparator() && item->objectName() != QStringLiteral("miDeleteAllMails"))
                item->setEnabled(row);
        }
        FMenu->popup(FGrid->viewport()->mapToGlobal(position));
    });

    auto* before = new QLabel(QStringLiteral("Lokal gespeicherte Nachrichten nach"), this);
    FDays = new QSpinBox(this);
    FDays->setObjectName(QStringLiteral("seOldMailsDelete"));
    FDays->setRange(0, 99999);
    FDays->setAccessibleName(QStringLiteral("Lokal gespeicherte Nachrichten nach Tagen löschen"));
    before->setBuddy(FDays);
    auto* after = new QLabel(QStringLiteral("Tagen löschen"), this);
    // Each change of the spin box goes straight into the options; ShowOptions blocks its signals
    // while loading the value, so loading writes nothing back.
    connect(FDays, &QSpinBox::valueChanged, this, [this](int days) { FCore.Options.OldMailsDelete = days; });

    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbLocalMails"));
    FProgress->setAccessibleName(QStringLiteral("Fortschritt"));
    FProgress->setRange(0, 100);
    FProgress->setVisible(false);

    QPushButton* read = MakeButton(this, QStringLiteral("btnReadLocalMails"), QStringLiteral("Einlesen"),
                                   QStringLiteral("Lokal gesicherte Nachrichten einlesen"));
    connect(read, &QPushButton::clicked, this, [this] { ReadCopies(); });

    auto* row = new QHBoxLayout;
    row->addWidget(before);
    row->addWidget(FDays);
    row->addWidget(after);
    row->addStretch(1);
    row->addWidget(FProgress);
    row->addWidget(read);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addLayout(row);
    ShowOptions();
}

void TQuarantinePage::ShowOptions()
{
    {
        const QSignalBlocker block(FDays);
        FDays->setValue(FCore.Options.OldMailsDelete);
    }
    // The stored widths were measured with a smaller font: a date and a size always fit whole.
    const QFontMetrics metrics = FGrid->fontMetrics();
    // The date column takes the sample text's width plus two average characters and 12 pixels. A
    // stored width is only ever raised to this: 80 stored against 130 measured gives 130, while
    // 150 stays 150.
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 2 * metrics.averageCharWidth() + 12;
    const int sizeWidth = metrics.horizontalAdvance(QStringLiteral("Größe 000")) + 12;
    FApplyingWidths = true;
    for (int column = 0; column < ColCount; ++column) {
        int width = FCore.Options.DelMailTableWidths[static_cast<size_t>(column)];
        if (column == ColReceived)
            width = std::max(width, dateWidth);
        else if (column == ColSize)
            width = std::max(width, sizeWidth);
        FGrid->setColumnWidth(column, width);
    }
    FApplyingWidths = false;
}

void TQuarantinePage::ShowProgress(int percent)
{
    FProgress->setValue(percent);
    FProgress->setVisible(true);
    // Reading does not pump events; the bar is painted at once.
    FProgress->repaint();
}

void TQuarantinePage::ReadCopies()
{
    TLocalMailStore& store = CheckSupport::LocalStoreOf(FCore);
    // Sorting is off while the rows are filled: with it on, a row could be re-sorted after its
    // first cell is set, and the later cells would land in another row.
    FGrid->setSortingEnabled(false);
    // The old rows go before reading, so the list stays empty while the bar shows progress.
    FGrid->setRowCount(0);
    ShowProgress(0);
    const std::vector<TLocalCopyRow> rows =
        store.ReadLocalCopies(&FCore.Port(), [this](int percent) { ShowProgress(percent); });
    FGrid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TLocalCopyRow& copy = rows[static_cast<size_t>(i)];
        FGrid->setItem(i, ColFrom, new QTableWidgetItem(copy.From));
        FGrid->setItem(i, ColTo, new QTableWidgetItem(copy.To));
        FGrid->setItem(i, ColSubject, new QTableWidgetItem(copy.Subject));
        FGrid->setItem(i, ColReceived, new TSortItem(copy.Received, copy.Date));
        FGrid->setItem(i, ColSize, new TSortItem(QString::number(copy.SizeKb), copy.SizeKb));
        FGrid->setItem(i, ColPath, new QTableWidgetItem(copy.Path));
    }
    FProgress->setVisible(false);
    FGrid->setSortingEnabled(true);
    // After reading, the newest copy is at the top.
    FGrid->sortItems(ColReceived, Qt::DescendingOrder);
}

QString TQuarantinePage::CurrentPath() const
{
    const int row = FGrid->currentRow();
    // The path is the text of the current row's "Lokale Datei" cell; with no current row or no
    // such cell it is empty.
    const QTableWidgetItem* item = row >= 0 ? FGrid->item(row, ColPath) : nullptr;
    return item ? item->text() : QString();
}

void TQuarantinePage::PreviewCurrent()
{
    const QString path = CurrentPath();
    // A row whose file is gone, for example deleted elsewhere since reading, does nothing.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // The previewCopy hook, when set, replaces the default viewer entirely.
    if (previewCopy) {
        previewCopy(path);
        return;
    }
    QByteArray octets;
    const auto& openViewer = FCore.Port().Hooks.Check.openViewer;
    // With no viewer hook or an unreadable copy nothing opens. HTML is shown only when the option
    // is on and the copy is at most kLargeMessageSize bytes; larger copies always open without it.
    if (openViewer && TLocalMailStore::LoadCopyOctets(path, &octets))
        openViewer(octets, FCore.Options.HTMLPreview && octets.size() <= kLargeMessageSize, 0, 0);
}

void TQuarantinePage::RescueCurrent()
{
    const QString path = CurrentPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QString title = QStringLiteral("Name festlegen");
    const QString filter = QStringLiteral("Email (*.eml);;Text (*.txt);;Alle (*)");
    const QString target = FChooser && *FChooser
                               ? (*FChooser)(title, QDir::homePath(), filter)
                               : QFileDialog::getSaveFileName(this, title, QDir::homePath(), filter);
    if (target.isEmpty())
        return;
    QString error;
    if (!TLocalMailStore::SaveCopyAs(path, target, &error))
        FCore.Port().ShowError(error.toHtmlEscaped());
}

void TQuarantinePage::DeleteSelected()
{
    QList<int> rows;
    // selectedRows gives one index per fully selected row; sorting puts the paths in top-to-bottom
    // order.
    for (const QModelIndex& index : FGrid->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (const int row : rows) {
        if (const QTableWidgetItem* item = FGrid->item(row, ColPath))
            paths.append(item->text());
    }
    if (paths.isEmpty())
        return;
    // The paths DeleteCopies returns are matched against each row's path text below.
    const QStringList deleted = CheckSupport::LocalStoreOf(FCore).DeleteCopies(paths);
    const QSet<QString> gone(deleted.begin(), deleted.end());
    // A copy that could not be deleted keeps its row.
    for (int row = FGrid->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* item = FGrid->item(row, ColPath);
        if (item && gone.contains(item->text()))
            FGrid->removeRow(row);
    }
}

void TQuarantinePage::DeleteAll()
{
    TLocalMailStore& store = CheckSupport::LocalStoreOf(FCore);
    // The progress callback empties the list at each step, so the rows vanish as soon as deleting
    // reports progress. On a false answer the page returns at once, leaving the bar and any rows
    // not yet cleared.
    if (!store.DeleteAllCopies(FCore.Port(), [this](int percent) {
            FGrid->setRowCount(0);
            ShowProgress(percent);
        }))
        return;
    // On success the list is emptied even when no progress step came, and the bar is hidden.
    FGrid->setRowCount(0);
    FProgress->setVisible(false);
}

void TQuarantinePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only an empty list is read on showing, so coming back to the page keeps the rows and their
    // order; an empty store is read again each time.
    if (FGrid->rowCount() == 0)
        ReadCopies();
}

bool TQuarantinePage::eventFilter(QObject* watched, QEvent* event)
{
    // Return, Enter and Delete on the table are taken here and not passed on; every other key and
    // event goes the normal way.
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PreviewCurrent();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
