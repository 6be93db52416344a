// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailview/ui/MailGrid.h"

#include "core/ui/ImageList.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace {

// Indexed by the MailColumn constants, so the order must match them. Besides captions,
// MinimumWidth measures these texts. They are UTF-8 because of "Größe".
const char* const kHeaders[MailColumn::Count] = {"Kategorie", "Auswahl",   "Von",         "An",
                                                 "Betreff",   "Erhalten",  "Größe",       "Konto",
                                                 "Anlage(n)", "K.I. Filter", "Spampunkte", "AccountID",
                                                 "MessageID"};

QColor ToColor(TRgb rgb)
{
    return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

QIcon CategoryIcon(int image)
{
    return PravonImage(image);
}

} // namespace

TMailListModel::TMailListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A full reset, because a rebuild replaces every row. The view loses its current index and
// selection, which TMailGrid::SetRows restores afterwards.
void TMailListModel::SetRows(TMailListRows rows)
{
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

// Repaints only column 1, for mark commands that changed Checked in rows already shown.
void TMailListModel::MarksChanged()
{
    if (!FRows.empty())
        emit dataChanged(index(0, MailColumn::Mark), index(rowCount() - 1, MailColumn::Mark));
}

const TMailListRow* TMailListModel::RowAt(int row) const
{
    // Null for any index outside the rows, including the -1 that CurrentRow gives when there is no
    // current row.
    return row >= 0 && row < rowCount() ? &FRows[static_cast<size_t>(row)] : nullptr;
}

// A linear scan that returns the first row with that Uid, or -1.
int TMailListModel::RowOfUid(const QString& uid) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (FRows[static_cast<size_t>(row)].Uid == uid)
            return row;
    }
    return -1;
}

// Finds a row by account position (0-based) and mail number (1-based), or -1.
int TMailListModel::RowOf(int accountPosition, int mailNumber) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const TMailListRow& r = FRows[static_cast<size_t>(row)];
        if (r.AccountPosition == accountPosition && r.MailNumber == mailNumber)
            return row;
    }
    return -1;
}

// Nothing happens when the term is unchanged. Otherwise every cell of every column is repainted,
// because the Found role depends on each cell's text.
void TMailListModel::SetHighlight(const QString& text)
{
    if (text == FHighlight)
        return;
    FHighlight = text;
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, MailColumn::Count - 1));
}

int TMailListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TMailListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : MailColumn::Count;
}

QVariant TMailListModel::data(const QModelIndex& index, int role) const
{
    const TMailListRow* row = RowAt(index.row());
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The mark and attachment cells show a check box and an icon instead of text. The
        // accessible role below still returns their text, such as "ja" or "Anlage".
        if (column == MailColumn::Mark || column == MailColumn::Attachment)
            return {};
        return MailList::CellText(*row, column);
    case Qt::AccessibleTextRole:
        return MailList::CellText(*row, column);
    case Qt::ToolTipRole:
        // A tool tip guesses rich text from "<": the message's text goes in escaped, so it stays text.
        if (column != MailColumn::Subject && column != MailColumn::From && column != MailColumn::To)
            return {};
        return QStringLiteral("<p>%1</p>").arg(MailList::CellText(*row, column).toHtmlEscaped());
    case Qt::CheckStateRole:
        // Only column 1 carries a check state. Every other column returns nothing, so it shows no
        // check box.
        if (column == MailColumn::Mark)
            return row->Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (column == MailColumn::Category)
            return CategoryIcon(row->Image);
        if (column == MailColumn::Attachment)
            return CategoryIcon(row->HasAttachment ? MailImage::Attachment : MailImage::NoAttachment);
        return {};
    case Qt::ForegroundRole:
        if (column == MailColumn::Subject)
            return ToColor(row->SubjectColor);
        if (column == MailColumn::Account)
            return ToColor(row->AccountColor);
        return {};
    case Qt::BackgroundRole:
        // ObjectBoundingMode makes 0..1 span the cell's own width, so each category cell fades
        // from white at its left edge to the colour at its right.
        if (column == MailColumn::Category && row->HasBackground) {
            QLinearGradient gradient(0, 0, 1, 0);
            gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
            gradient.setColorAt(0, Qt::white);
            gradient.setColorAt(1, ToColor(row->Background));
            return QBrush(gradient);
        }
        return {};
    case MailRole::BarPercent:
        if (column == MailColumn::SpamPoints)
            return row->SpamBarPercent;
        // -1 tells the delegate to draw no bar. Points are clamped, so BayesPoints 130 gives a
        // full bar of 100.
        if (column == MailColumn::Bayes)
            return row->ShowBayesBar ? std::clamp(row->BayesPoints, 0, 100) : -1;
        return -1;
    case MailRole::NewMarker:
        return column == MailColumn::Category && row->New;
    case MailRole::Found:
        // Column 1 is left out because its text "ja"/"nein" would match terms such as "ja" in
        // every row.
        return !FHighlight.isEmpty() && column != MailColumn::Mark &&
               MailList::CellText(*row, column).contains(FHighlight, Qt::CaseInsensitive);
    default:
        return {};
    }
}

