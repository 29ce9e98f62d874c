/*
 * Edits one long text of a unit row held by another window. The window parameter selects a Key,
 * and target finds the row, first from a living CallerRow and otherwise from the open form. OK
 * writes the text into that row only; storing it is left to the row's owner.
 */
#include "units/w_unit_filltxt.h"

#include "runtime/ui/registry.h"
#include "units/unit_detail.h"

namespace units {

w_unit_filltxt::w_unit_filltxt()
    : DefinedWindow("w_unit_filltxt"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      mle_1(bind<rt::ui::MultiLineEdit>("mle_1")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
}

const w_unit_filltxt::Key* w_unit_filltxt::key() const {
    static const Key keys[] = {
        {"unitintroduce1", "请输入单位简介", "w_unit_detail", "unitintroduce"},
        {"studydirection1", "请输入研究方向简介", "w_unit_detail", "studydirection"},
        {"advantage1", "请输入研发优势简介", "w_unit_detail", "advantage"},
        {"unitintroduce2", "请输入单位简介", "w_unit_detail_2", "unitintroduce"},
        {"advantage2", "请输入研发优势简介", "w_unit_detail_2", "advantage"},
    };
    for (const Key& k : keys)
        if (text_key == k.key) return &k;
    return nullptr;
}

namespace {

// The innermost living CallerRow; null when none lives.
const w_unit_filltxt::CallerRow* caller = nullptr;

}  // namespace

// Remembers the previous entry so that nested callers work; they must end in reverse order, and
// `dw` must outlive this object.
w_unit_filltxt::CallerRow::CallerRow(rt::ui::DataWindowControl& dw, long row)
    : before_(caller), dw_(dw), row_(row) {
    caller = this;
}

w_unit_filltxt::CallerRow::~CallerRow() { caller = before_; }

rt::ui::DataWindowControl* w_unit_filltxt::target(const Key& k, long& row) const {
    rt::ui::DataWindowControl* dw = nullptr;
    // Row 1 serves the open form; a CallerRow replaces it with its own.
    row = 1;
    if (caller) {
        dw = &caller->dw_;
        row = caller->row_;
    } else if (auto* f = rt::ui::find<UnitDetail>(k.form)) {
        dw = &f->dw_1;
    }
    // The row may be gone or never have existed, so it is checked against the current row count.
    return dw && row >= 1 && row <= dw->rowCount() ? dw : nullptr;
}

void w_unit_filltxt::open() {
    text_key = stringParm().isNull() ? "" : stringParm().toString();
    st_1.setText("");
    const Key* k = key();
    if (!k) return;
    st_1.setText(k->prompt);
    long row = 0;
    if (auto* dw = target(*k, row)) {
        const rt::Value text = dw->getItemString(row, k->column);
        mle_1.setText(text.isNull() ? "" : text.toString());
    }
}

void w_unit_filltxt::cb_1_clicked() {
    const Key* k = key();
    long row = 0;
    // An empty text is not written, so the column keeps its old value.
    if (k && !mle_1.text().empty())
        if (auto* dw = target(*k, row)) dw->setItem(row, k->column, rt::Value(mle_1.text()));
    closeWindow();
}

VORN_REGISTER_WINDOW(w_unit_filltxt);

}  // namespace units
