#include "gui/dw_binding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "gui/binding.h"
#include "gui/plain_text.h"
#include "gui/print.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "gui/window_view.h"
#include "runtime/print/compose.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace gui {

using rt::dw::ColumnDef;
using rt::dw::EditStyle;
using rt::ui::DataWindowControl;
using rt::ui::Key;
using rt::ui::Prop;

namespace {

// The code/display pairs a drop-down column offers.
std::vector<std::pair<QString, QString>> choices(DataWindowControl& dw, const ColumnDef& c) {
    std::vector<std::pair<QString, QString>> out;  // display, code
    if (c.edit.kind == EditStyle::DropDownList) {
        for (const auto& it : c.edit.items) out.emplace_back(q(it.display), q(it.code));
    } else if (c.edit.kind == EditStyle::DropDownDW) {
        if (rt::dw::DataWindow* ch = dw.getChild(c.name)) {
            int dataCol = ch->columnNumber(c.edit.dataColumn),
                dispCol = ch->columnNumber(c.edit.displayColumn);
            for (long r = 1; dataCol > 0 && r <= ch->rowCount(); ++r)
                out.emplace_back(q(ch->getItem(r, dispCol > 0 ? dispCol : dataCol).toString()),
                                 q(ch->getItem(r, dataCol).toString()));
        }
    }
    return out;
}

// The text of a masked edit: the literals stay, unfilled places are dropped; nothing typed is "".
std::string maskedText(QLineEdit* e) {
    QString t = e->text();
    QString digits = t;
    digits.remove(QRegularExpression("[^0-9A-Za-z\\x{4e00}-\\x{9fff}]"));
    return digits.isEmpty() ? std::string() : s(t.trimmed());
}

bool isDropDown(const ColumnDef& c) {
    return c.edit.kind == EditStyle::DropDownList || c.edit.kind == EditStyle::DropDownDW;
}

// The text of an item as an edit shows it: the typed text while the person edits it.
QString editValue(DataWindowControl& dw, long row, int col) {
    if (dw.editing() && dw.getRow() == row && dw.getColumn() == col) return q(dw.editText());
    return q(dw.getItem(row, col).toString());
}

// The model's caret counts characters (code points) from 1; Qt's counts UTF-16 units from 0.
int utf16Position(const QString& t, int charPos) {
    int i = 0;
    for (int n = 1; i < t.size() && n < charPos; ++n) i += t[i].isHighSurrogate() && i + 1 < t.size() ? 2 : 1;
    return i;
}

void runGuarded(const std::function<void()>& fn) {
    guarded([&] { rt::ui::runScript(fn); });
}

}  // namespace

// ---- the table model ----

DwTableModel::DwTableModel(DataWindowControl& dw, QObject* parent) : QAbstractTableModel(parent), dw_(&dw) {
    buildColumns();
}

void DwTableModel::buildColumns() {
    rows_ = dw_ ? static_cast<int>(dw_->rowCount()) : 0;
    markedRow_ = dw_ ? dw_->getRow() : 0;
    cols_ = shownColumns();
}

std::vector<int> DwTableModel::shownColumns() const {
    std::vector<int> cols;
    if (!dw_ || !dw_->hasDefinition()) return cols;
    const auto& def = dw_->definition();
    std::vector<std::pair<int, int>> order;  // x, column
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].visible) order.emplace_back(def.columns[i].geometry.x, static_cast<int>(i + 1));
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [x, c] : order) cols.push_back(c);
    for (std::size_t i = 0; i < def.computed.size(); ++i)
        if (def.computed[i].visible) cols.push_back(-static_cast<int>(i));
    return cols;
}

int DwTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int DwTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cols_.size());
}

int DwTableModel::columnNumber(int viewColumn) const {
    if (viewColumn < 0 || viewColumn >= static_cast<int>(cols_.size())) return 0;
    return std::max(0, cols_[viewColumn]);
}

int DwTableModel::viewColumn(int columnNumber) const {
    auto it = std::find(cols_.begin(), cols_.end(), columnNumber);
    return it == cols_.end() || columnNumber <= 0 ? -1 : static_cast<int>(it - cols_.begin());
}

const ColumnDef* DwTableModel::columnDef(int viewColumn) const {
    int c = columnNumber(viewColumn);
    return c > 0 && dw_ ? &dw_->definition().columns[static_cast<std::size_t>(c - 1)] : nullptr;
}

// The columns the tab sequence visits are those the person may edit (not protected, and in the
// tab order when the object gives one).
bool DwTableModel::editable(const QModelIndex& index) const {
    const int c = columnNumber(index.column());
    if (c <= 0 || !dw_ || !dw_->enabled() || !inBuffer(index.row() + 1)) return false;
    const auto seq = dw_->tabColumns();
    return std::find(seq.begin(), seq.end(), c) != seq.end();
}

QVariant DwTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !inBuffer(index.row() + 1)) return {};
    DataWindowControl& dw = *dw_;
    const long row = index.row() + 1;
    const int vc = index.column();
    const int col = columnNumber(vc);
    const ColumnDef* c = columnDef(vc);
    switch (role) {
        case Qt::DisplayRole:
            if (!c) return q(dw.computedValue(row, -cols_[vc]).toString());
            if (c->edit.kind == EditStyle::CheckBox) return q(c->edit.text);
            if (c->edit.password)
                return QString(static_cast<int>(dw.getItem(row, col).toString().size()), '*');
            return q(dw.getItemDisplay(row, col));
        case Qt::EditRole:
            // What the record holds, as an editor takes it (a code); the text being typed, or
            // one the edit's checks refused, is the editor's.
            return c ? q(dw.getItem(row, col).toString()) : QVariant();
        case Qt::CheckStateRole:
            if (c && c->edit.kind == EditStyle::CheckBox)
                return dw.getItem(row, col).toString() == c->edit.on ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole: {
            rt::dw::Alignment a = c ? c->alignment : dw.definition().computed[-cols_[vc]].alignment;
            int h = a == rt::dw::Alignment::Right    ? Qt::AlignRight
                    : a == rt::dw::Alignment::Center ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
            return QVariant(h | Qt::AlignVCenter);
        }
        case Qt::BackgroundRole:
            if (dw.isSelected(row)) return QApplication::palette().brush(QPalette::Highlight);
            if (c && c->background >= 0)
                return QColor((c->background >> 16) & 0xff, (c->background >> 8) & 0xff,
                              c->background & 0xff);
            return {};
        case Qt::ForegroundRole:
            if (dw.isSelected(row)) return QApplication::palette().brush(QPalette::HighlightedText);
            return {};
        default:
            return {};
    }
}

