// The DataWindow control: a grid or tabular object as a table view over the buffer, a
// freeform object as a form of its columns.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

#include "runtime/print/document.h"
#include "runtime/ui/dwcontrol.h"

namespace gui {

// The primary buffer of a DataWindow as a Qt table: visible columns, then visible computed
// fields. Display text follows the edit style (drop-down display values, check boxes).
class DwTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DwTableModel(rt::ui::DataWindowControl& dw, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit ends: the text goes to the control's user edit (itemchanged decides).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The definition's column number (1-based) of a view column; 0 for a computed field.
    int columnNumber(int viewColumn) const;
    // The view column of a definition column, -1 when it is not shown.
    int viewColumn(int columnNumber) const;
    // Whether the person may edit the cell.
    bool editable(const QModelIndex& index) const;
    const rt::dw::ColumnDef* columnDef(int viewColumn) const;

    // The control; nullptr once its window closed.
    rt::ui::DataWindowControl* control() const { return dw_; }
    // The window closed: the model is empty from now on.
    void detach();

    // The buffer changed as a whole (rows, definition) or in its values.
    void resetAll();
    void refreshValues();
    // The current row's mark moved.
    void refreshHeader();
    // Whether the rows shown are the buffer's (a retrieval adds rows without a notice).
    bool rowsInStep() const;
    // Whether the views know of as many rows and the same columns as the buffer has (a sort or
    // new values keep the shape; the views then need no reset).
    bool inShape() const;
    // The last edit was refused and the cell keeps the typed text.
    bool lastRefused() const { return lastRefused_; }

private:
    void buildColumns();
    std::vector<int> shownColumns() const;
    bool inBuffer(long row) const { return dw_ && row >= 1 && row <= dw_->rowCount(); }
    rt::ui::DataWindowControl* dw_;
    std::vector<int> cols_;  // > 0 column number; <= 0: -(computed index)
    int rows_ = 0;           // the rows the views know of
    long markedRow_ = 0;     // the row whose heading shows the current-row mark
    bool lastRefused_ = false;
};

// The printed sheets of a DataWindow in print preview (the widget named "preview" inside the
// control): white paper on grey, one sheet below the other, at the zoom.
class PreviewSheets : public QWidget {
public:
    using QWidget::QWidget;
    // Shows the sheets of `doc` with sheet `page` (0-based) at the top of the scrolled view.
    void display(rt::print::Document doc, int page, int zoom);
    int sheetCount() const { return static_cast<int>(doc_.pages.size()); }
    // Where sheet i (0-based) lies in the widget.
    QRect sheetRect(int i) const;
    // The sheet at the top of the part in sight.
    int sheetInSight() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    static constexpr int kGap = 12;
    double pxPerMm() const;
    QSize paperSize() const;
    void scrollTo(int sheet);
    rt::print::Document doc_;
    int zoom_ = 100;
    int paged_ = -1;  // the page paging had reached when last shown
};

}  // namespace gui