QVariant TMailListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= MailColumn::Count)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(kHeaders[section]);
    return {};
}

Qt::ItemFlags TMailListModel::flags(const QModelIndex& index) const
{
    // Only column 1 can be checked; no cell is editable.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == MailColumn::Mark)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TMailListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Accepts only a check-state change in column 1 for an existing row.
    if (role != Qt::CheckStateRole || index.column() != MailColumn::Mark || !RowAt(index.row()))
        return false;
    const bool state = value.toInt() == Qt::Checked;
    FRows[static_cast<size_t>(index.row())].Checked = state;
    emit dataChanged(index, index);
    // The signal follows the repaint and carries the row and the new state, so a listener can act
    // on the click.
    emit MarkClicked(index.row(), state);
    return true;
}

void TMailListModel::sort(int column, Qt::SortOrder order)
{
    // A column outside 0..12 leaves the order as it is.
    if (column < 0 || column >= MailColumn::Count)
        return;
    // The rows are sorted in place between the two layout signals, so the view re-reads them.
    emit layoutAboutToBeChanged();
    MailList::Sort(FRows, column, order == Qt::AscendingOrder);
    emit layoutChanged();
    emit Sorted();
}

void TMailListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Selection is taken from the original option, and the selected text colour is reused for the
    // hand-drawn parts.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor = selected ? option.palette.highlightedText().color() : opt.palette.text().color();

    const int percent = index.data(MailRole::BarPercent).toInt();
    // Only columns 9 and 10 draw a bar. A percent of -1, a Bayes row without a bar, falls through
    // to normal drawing.
    if (percent >= 0 && (index.column() == MailColumn::Bayes || index.column() == MailColumn::SpamPoints)) {
        const QString text = opt.text;
        // The style draws background and selection without text. The number is then drawn centred
        // over the bar.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QRect frame = option.rect.adjusted(2, 3, -3, -3);
        painter->save();
        painter->fillRect(frame, Qt::white);
        QRect filled = frame;
        // The fill width is truncated: a frame 80 pixels wide at 37 percent fills 80 × 37 / 100 =
        // 29 pixels.
        filled.setWidth(frame.width() * percent / 100);
        painter->fillRect(filled, ToColor(MailList::BarColor(percent)));
        painter->setPen(Qt::darkGray);
        painter->drawRect(frame);
        painter->setPen(Qt::black);
        painter->drawText(frame, Qt::AlignCenter, text);
        painter->restore();
        return;
    }
    // The yellow highlight is skipped for selected rows so the selection colour stays visible.
    if (index.data(MailRole::Found).toBool() && !selected)
        opt.backgroundBrush = QColor(255, 240, 120);
    if (!index.data(MailRole::NewMarker).toBool()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // "(Neu) " in bold blue before the category, drawn by hand: the cell itself stays plain text.
    const QString marker = QStringLiteral("(Neu) ");
    // The display text of a new row starts with the marker, so the category is what follows its 6
    // characters.
    const QString category = opt.text.mid(marker.size());
    opt.text = QStringLiteral(" ");
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The text rectangle is taken after the style has drawn the cell. It is then widened to 2
    // pixels short of the cell's right edge.
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    textRect.setRight(option.rect.right() - 2);
    QFont bold = opt.font;
    bold.setBold(true);
    painter->save();
    painter->setFont(bold);
    painter->setPen(selected ? textColor : QColor(0, 0, 255));
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, marker);
    // The category starts where the bold marker ends, measured in the bold font.
    textRect.setLeft(textRect.left() + QFontMetrics(bold).horizontalAdvance(marker));
    painter->setFont(opt.font);
    painter->setPen(textColor);
    // The category is cut with an ellipsis when it would overflow the rest of the cell.
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(opt.font).elidedText(category, Qt::ElideRight, textRect.width()));
    painter->restore();
}