QVariant DwTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || !dw_) return {};
    DataWindowControl& dw = *dw_;
    if (o == Qt::Vertical) {
        // The current row is marked.
        bool current = section + 1 == dw.getRow();
        return current ? QString("▶ %1").arg(section + 1) : QString::number(section + 1);
    }
    if (section < 0 || section >= static_cast<int>(cols_.size())) return {};
    if (const ColumnDef* c = columnDef(section)) return q(dw.definition().heading(*c));
    const auto& cd = dw.definition().computed[static_cast<std::size_t>(-cols_[section])];
    return q(cd.caption.empty() ? cd.name : cd.caption);
}

Qt::ItemFlags DwTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable(index)) {
        const ColumnDef* c = columnDef(index.column());
        if (c->edit.kind == EditStyle::CheckBox)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DwTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const ColumnDef* c = columnDef(index.column());
    if (!c || !editable(index)) return false;
    DataWindowControl& dw = *dw_;
    const long row = index.row() + 1;
    const int col = columnNumber(index.column());
    std::string text;
    if (role == Qt::CheckStateRole)
        text = value.toInt() == Qt::Checked ? c->edit.on : c->edit.off;
    else if (role == Qt::EditRole)
        text = s(value.toString());
    else
        return false;
    bool pending = dw.editing() && dw.getRow() == row && dw.getColumn() == col;
    if (!pending && text == dw.getItem(row, col).toString()) return true;  // nothing typed
    // The refused text, unchanged, is not offered again: its refusal was shown.
    if (pending && dw.refused() && text == dw.editText()) {
        lastRefused_ = true;
        return false;
    }
    rt::ui::EditOutcome out = rt::ui::EditOutcome::Accepted;
    runGuarded([&] { out = dw.userEdit(row, col, text); });
    lastRefused_ = out == rt::ui::EditOutcome::Rejected;
    return out == rt::ui::EditOutcome::Accepted;
}

void DwTableModel::detach() {
    beginResetModel();
    dw_ = nullptr;
    buildColumns();
    endResetModel();
}

void DwTableModel::resetAll() {
    beginResetModel();
    buildColumns();
    endResetModel();
}

bool DwTableModel::rowsInStep() const { return !dw_ || rows_ == dw_->rowCount(); }

bool DwTableModel::inShape() const { return rowsInStep() && cols_ == shownColumns(); }

void DwTableModel::refreshValues() {
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    refreshHeader();
}

void DwTableModel::refreshHeader() {
    const long now = dw_ ? dw_->getRow() : 0;
    if (now == markedRow_) return;
    for (long r : {markedRow_, now})
        if (r >= 1 && r <= rows_)
            emit headerDataChanged(Qt::Vertical, static_cast<int>(r - 1), static_cast<int>(r - 1));
    markedRow_ = now;
}

namespace {

// Editors of grid cells by edit style; typing reaches the control as editchanged. The binding
// watches each editor (a double-click on it is a double-click on the row).
class DwDelegate : public QStyledItemDelegate {
public:
    DwDelegate(DwTableModel& model, QObject* watcher, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), watcher_(watcher) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const ColumnDef* c = model_.columnDef(index.column());
        DataWindowControl* dw = model_.control();
        if (!c || !dw) return nullptr;
        const long row = index.row() + 1;
        const int col = model_.columnNumber(index.column());
        QWidget* editor = nullptr;
        if (isDropDown(*c)) {
            auto* cb = new QComboBox(parent);
            for (auto& [disp, code] : choices(*dw, *c)) cb->addItem(disp, code);
            cb->setEditable(c->edit.allowEdit);
            cb->setInsertPolicy(QComboBox::NoInsert);
            QObject::connect(cb, &QComboBox::activated, cb, [this, cb, row, col](int i) {
                std::string code = s(cb->itemData(i).toString());
                DataWindowControl* dw = model_.control();
                if (!dw) return;
                // The item the row holds, chosen again, changes nothing (as on a form).
                const bool pending = dw->editing() && dw->getRow() == row && dw->getColumn() == col;
                if (!pending && row <= dw->rowCount() && dw->getItem(row, col).toString() == code) return;
                runGuarded([&] { dw->userEditChange(row, col, code); });
            });
            if (cb->isEditable()) connectTyping(cb->lineEdit(), row, col);
            editor = cb;
        } else {
            auto* e = new QLineEdit(parent);
            if (c->edit.password) e->setEchoMode(QLineEdit::Password);
            if (c->edit.limit > 0) e->setMaxLength(c->edit.limit);
            connectTyping(e, row, col);
            editor = e;
        }
        editor->installEventFilter(watcher_);
        for (QWidget* inner : editor->findChildren<QWidget*>()) inner->installEventFilter(watcher_);
        editor_ = editor;
        editorAt_ = index;
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        DataWindowControl* dw = model_.control();
        if (!dw) return;
        const long row = index.row() + 1;
        const int col = model_.columnNumber(index.column());
        QString v = editValue(*dw, row, col);
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            int i = cb->findData(v);
            cb->setCurrentIndex(i);
            if (i < 0 && cb->isEditable()) cb->setEditText(v);
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            if (e->text() != v) e->setText(v);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QString v;
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            v = cb->currentIndex() >= 0 && cb->currentText() == cb->itemText(cb->currentIndex())
                    ? cb->currentData().toString()
                    : cb->currentText();
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            v = e->text();
        }
        model->setData(index, v, Qt::EditRole);
    }
    QWidget* currentEditor() const { return editor_; }
    // The focus going to another window (a message box the edit's checks show, a dialog) leaves
    // the editor open with its text: the edit ends only as the control ends it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) return false;
            auto* w = qobject_cast<QWidget*>(o);
            QWidget* now = QApplication::focusWidget();
            if (w && now && now->window() != w->window() && !w->isAncestorOf(now)) return false;
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }
    // What is typed into an editor (an editable drop-down's too) is the item's edit text.
    void connectTyping(QLineEdit* e, long row, int col) const {
        keepOneLine(e);
        QObject::connect(e, &QLineEdit::textEdited, e, [this, row, col](const QString& t) {
            std::string text = s(t);
            if (DataWindowControl* dw = model_.control())
                runGuarded([&] { dw->userEditChange(row, col, text); });
        });
    }
    // The cell of the last editor made.
    QModelIndex editorIndex() const { return editorAt_; }

