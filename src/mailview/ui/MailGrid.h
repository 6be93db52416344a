// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailview/MailList.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

// The rows of the mail list in shown order: model row 0 is the first message (the grid's header row is
// the view's header). No proxy sits between model and view, so a command "in row order" sees the rows as
// the user does.
class TMailListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TMailListModel(QObject* parent = nullptr);

    void SetRows(TMailListRows rows);
    const TMailListRows& Rows() const { return FRows; }
    // For the mark commands; call MarksChanged afterwards.
    TMailListRows& MutableRows() { return FRows; }
    void MarksChanged();
    const TMailListRow* RowAt(int row) const;
    // The first row with this UIDL, or -1.
    int RowOfUid(const QString& uid) const;
    int RowOf(int accountPosition, int mailNumber) const;

    // Cells matching this text are highlighted ("Fundstellen hervorheben"); empty: none.
    void SetHighlight(const QString& text);
    QString Highlight() const { return FHighlight; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A tick set through the view is the user's click.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void MarkClicked(int row, bool state);
    void Sorted();

private:
    TMailListRows FRows;
    QString FHighlight;
};

// Draws the category cell (the blue "(Neu) " marker), the two bars and found text.
class TMailListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Extra roles of the model.
namespace MailRole {
constexpr int BarPercent = Qt::UserRole + 1; // -1: no bar
constexpr int NewMarker = Qt::UserRole + 2;
constexpr int Found = Qt::UserRole + 3;
} // namespace MailRole

// The grid "lvMails" with its search bar at the foot.
class TMailGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TMailGrid(QWidget* parent = nullptr);

    QTableView* View() const { return FView; }
    TMailListModel& Model() { return *FModel; }

    // Replaces the rows; the current message and the scroll position are kept by UIDL.
    void SetRows(TMailListRows rows);
    // Columns shown (the hidden index columns never are) and the widths the user left.
    void ApplyColumns(const std::array<bool, MailColumn::Count>& shown);
    std::array<bool, MailColumn::Count> ShownColumns() const;
    void ApplyWidths(const std::array<int, MailColumn::Count>& widths);
    std::array<int, MailColumn::Count> Widths() const;
    void SetSearchBarVisible(bool visible);

    // The current row (the one single-message commands act on), -1 for none.
    int CurrentRow() const;
    int SelectedRowCount() const;
    bool IsRowSelected(int row) const;
    void SelectRow(int row);

    // The narrowest width a column gets in the current font.
    int MinimumWidth(int column) const;

private:
    void FindNext(bool forward);

    TMailListModel* FModel = nullptr;
    QTableView* FView = nullptr;
    QWidget* FSearchBar = nullptr;
    QLineEdit* FSearchEdit = nullptr;
    QCheckBox* FHighlightBox = nullptr;
};