TMailGrid::TMailGrid(QWidget* parent) : QWidget(parent)
{
    FModel = new TMailListModel(this);
    FView = new QTableView(this);
    FView->setObjectName(QStringLiteral("lvMails"));
    FView->setAccessibleName(QStringLiteral("E-Mails"));
    FView->setModel(FModel);
    // The delegate draws the bars, the "(Neu) " marker and the found highlight from the model's
    // custom roles.
    FView->setItemDelegate(new TMailListDelegate(FView));
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Header clicks call TMailListModel::sort with the clicked column and order.
    FView->setSortingEnabled(true);
    FView->horizontalHeader()->setSortIndicatorShown(true);
    FView->horizontalHeader()->setSectionsMovable(false);
    FView->horizontalHeader()->setStretchLastSection(false);
    // Subject takes the space left over. For this reason ApplyWidths never sets its width.
    FView->horizontalHeader()->setSectionResizeMode(MailColumn::Subject, QHeaderView::Stretch);
    FView->verticalHeader()->setVisible(false);
    // The row height follows the font, with 8 pixels of room.
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 8);
    FView->setWordWrap(false);
    FView->setAlternatingRowColors(true);
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Columns 11 and 12 carry ids only and stay hidden. ApplyColumns keeps them hidden too.
    FView->setColumnHidden(MailColumn::AccountId, true);
    FView->setColumnHidden(MailColumn::MessageId, true);

    FSearchBar = new QWidget(this);
    FSearchBar->setObjectName(QStringLiteral("pnlSearchFooter"));
    auto* searchLayout = new QHBoxLayout(FSearchBar);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    auto* searchLabel = new QLabel(QStringLiteral("Suchen:"), FSearchBar);
    FSearchEdit = new QLineEdit(FSearchBar);
    FSearchEdit->setObjectName(QStringLiteral("edtSearchFooter"));
    FSearchEdit->setAccessibleName(QStringLiteral("Suchen in der Liste"));
    searchLabel->setBuddy(FSearchEdit);
    auto* next = new QPushButton(QStringLiteral("Weiter"), FSearchBar);
    next->setObjectName(QStringLiteral("btnSearchNext"));
    next->setAccessibleName(QStringLiteral("Weiter"));
    auto* previous = new QPushButton(QStringLiteral("Zurück"), FSearchBar);
    previous->setObjectName(QStringLiteral("btnSearchPrevious"));
    previous->setAccessibleName(QStringLiteral("Zurück"));
    FHighlightBox = new QCheckBox(QStringLiteral("Fundstellen hervorheben"), FSearchBar);
    FHighlightBox->setObjectName(QStringLiteral("cbSearchHighlight"));
    FHighlightBox->setAccessibleName(QStringLiteral("Fundstellen hervorheben"));
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(FSearchEdit, 1);
    searchLayout->addWidget(next);
    searchLayout->addWidget(previous);
    searchLayout->addWidget(FHighlightBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView, 1);
    layout->addWidget(FSearchBar);

    // Highlighting uses the trimmed search text only while the box is ticked. An unticked box
    // passes an empty term, which clears the highlight.
    const auto highlight = [this] { FModel->SetHighlight(FHighlightBox->isChecked() ? FSearchEdit->text().trimmed() : QString()); };
    connect(FSearchEdit, &QLineEdit::textChanged, this, highlight);
    connect(FHighlightBox, &QCheckBox::toggled, this, highlight);
    // Return searches forward like "Weiter".
    connect(FSearchEdit, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
    connect(next, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(false); });
}