private:
    DwTableModel& model_;
    QObject* watcher_;
    mutable QPointer<QWidget> editor_;
    mutable QPersistentModelIndex editorAt_;
};

class GridTable : public QTableView {
public:
    using QTableView::closeEditor;
    using QTableView::edit;
    using QTableView::QTableView;
    QWidget* editorFor(const QModelIndex& i) { return indexWidget(i); }
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // A cell whose left edge is in view is not scrolled to: scrolling a wide cell fully into
    // view would hide the first characters of the cells to its left.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        const int before = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        if (!index.isValid() || horizontalScrollBar()->value() == before) return;
        const int scrolled = horizontalScrollBar()->value();
        horizontalScrollBar()->setValue(before);
        const QRect cell = visualRect(index);
        const int room = viewport()->width();
        if (cell.left() < 0 || cell.left() + std::min(cell.width(), room / 3) > room)
            horizontalScrollBar()->setValue(scrolled);
    }
};

}  // namespace

// ---- print preview ----

double PreviewSheets::pxPerMm() const { return logicalDpiX() / 25.4 * zoom_ / 100.0; }

QSize PreviewSheets::paperSize() const {
    return QSize(static_cast<int>(doc_.width * pxPerMm()), static_cast<int>(doc_.height * pxPerMm()));
}

QRect PreviewSheets::sheetRect(int i) const {
    const QSize paper = paperSize();
    return QRect(QPoint(kGap, kGap + i * (paper.height() + kGap)), paper);
}

// The scroll area the widget is shown in, if any.
static QScrollArea* areaOf(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* a = qobject_cast<QScrollArea*>(p)) return a;
    return nullptr;
}

int PreviewSheets::sheetInSight() const {
    const QScrollArea* area = areaOf(this);
    const int top = area ? area->verticalScrollBar()->value() : 0;
    const int step = paperSize().height() + kGap;
    if (step <= 0 || doc_.pages.empty()) return 0;
    return std::clamp((top + step / 2) / step, 0, sheetCount() - 1);
}

void PreviewSheets::scrollTo(int sheet) {
    if (QScrollArea* area = areaOf(this)) area->verticalScrollBar()->setValue(sheetRect(sheet).top() - kGap);
}

void PreviewSheets::display(rt::print::Document doc, int page, int zoom) {
    // Shown again on the page paging reached before: the sheet the person scrolled to stays.
    const int wanted = page == paged_ ? sheetInSight() : page;
    paged_ = page;
    doc_ = std::move(doc);
    zoom_ = zoom > 0 ? zoom : 100;
    const int n = std::max(1, sheetCount());
    const QSize paper = paperSize();
    setFixedSize(paper.width() + 2 * kGap, n * (paper.height() + kGap) + kGap);
    const int sheet = doc_.pages.empty() ? 0 : std::clamp(wanted, 0, sheetCount() - 1);
    // The scroll bar takes its new range from the resize: the sheet is brought up after it.
    scrollTo(sheet);
    QTimer::singleShot(0, this, [this, sheet] { scrollTo(sheet); });
    update();
}

void PreviewSheets::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    const int n = std::max(1, sheetCount());
    for (int i = 0; i < n; ++i) {
        const QRect paper = sheetRect(i);
        if (!e->rect().intersects(paper.adjusted(0, 0, 3, 3))) continue;
        p.fillRect(paper.translated(3, 3), QColor(80, 80, 80));
        p.fillRect(paper, Qt::white);
        if (doc_.pages.empty()) continue;
        p.save();
        p.translate(paper.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), paper.size()));
        // Scaled as a whole, so that the type shrinks with the paper.
        p.scale(zoom_ / 100.0, zoom_ / 100.0);
        paintPage(p, doc_.pages[static_cast<size_t>(i)], logicalDpiX() / 25.4, printFamilies());
        p.restore();
    }
}

// ---- the control ----