void TMailGrid::SetRows(TMailListRows rows)
{
    // The Uid is copied before the reset because the pointer refers to the rows that SetRows
    // replaces.
    const TMailListRow* current = FModel->RowAt(CurrentRow());
    const QString currentUid = current ? current->Uid : QString();
    const int scroll = FView->verticalScrollBar()->value();
    FModel->SetRows(std::move(rows));
    // The same message is made current again if it is still in the list. Otherwise there is no
    // current row.
    const int row = currentUid.isEmpty() ? -1 : FModel->RowOfUid(currentUid);
    if (row >= 0)
        FView->selectionModel()->setCurrentIndex(FModel->index(row, MailColumn::Category),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The scroll position is restored after the reset, within the new list's range.
    FView->verticalScrollBar()->setValue(scroll);
}

void TMailGrid::ApplyColumns(const std::array<bool, MailColumn::Count>& shown)
{
    for (int column = 0; column < MailColumn::Count; ++column) {
        // The shown flags of columns 11 and 12 are ignored; they always stay hidden.
        const bool visible = shown[static_cast<size_t>(column)] && column != MailColumn::AccountId &&
                             column != MailColumn::MessageId;
        FView->setColumnHidden(column, !visible);
    }
}

std::array<bool, MailColumn::Count> TMailGrid::ShownColumns() const
{
    // A column counts as shown exactly when it is not hidden in the view.
    std::array<bool, MailColumn::Count> shown{};
    for (int column = 0; column < MailColumn::Count; ++column)
        shown[static_cast<size_t>(column)] = !FView->isColumnHidden(column);
    return shown;
}

int TMailGrid::MinimumWidth(int column) const
{
    // The stored widths were made for a smaller font: a column is never narrower than its caption or
    // than the texts it typically holds in this font.
    const QFontMetrics metrics = FView->fontMetrics();
    const QFontMetrics header = FView->horizontalHeader()->fontMetrics();
    // Every column gets at least its caption's width plus 28 pixels of room, for instance for the
    // sort indicator.
    int width = header.horizontalAdvance(QString::fromUtf8(kHeaders[column])) + 28;
    switch (column) {
    case MailColumn::Category:
    {
        QFont bold = FView->font();
        bold.setBold(true);
        // Wide enough for the bold marker followed by "Extern gelistet!!", plus 44 pixels for the
        // icon and padding.
        width = std::max(width, QFontMetrics(bold).horizontalAdvance(QStringLiteral("(Neu) ")) +
                                    metrics.horizontalAdvance(QStringLiteral("Extern gelistet!!")) + 44);
    }
        break;
    case MailColumn::From:
    case MailColumn::To:
        // Room for about 22 average characters of an address.
        width = std::max(width, metrics.averageCharWidth() * 22);
        break;
    case MailColumn::Received:
        width = std::max(width, metrics.horizontalAdvance(QStringLiteral("88.88.8888 88:88:88")) + 12);
        break;
    case MailColumn::Account:
        width = std::max(width, metrics.averageCharWidth() * 14);
        break;
    default:
        break;
    }
    return width;
}

void TMailGrid::ApplyWidths(const std::array<int, MailColumn::Count>& widths)
{
    for (int column = 0; column < MailColumn::Count; ++column) {
        // Stored widths of 0 or less mean none is stored, and Subject stretches. A stored 40 with
        // a minimum of 90 gives 90.
        if (column != MailColumn::Subject && widths[static_cast<size_t>(column)] > 0)
            FView->setColumnWidth(column, std::max(widths[static_cast<size_t>(column)], MinimumWidth(column)));
    }
}

std::array<int, MailColumn::Count> TMailGrid::Widths() const
{
    std::array<int, MailColumn::Count> widths{};
    for (int column = 0; column < MailColumn::Count; ++column) {
        // A hidden column reports 0: keep no width rather than losing the user's.
        const int width = FView->horizontalHeader()->sectionSize(column);
        widths[static_cast<size_t>(column)] = width > 0 ? width : -1;
    }
    return widths;
}

void TMailGrid::SetSearchBarVisible(bool visible)
{
    FSearchBar->setVisible(visible);
}

int TMailGrid::CurrentRow() const
{
    const QModelIndex current = FView->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TMailGrid::SelectedRowCount() const
{
    // Counts rows that are fully selected, not single cells.
    return static_cast<int>(FView->selectionModel()->selectedRows().size());
}

bool TMailGrid::IsRowSelected(int row) const
{
    // A negative row is never selected.
    return row >= 0 && FView->selectionModel()->isRowSelected(row, QModelIndex());
}

void TMailGrid::SelectRow(int row)
{
    // Rows outside the list are ignored. The row becomes the only selection, and the view scrolls
    // to it.
    if (row < 0 || row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(row, MailColumn::Category);
    FView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(index);
}

void TMailGrid::FindNext(bool forward)
{
    // A blank term or an empty list does nothing.
    const QString term = FSearchEdit->text().trimmed();
    const int count = FModel->rowCount();
    if (term.isEmpty() || count == 0)
        return;
    // Only shown columns are searched, so a hit is always visible in the row.
    const auto shown = ShownColumns();
    // The search starts after the current row. With no current row, -1 is the starting point.
    const int start = CurrentRow();
    for (int step = 1; step <= count; ++step) {
        // The double modulo wraps in both directions. With 5 rows, forward from row 4 reaches row
        // 0, and backward from row 0 reaches row 4.
        const int row = ((forward ? start + step : start - step) % count + count) % count;
        const TMailListRow& r = *FModel->RowAt(row);
        // The first matching cell selects the row and ends the search. When no row matches, the
        // selection stays as it was.
        for (int column = 0; column < MailColumn::Count; ++column) {
            if (column != MailColumn::Mark && shown[static_cast<size_t>(column)] &&
                MailList::CellText(r, column).contains(term, Qt::CaseInsensitive)) {
                SelectRow(row);
                return;
            }
        }
    }
}