namespace {

class DwBinding : public Binding, private rt::dw::DataWindowListener {
public:
    DwBinding(rt::ui::Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        static_cast<DataWindowControl&>(c).addListener(this);
        auto* box = new QWidget(parent);
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        setWidget(box);
        flushTimer_.setSingleShot(true);
        connect(&flushTimer_, &QTimer::timeout, this, [this] { flushLater(); });
        // No timer runs while a call waits on the server: the grid shows its rows in the wait's turn.
        if (QtUi* ui = qtUi())
            connect(ui, &QtUi::serverTurn, this, [this] {
                if (flushTimer_.isActive() || (model_ && !model_->rowsInStep())) flush();
            });
        rebuild();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // Leaving the control for another one of its window ends the edit of its current
            // item, as AcceptText does. The list of a cell's drop-down editor is a window of its
            // own, still the control's; a message box or a dialog taking the focus (one that the
            // edit's own checks show) ends nothing.
            auto holds = [this](QWidget* x) {
                for (; x; x = x->parentWidget())
                    if (x == w_) return true;
                return false;
            };
            if (!c_ || !w_ || !old || !holds(old) || holds(now)) return;
            if (!now || now->window() != w_->window()) return;
            // A refused text is not offered again: its refusal was shown. The focus a script
            // moves while it judges the text ends nothing.
            if (dw().editing() && !dw().refused() && !dw().judging()) act([this] { dw().acceptEdit(); });
        });
    }
    ~DwBinding() override { DwBinding::detach(); }
    void detach() override {
        if (c_) dw().removeListener(this);
        // The focus moving as the widgets go ends no edit.
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
        flushTimer_.stop();
        // The views drop their rows and editors; nothing of the table reaches the control again.
        if (model_) model_->detach();
        Binding::detach();
    }
    DataWindowControl& dw() const { return static_cast<DataWindowControl&>(*c_); }
    bool ownsArrows() const override { return true; }

    // A drag released over a row of this control.
    void dropHere(const QPoint& globalPos) override {
        if (!c_) return;
        long row = 0;
        int col = 0;
        if (table_) {
            flush();
            QModelIndex idx = table_->indexAt(table_->viewport()->mapFromGlobal(globalPos));
            row = idx.isValid() ? idx.row() + 1 : 0;
            col = idx.isValid() ? model_->columnNumber(idx.column()) : 0;
        } else {
            row = dw().getRow();
        }
        act([&] { dw().userDrop(row, col); });
    }

    // The buffer scrolled (page buttons, ScrollToRow): the top row follows.
    void scrolled(long topRow) override {
        if (preview_) {
            showPreview();
            return;
        }
        flush();
        if (!table_ || !model_ || topRow < 1 || topRow > model_->rowCount()) return;
        table_->scrollTo(model_->index(static_cast<int>(topRow - 1), 0), QAbstractItemView::PositionAtTop);
    }

    bool freeform() const {
        return dw().hasDefinition() && dw().definition().style == rt::dw::Style::Freeform;
    }
    // Print preview: the control shows its printed pages in place of its rows.
    bool previewing() const { return dw().hasDefinition() && dw().printSettings().preview; }

    std::string signature() const {
        if (!dw().hasDefinition()) return "";
        const auto& d = dw().definition();
        std::string sig = d.name + "/" + rt::dw::styleName(d.style) + ":";
        for (const auto& c : d.columns)
            sig += c.name + (c.visible ? "+" : "-") + (c.protect ? "p" : "") + std::to_string(c.geometry.x) +
                   "," + std::to_string(c.geometry.width) + ";";
        for (const auto& c : d.computed) sig += c.name + (c.visible ? "+" : "-");
        for (const auto& t : d.texts) sig += t.name + (t.visible ? "+" : "-") + t.text;
        if (previewing()) sig += "|preview";
        return sig;
    }

    void rebuild() {
        signature_ = signature();
        QWidget* box = w_;
        // The former content is forgotten before it goes: the events its widgets send while
        // they are destroyed must not reach it through these pointers.
        QWidget* former = content_;
        content_ = nullptr;
        table_ = nullptr;
        model_ = nullptr;
        delegate_ = nullptr;
        fields_.clear();
        preview_ = nullptr;
        delete former;
        if (previewing())
            buildPreview(box);
        else if (freeform())
            buildForm(box);
        else
            buildGrid(box);
        box->layout()->addWidget(content_);
        // The focus given to the control goes to its table or its first field.
        // (the preview: its scrolled sheets, which PageDown and the arrows move through).
        QWidget* proxy = table_ ? table_ : preview_ ? content_ : nullptr;
        for (auto& [col, f] : fields_)
            if (!proxy && f->focusPolicy() != Qt::NoFocus) proxy = f;
        box->setFocusProxy(proxy);
    }

    // ---- print preview
    void buildPreview(QWidget* box) {
        auto* area = new QScrollArea(box);
        area->setFrameShape(QFrame::StyledPanel);
        area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QPalette pal = area->palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        area->setPalette(pal);
        area->setBackgroundRole(QPalette::Window);
        preview_ = new PreviewSheets;
        preview_->setObjectName("preview");
        area->setWidget(preview_);
        area->setFocusPolicy(Qt::StrongFocus);
        content_ = area;
        showPreview();
    }
    // Every sheet as it prints, at the zoom, the one that paging has reached at the top.
    void showPreview() {
        if (!preview_) return;
        preview_->display(rt::print::previewDocument(dw()), dw().previewPage(), dw().printSettings().zoom);
    }

    // ---- grid
    void buildGrid(QWidget* box) {
        auto* t = new GridTable(box);
        table_ = t;
        content_ = t;
        model_ = new DwTableModel(dw(), t);
        delegate_ = new DwDelegate(*model_, this, t);
        t->setModel(model_);
        t->setItemDelegate(delegate_);
        t->setSelectionMode(QAbstractItemView::NoSelection);  // the buffer's selection is drawn
        t->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
        t->verticalHeader()->setMinimumSectionSize(16);  // a page's rows may be made lower than the font's
        t->verticalHeader()->setDefaultSectionSize(kRowHeight);
        t->verticalHeader()->setMinimumWidth(36);
        t->horizontalHeader()->setHighlightSections(false);
        // Headings start where their column starts: one of a column wider than the table is
        // still seen.
        t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        t->setAlternatingRowColors(false);
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
        t->verticalHeader()->viewport()->installEventFilter(this);
        applyColumnWidths();
    }
    // A page is the object's rows, each shown whole (the rows made lower to fit); an object
    // without a page size pages by the rows that fit.
    void fitPage() {
        if (!table_ || !dw().hasDefinition()) return;
        const int perPage = dw().definition().layout.rowsPerPage;
        const int room = table_->viewport()->height();
        if (perPage > 0) {
            table_->verticalHeader()->setDefaultSectionSize(std::clamp(room / perPage, 16, kRowHeight));
            return;
        }
        table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
        dw().setRowsPerPage(std::max(1, room / kRowHeight));
    }
    static constexpr int kRowHeight = 24;
    void applyColumnWidths() {
        if (!table_ || !model_) return;
        for (int i = 0; i < model_->columnCount(); ++i) {
            const ColumnDef* c = model_->columnDef(i);
            int w = c && c->geometry.width > 0 ? px(c->geometry.width) : 0;
            if (w == 0) {
                QString head = model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                int chars = c && c->type.length > 0 ? std::min(c->type.length, 30) : 10;
                w = std::max(table_->fontMetrics().horizontalAdvance(head) + 16,
                             table_->fontMetrics().averageCharWidth() * chars + 12);
            }
            table_->setColumnWidth(i, w);
        }
    }
    QModelIndex currentIndex() const {
        if (!model_ || dw().getRow() < 1) return {};
        int vc = model_->viewColumn(dw().getColumn());
        if (vc < 0) vc = 0;
        return model_->index(static_cast<int>(dw().getRow() - 1), vc);
    }
    // The table's current cell follows the control's; a new current cell (or new rows) is
    // scrolled into view.
    void syncGridCurrent(bool scroll) {
        if (!table_) return;
        QModelIndex cur = currentIndex();
        auto* t = static_cast<GridTable*>(table_);
        if (t->currentIndex() != cur) {
            QSignalBlocker b(t->selectionModel());
            t->selectionModel()->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
            scroll = true;
        }
        if (cur.isValid() && scroll) t->scrollTo(cur);
        model_->refreshHeader();
        t->viewport()->update();
    }

    // ---- bringing the grid in line with the buffer
    // A script's changes of values, of the current item and of the selection are shown once per
    // turn of the event loop (during long work, when the work yields, at most every
    // kRefreshInterval ms), not once per item: each refresh lays out and paints the table.
    static constexpr int kRefreshInterval = 1000;
    void schedule(bool current) {
        valuesDirty_ = true;
        currentDirty_ = currentDirty_ || current;
        if (!flushTimer_.isActive()) flushTimer_.start(0);
    }
    void flushLater() {
        QtUi* ui = qtUi();
        if (ui && ui->yielding() && sinceFlush_.isValid() && sinceFlush_.elapsed() < kRefreshInterval) {
            flushTimer_.start(static_cast<int>(kRefreshInterval - sinceFlush_.elapsed()));
            return;
        }
        flush();
    }
    void flush() {
        flushTimer_.stop();
        if (!attached() || !model_ || !table_) return;
        Updating u(*this);
        bool scroll = currentDirty_;
        if (!model_->rowsInStep()) {
            model_->resetAll();
            applyColumnWidths();
            scroll = true;
        } else if (valuesDirty_) {
            model_->refreshValues();
        }
        if (valuesDirty_ || scroll) syncGridCurrent(scroll);
        // An open editor stays on the current item: when a script moves the rows or the current
        // item away from it, it closes and opens again there; it shows a value a script set
        // (not while the person types).
        auto* d = static_cast<DwDelegate*>(delegate_);
        auto* t = static_cast<GridTable*>(table_);
        QWidget* ed = d ? d->currentEditor() : nullptr;
        if (ed && t->indexWidget(d->editorIndex()) == ed) {
            if (d->editorIndex() != currentIndex()) {
                t->closeEditor(ed, QAbstractItemDelegate::NoHint);
                later([this] { editCurrent(); });
            } else if (valuesDirty_ && !dw().editing()) {
                d->setEditorData(ed, currentIndex());
            }
        } else if (ed && (ed->hasFocus() || ed->isAncestorOf(QApplication::focusWidget()))) {
            // The rows were laid out anew (a row added): the editor went with them, the keyboard
            // comes back to the grid and into the current item's editor.
            t->setFocus(Qt::OtherFocusReason);
            later([this] { editCurrent(); });
        }
        valuesDirty_ = currentDirty_ = false;
        sinceFlush_.restart();
    }
    void settled() override { flush(); }
    // The text a script gives the current item's edit (SetText, ReplaceText) shows in the editor.
    void showEditText() {
        auto* d = static_cast<DwDelegate*>(delegate_);
        auto* e = qobject_cast<QLineEdit*>(d ? d->currentEditor() : nullptr);
        if (!e || !dw().editing() || table_->currentIndex() != currentIndex()) return;
        const QString t = q(dw().editText());
        if (e->text() != t) e->setText(t);
        const int from = utf16Position(t, dw().position());
        if (dw().selectedLength() > 0)
            e->setSelection(from, utf16Position(t, dw().position() + dw().selectedLength()) - from);
        else
            e->setCursorPosition(from);
    }

    // Opens the editor of the current cell when the control has the keyboard focus.
    void editCurrent() {
        auto* t = static_cast<GridTable*>(table_);
        if (!t || !t->hasFocus()) return;
        flush();
        QModelIndex cur = currentIndex();
        if (cur.isValid() && (model_->flags(cur) & Qt::ItemIsEditable) && !t->editing()) t->edit(cur);
    }
    // A press or a double-click of the left button on the grid, at `at` in the viewport.
    // Rows that the press may drag.
    bool rowsDrag() const { return c_ && (dw().dragAuto || static_cast<bool>(dw().mousedown)); }
    bool gridMouse(QEvent* e, QPoint at, bool onHeading) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton) return false;
        flush();
        QModelIndex idx = table_->indexAt(at);
        long row = idx.isValid() ? idx.row() + 1 : 0;
        int col = idx.isValid() && !onHeading ? model_->columnNumber(idx.column()) : 0;
        if (onHeading) {
            int r = table_->rowAt(at.y());
            row = r >= 0 ? r + 1 : 0;
        }
        table_->setFocus(Qt::MouseFocusReason);
        if (e->type() == QEvent::MouseButtonDblClick) {
            act([&] { dw().userDoubleClickItem(row, col); });
            return true;
        }
        act([&] { dw().userClickItem(row, col); });  // a check box clicked toggles
        if (c_ && dw().dragAuto && row > 0) act([&] { dw().userDragStart(row); });
        // (In a list whose rows drag, the press may begin a drag: its list opens at a click on
        // the open editor.)
        const bool dragging = dw().dragAuto || static_cast<bool>(dw().mousedown);
        later([this, idx, dragging] {
            editCurrent();
            if (!dragging) openListAt(idx);
        });
        return true;
    }
    // A drop-down cell clicked opens its list at once, as a drop-down field does: its editor
    // opens with the click, and the list with it (an editable one keeps the click for its text).
    void openListAt(const QModelIndex& idx) {
        auto* d = static_cast<DwDelegate*>(delegate_);
        auto* cb = qobject_cast<QComboBox*>(d ? d->currentEditor() : nullptr);
        if (!cb || cb->isEditable() || !idx.isValid() || d->editorIndex() != idx || currentIndex() != idx ||
            table_->indexWidget(idx) != cb || cb->view()->isVisible())
            return;
        if (QApplication::mouseButtons() & Qt::LeftButton) {
            // The button still down: the box takes the press, and the button coming up over it
            // leaves the list open, as when the box itself is pressed.
            const QPoint at = cb->rect().center();
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(cb->mapToGlobal(at)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(cb, &press);
        } else {
            cb->showPopup();
        }
    }
    static bool editsKey(QKeyEvent* k) {
        return k->matches(QKeySequence::Paste) || k->key() == Qt::Key_Home || k->key() == Qt::Key_End;
    }
    bool filterEvent(QObject* o, QEvent* e) override {
        const bool press = e->type() == QEvent::MouseButtonPress,
                   dbl = e->type() == QEvent::MouseButtonDblClick;
        if (table_ && o == table_->viewport()) {
            if (e->type() == QEvent::Resize) fitPage();
            if (press || dbl) return gridMouse(e, static_cast<QMouseEvent*>(e)->position().toPoint(), false);
        }
        if (table_ && rowsDrag() && o != table_ && (press || e->type() == QEvent::MouseButtonRelease) &&
            table_->viewport()->isAncestorOf(qobject_cast<QWidget*>(o))) {
            // In a list whose rows drag, a press on a cell's open editor is a press on its row (it
            // may begin a drag); the button coming up where it went down is the editor's click.
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton) return false;
            const QPoint g = me->globalPosition().toPoint();
            if (press) {
                // The item's clicked and the drag's start, as on the cell; the editor keeps the
                // keyboard and stays open under the button.
                editorPressAt_ = g;
                const QModelIndex idx = table_->indexAt(table_->viewport()->mapFromGlobal(g));
                const long row = idx.isValid() ? idx.row() + 1 : 0;
                const int col = idx.isValid() ? model_->columnNumber(idx.column()) : 0;
                act([&] { dw().userClickItem(row, col); });
                if (c_ && dw().dragAuto && row > 0) act([&] { dw().userDragStart(row); });
                return true;
            }
            const bool click =
                editorPressAt_ && (g - *editorPressAt_).manhattanLength() < QApplication::startDragDistance();
            editorPressAt_.reset();
            if (auto* cb = qobject_cast<QComboBox*>(o); cb && click && !cb->view()->isVisible())
                cb->showPopup();
            return false;
        }
        if (table_ && o == table_->verticalHeader()->viewport() && (press || dbl)) {
            // The row's heading: the row, no column.
            const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
            return gridMouse(e, QPoint(0, at.y()), true);
        }
        // The second click of a double-click lands on the cell's editor that the first one opened.
        if (table_ && dbl && o != table_ && table_->viewport()->isAncestorOf(qobject_cast<QWidget*>(o))) {
            const QPoint at =
                table_->viewport()->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            return gridMouse(e, at, false);
        }
        if (table_ && o == table_ && e->type() == QEvent::KeyPress && editsKey(static_cast<QKeyEvent*>(e))) {
            // A paste that comes before the current cell's editor opened (right after a row was
            // added, a cell clicked) goes into that editor; so do Home and End, which move within
            // the cell's text, never the table's current cell apart from the control's.
            auto* k = static_cast<QKeyEvent*>(e);
            editCurrent();
            auto* d = static_cast<DwDelegate*>(delegate_);
            QWidget* ed = d ? d->currentEditor() : nullptr;
            if (ed && table_->indexWidget(d->editorIndex()) == ed) {
                QWidget* into = ed;
                if (auto* cb = qobject_cast<QComboBox*>(ed)) into = cb->lineEdit();
                if (into) {
                    into->setFocus(Qt::OtherFocusReason);
                    QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
                    QApplication::sendEvent(into, &again);
                    return true;
                }
            }
            return !k->matches(QKeySequence::Paste);
        }
        if (!table_ && press && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
            !qobject_cast<QCheckBox*>(o)) {
            // A field of the form pressed: the control's clicked event, as for a cell of a grid;
            // its focus made the field current already (a check box field has its own click).
            auto* pressed = qobject_cast<QWidget*>(o);
            for (auto& [col, f] : fields_)
                if (pressed && (pressed == f || f->isAncestorOf(pressed))) {
                    const long row = std::max(1L, dw().getRow());
                    const std::string column = dw().columnName(col);
                    act([&] {
                        if (dw().acceptsInput() && dw().clicked) dw().clicked(row, column);
                    });
                    break;
                }
            return false;
        }
        if (table_ && o == table_ && e->type() == QEvent::FocusIn) {
            // The focus a script gives the grid, or coming back with its window (a box answered):
            // the current cell's editor takes the keys, a paste and an input method's text.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            if (why == Qt::OtherFocusReason || why == Qt::ActiveWindowFocusReason)
                later([this] { editCurrent(); });
            return false;
        }
        if (e->type() == QEvent::FocusIn) {
            // The focus coming back with the window (a dialog closed) goes to the current item;
            // it does not make the field it lands on current.
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason) {
                focusCurrentField();
                return false;
            }
            for (auto& [col, f] : fields_)
                if (o == f) {
                    int column = col;
                    long row = std::max(1L, dw().getRow());
                    if (dw().getColumn() != column && dw().rowCount() > 0)
                        act([&] { dw().userSetCurrent(row, column); });
                    if (c_ && dw().getColumn() != column) focusCurrentField();
                }
        }
        return false;
    }

    // ---- freeform
    void buildForm(QWidget* box) {
        auto* area = new QScrollArea(box);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        area->setWidget(page);
        // The form lies on the window (or page) behind it.
        area->viewport()->setAutoFillBackground(false);
        page->setAutoFillBackground(false);
        content_ = area;
        const auto& def = dw().definition();
        bool absolute = true;
        int shown = 0;
        for (const auto& c : def.columns)
            if (c.visible) {
                ++shown;
                if (c.geometry.width <= 0 || c.geometry.height <= 0) absolute = false;
            }
        if (shown == 0) absolute = false;
        QGridLayout* grid = absolute ? nullptr : new QGridLayout(page);
        if (grid) {
            grid->setHorizontalSpacing(8);
            grid->setVerticalSpacing(6);
        }
        int pairsPerLine = shown > 8 ? 2 : 1;
        int at = 0;
        for (std::size_t i = 0; i < def.columns.size(); ++i) {
            const ColumnDef& c = def.columns[i];
            if (!c.visible) continue;
            const int col = static_cast<int>(i + 1);
            QWidget* field = makeField(c, col, page);
            fields_.emplace_back(col, field);
            if (absolute) {
                field->setGeometry(pxRect(c.geometry.x, c.geometry.y, c.geometry.width, c.geometry.height));
            } else {
                auto* cap = new QLabel(q(c.caption.empty() ? c.name : c.caption) + "：", page);
                cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                int line = at / pairsPerLine, pair = at % pairsPerLine;
                grid->addWidget(cap, line, pair * 2);
                grid->addWidget(field, line, pair * 2 + 1);
                ++at;
            }
        }
        if (absolute) {
            for (const auto& t : def.texts) {
                if (!t.visible) continue;
                auto* l = new QLabel(q(t.text), page);
                l->setGeometry(pxRect(t.geometry.x, t.geometry.y, t.geometry.width, t.geometry.height));
            }
            // A form taller or wider than its control scrolls, its scroll bar beside it (a
            // control lying over the form's right part leaves it in sight).
            QRect all;
            for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) all |= w->geometry();
            page->setMinimumSize(all.right() + 1, all.bottom() + 1);
            area->setMaximumWidth(all.right() + 1 + area->verticalScrollBar()->sizeHint().width());
        } else {
            for (int p = 0; p < pairsPerLine; ++p) grid->setColumnStretch(p * 2 + 1, 1);
            grid->setRowStretch((at + pairsPerLine - 1) / pairsPerLine, 1);
        }
    }
    QWidget* makeField(const ColumnDef& c, int col, QWidget* page) {
        QWidget* w = nullptr;
        if (c.edit.kind == EditStyle::CheckBox) {
            auto* b = new QCheckBox(q(c.edit.text), page);
            connect(b, &QCheckBox::clicked, this, [this, col](bool on) {
                const ColumnDef& d = dw().definition().columns[static_cast<std::size_t>(col - 1)];
                std::string v = on ? d.edit.on : d.edit.off;
                act([&] { dw().userEdit(std::max(1L, dw().getRow()), col, v); });
            });
            w = b;
        } else if (isDropDown(c)) {
            auto* cb = new QComboBox(page);
            cb->setEditable(c.edit.allowEdit);
            cb->setInsertPolicy(QComboBox::NoInsert);  // a typed text is the item's, not the list's
            connect(cb, &QComboBox::activated, this, [this, cb, col](int i) {
                std::string code = s(cb->itemData(i).toString());
                const long row = std::max(1L, dw().getRow());
                // The item the row holds, chosen again (Enter on it, too), changes nothing.
                if (!dw().editing() && row <= dw().rowCount() && dw().getItem(row, col).toString() == code)
                    return;
                act([&] { dw().userEdit(row, col, code); });
            });
            if (cb->isEditable()) {
                keepOneLine(cb->lineEdit());
                connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this, col](const QString& t) {
                    std::string text = s(t);
                    act([&] { dw().userEditChange(std::max(1L, dw().getRow()), col, text); });
                });
                cb->lineEdit()->installEventFilter(this);  // a press on its text is the field's
            }
            w = cb;
        } else if (dw().multiLineItem(col)) {
            auto* e = new QPlainTextEdit(page);
            connect(e, &QPlainTextEdit::textChanged, this, [this, e, col] {
                if (updating()) return;
                std::string text = plainText(e);
                act([&] { dw().userEditChange(std::max(1L, dw().getRow()), col, text); });
            });
            w = e;
        } else {
            auto* e = new QLineEdit(page);
            if (c.edit.password) e->setEchoMode(QLineEdit::Password);
            if (c.edit.limit > 0) e->setMaxLength(c.edit.limit);
            const bool dateLike =
                c.type.kind == rt::dw::ColumnType::Date || c.type.kind == rt::dw::ColumnType::DateTime;
            if (c.edit.kind == EditStyle::EditMask && !c.edit.mask.empty())
                e->setInputMask(qtInputMask(c.edit.mask, dateLike));
            keepOneLine(e);
            connect(e, &QLineEdit::textEdited, this, [this, col, e](const QString& t) {
                std::string text = e->inputMask().isEmpty() ? s(t) : maskedText(e);
                act([&] { dw().userEditChange(std::max(1L, dw().getRow()), col, text); });
            });
            w = e;
        }
        w->setObjectName(q(c.name));
        if (c.protect) w->setFocusPolicy(Qt::NoFocus);
        w->installEventFilter(this);
        return w;
    }
    void syncForm() {
        long row = dw().getRow() >= 1 ? dw().getRow() : (dw().rowCount() > 0 ? 1 : 0);
        for (auto& [col, f] : fields_) {
            const ColumnDef& c = dw().definition().columns[static_cast<std::size_t>(col - 1)];
            f->setEnabled(row > 0 && dw().enabled());
            QString v = row > 0 ? editValue(dw(), row, col) : QString();
            if (auto* b = qobject_cast<QCheckBox*>(f)) {
                b->setChecked(row > 0 && s(v) == c.edit.on);
            } else if (auto* cb = qobject_cast<QComboBox*>(f)) {
                // The items are made anew only when they changed: a list open on the screen
                // stays open under the person's pointer.
                const auto items = choices(dw(), c);
                bool same = cb->count() == static_cast<int>(items.size());
                for (int k = 0; same && k < cb->count(); ++k)
                    same = cb->itemText(k) == items[static_cast<std::size_t>(k)].first &&
                           cb->itemData(k).toString() == items[static_cast<std::size_t>(k)].second;
                if (!same) {
                    cb->clear();
                    for (auto& [disp, code] : items) cb->addItem(disp, code);
                }
                int i = cb->findData(v);
                if (cb->currentIndex() != i) cb->setCurrentIndex(i);
                if (i < 0 && cb->isEditable() && cb->currentText() != v) cb->setEditText(v);
            } else if (auto* e = qobject_cast<QLineEdit*>(f)) {
                if (e->text() != v) e->setText(v);
                e->setReadOnly(c.protect);
            } else if (auto* p = qobject_cast<QPlainTextEdit*>(f)) {
                if (q(plainText(p)) != v) setPlainText(p, s(v));
                p->setReadOnly(c.protect);
            }
        }
    }
    void focusCurrentField() {
        if (!w_ || !w_->isAncestorOf(QApplication::focusWidget())) return;
        for (auto& [col, f] : fields_)
            if (col == dw().getColumn() && !f->hasFocus()) {
                // Later, when the current column is still this one and the control has the focus.
                later([this, f = QPointer<QWidget>(f), col = col] {
                    if (f && dw().getColumn() == col && w_->isAncestorOf(QApplication::focusWidget()))
                        f->setFocus(Qt::TabFocusReason);
                });
            }
    }

    // ---- model changes
    void sync(Prop what) override {
        // A new definition (object, style, shown columns) builds the view anew, also when a
        // change told before the definition itself (the edit ended as it was replaced) comes
        // first: nothing made for the former columns is shown values of the new ones.
        if (what == Prop::State || dw().sharedDefinition() != builtFor_) {
            builtFor_ = dw().sharedDefinition();
            std::string sig = signature();
            if (sig != signature_ || !content_) {
                rebuild();
                if (model_) applyColumnWidths();
            }
        }
        if (!dw().hasDefinition() && !content_) return;
        if (preview_) {
            if (what == Prop::Items || what == Prop::Data || what == Prop::State || what == Prop::Selection)
                showPreview();
            return;
        }
        if (model_) {
            // New rows or columns: the views learn of them at once (a view must never ask for a
            // row the model no longer has); the rest follows in the next refresh.
            if (what == Prop::Items || what == Prop::State) {
                // The same rows in another order, or other values: the next refresh shows them
                // (the table stays where the person scrolled it unless the current item moved).
                const bool reshaped = !model_->inShape();
                if (reshaped) {
                    model_->resetAll();
                    applyColumnWidths();
                }
                schedule(reshaped);
            }
            if (what == Prop::Data || what == Prop::Selection) schedule(false);
            if (what == Prop::Text) showEditText();
        } else if (what == Prop::Items || what == Prop::Data || what == Prop::Selection ||
                   what == Prop::State) {
            syncForm();
            if (what == Prop::Selection) focusCurrentField();
        }
    }

    bool keyPressed(int qtKey, Qt::KeyboardModifiers mods) override {
        if (!c_) return false;
        rt::ui::Window* win = c_->window();
        if (!win || !win->isOpen()) return false;
        Key k = Key::Other;
        switch (qtKey) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                k = Key::Tab;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                k = Key::Enter;
                break;
            case Qt::Key_Up:
                k = Key::Up;
                break;
            case Qt::Key_Down:
                k = Key::Down;
                break;
            case Qt::Key_Escape:
                k = Key::Escape;
                break;
            default:
                break;
        }
        if (k == Key::Other) return Binding::keyPressed(qtKey, mods);
        // A drop-down editor keeps its arrows.
        if ((k == Key::Up || k == Key::Down) && qobject_cast<QComboBox*>(QApplication::focusWidget()))
            return false;
        if ((k == Key::Up || k == Key::Down) && freeform()) return false;
        bool consumed = false;
        QPointer<Binding> self(this);
        guarded([&] {
            rt::ui::runScript([&] {
                if (win->focused() != c_) win->setFocusTo(c_);
                if (k == Key::Tab && (qtKey == Qt::Key_Backtab || (mods & Qt::ShiftModifier))) {
                    win->userBackTab();
                    consumed = true;
                    return;
                }
                consumed = win->userKey(k) || k == Key::Tab;
            });
        });
        if (!self || !c_) return true;
        syncAll();
        if (table_) {
            // The editor the key left is gone: the table takes the keys for the next cell when
            // the control keeps the focus. A refused text stays in its editor, with the keyboard.
            auto* d = static_cast<DwDelegate*>(delegate_);
            QWidget* ed = d ? d->currentEditor() : nullptr;
            const bool refusedInEditor = ed && dw().editing() &&
                                         table_->indexWidget(d->editorIndex()) == ed &&
                                         d->editorIndex() == currentIndex();
            if (consumed && win->focused() == c_ && refusedInEditor)
                ed->setFocus(Qt::OtherFocusReason);
            else if (consumed && win->focused() == c_ && !table_->hasFocus())
                table_->setFocus(Qt::TabFocusReason);
            later([this] { editCurrent(); });
        }
        return consumed;
    }

private:
    QWidget* content_ = nullptr;
    PreviewSheets* preview_ = nullptr;
    QTableView* table_ = nullptr;
    QPointer<DwTableModel> model_;
    QStyledItemDelegate* delegate_ = nullptr;
    std::vector<std::pair<int, QWidget*>> fields_;
    std::string signature_;
    std::shared_ptr<const rt::dw::DataObject> builtFor_;  // the definition the view was last checked for
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_;
    bool valuesDirty_ = false, currentDirty_ = false;
    std::optional<QPoint> editorPressAt_;  // where the button went down on a cell's editor
};

const bool registered = [] {
    registerBindingMaker(rt::ui::ControlKind::DataWindow,
                         [](rt::ui::Control& c, WindowView& v, QWidget* parent) -> std::unique_ptr<Binding> {
                             return std::make_unique<DwBinding>(c, v, parent);
                         });
    return true;
}();

}  // namespace

// The table adapter of a DataWindow control in a shown window, for tests and tools.
QAbstractItemModel* dwTableModel(QWidget* controlWidget) {
    auto* t = controlWidget ? controlWidget->findChild<QTableView*>() : nullptr;
    return t ? t->model() : nullptr;
}

}  // namespace gui
