/*
 * Shows a printed form one page at a time and prints a range of its pages. Each page has its own
 * data object, and loadPage() puts it into dw_1 either with one blank row or with the record's
 * data. The navigation buttons change ii_curpage and raise ue_showpages, which loads that page;
 * printing calls loadPage() directly and leaves ii_curpage alone. open() comes first: it settles
 * the page count, the data object suffix and the record keys that later loads use.
 */
#include "printing/paged_form.h"

#include "runtime/app.h"
#include "runtime/print/compose.h"
#include "runtime/print/document.h"
#include "runtime/print/printer.h"
#include "runtime/print/run.h"
#include "runtime/strings.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

namespace printing {

namespace {

void info(const std::string& title, const std::string& text) {
    rt::ui::messageBox(title, text, rt::ui::Icon::Information);
}

void stop(const std::string& title, const std::string& text) {
    rt::ui::messageBox(title, text, rt::ui::Icon::StopSign);
}

// A range field as a page number: a whole number, signed or not (full-width forms read as
// ASCII); an empty text or one that is no whole number counts 0.
long pageNumber(const std::string& text) {
    // " 12 " gives 12 and "-3" gives -3, which the range check later refuses; "3a" gives 0, the
    // same as an empty field.
    std::string s = rt::str::trim(rt::print::asciiRange(text));
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.erase(0, 1);
    // A space after the sign, as in "+ 5", is no whole number.
    if (s.empty() || s.front() == ' ') return 0;
    const long n = rt::print::wholeNumber(s).value_or(0);
    return negative ? -n : n;
}

}  // namespace

paged_form::paged_form(const std::string& className, Form form)
    : DefinedWindow(className),
      cbx_blank(bind<rt::ui::CheckBox>("cbx_blank")),
      cb_preview(bind<rt::ui::CommandButton>("cb_preview")),
      cb_prior1(bind<rt::ui::CommandButton>("cb_prior1")),
      cb_next(bind<rt::ui::CommandButton>("cb_next")),
      cb_first(bind<rt::ui::CommandButton>("cb_first")),
      cb_end(bind<rt::ui::CommandButton>("cb_end")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      sle_factor(bind<rt::ui::SingleLineEdit>("sle_factor")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      cb_cancel_preview(bind<rt::ui::CommandButton>("cb_cancel_preview")),
      sle_range2(bind<rt::ui::SingleLineEdit>("sle_range2")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      cb_cancel(bind<rt::ui::CommandButton>("cb_cancel")),
      sle_range1(bind<rt::ui::SingleLineEdit>("sle_range1")),
      rb_range(bind<rt::ui::RadioButton>("rb_range")),
      rb_all(bind<rt::ui::RadioButton>("rb_all")),
      cb_print(bind<rt::ui::CommandButton>("cb_print")),
      gb_1(bind<rt::ui::GroupBox>("gb_1")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      form_(form) {
    // ii_curpage is read when the event runs, not when it is posted, so a load shows the page that
    // is current by then.
    on("ue_showpages", [this] { loadPage(ii_curpage); });
    cbx_blank.clicked = [this] { postEvent("ue_showpages"); };
    cb_preview.clicked = [this] { dw_1.setPrintPreview(true); };
    cb_cancel_preview.clicked = [this] { dw_1.setPrintPreview(false); };
    cb_first.clicked = [this] { cb_first_clicked(); };
    cb_prior1.clicked = [this] { cb_prior1_clicked(); };
    cb_next.clicked = [this] { cb_next_clicked(); };
    cb_end.clicked = [this] { cb_end_clicked(); };
    // The zoom goes only through the typed setter: a text that is no number changes nothing.
    sle_factor.modified = [this] { rt::print::setZoomText(dw_1, sle_factor.text()); };
    sle_range1.modified = [this] {
        rb_all.setChecked(false);
        rb_range.setChecked(true);
    };
    sle_range2.getfocus = [this] {
        rb_range.setChecked(true);
        rb_all.setChecked(false);
    };
    rb_range.clicked = [this] { sle_range1.setFocus(); };
    cb_2.clicked = [] { rt::print::printSetup(); };
    cb_cancel.clicked = [this] { closeWindow(); };
    cb_print.clicked = [this] { cb_print_clicked(); };
    // Returning 0 lets the retrieval go on with the next row.
    dw_1.retrieveRow = [this](long row) {
        rowRetrieved(row);
        return 0;
    };
}

void paged_form::open() {
    // The record is taken once at opening; turning pages keeps to its keys even if another record
    // becomes current in the workspace.
    shown_ = rt::ui::workspaceRecord();
    is_pagesuffix.clear();
    ii_pages = form_.kind1Pages;
    is_cglb = shown_.kind;
    // An empty kind is treated like "1" and keeps the plain objects; another kind switches both
    // the suffix and the page count.
    if (!is_cglb.empty() && is_cglb != "1") {
        is_pagesuffix = "_jcll";
        ii_pages = form_.otherPages;
    }
    ii_curpage = 1;
    dw_1.setDataObject(pageObject(1));
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.setPrintPreview(true);
    dw_1.setPrintFormPage(1, ii_pages);
    // Without a current record the form opens blank, and the ticked box makes loadPage() keep the
    // following pages blank too.
    if (!shown_.current) {
        cbx_blank.setChecked(true);
        dw_1.insertRow(0);
        fillBlank(1);
    } else {
        is_item_4 = shown_.item_4;
        is_item_dqdm = shown_.item_dqdm;
        dw_1.retrieve(is_item_4, is_item_dqdm);
    }
    // The count is put in front of the existing caption, so this must run once; a second run would
    // add it again.
    gb_1.setText("共" + std::to_string(ii_pages) + "页, " + gb_1.text());
}

// Puts a "1" before the codes a, b and c: "b" becomes "1b". A value already changed no longer
// matches, so a second call does nothing; null and other codes stay.
void paged_form::seniorRank(rt::dw::DataWindow& dw, long row, const char* column) {
    const rt::Value v = dw.getItemString(row, column);
    const std::string code = v.isNull() ? std::string() : v.toString();
    if (code == "a" || code == "b" || code == "c") dw.setItem(row, column, rt::Value("1" + code));
}

std::string paged_form::shownObject() const { return dw_1.dataObject(); }

void paged_form::loadPage(int p) {
    // The data object is changed first; the connection, preview, zoom and page number are then set
    // again for the new one.
    dw_1.setDataObject(pageObject(p));
    dw_1.setTransObject(rt::app().sqlca);
    dw_1.setPrintPreview(true);
    rt::print::setZoomText(dw_1, sle_factor.text());
    // Every sheet is numbered by its page of the form.
    dw_1.setPrintFormPage(p, ii_pages);
    if (cbx_blank.checked()) {
        dw_1.insertRow(0);
        fillBlank(p);
    } else {
        dw_1.retrieve(is_item_4, is_item_dqdm);
    }
}

void paged_form::cb_first_clicked() {
    ii_curpage = 1;
    postEvent("ue_showpages");
}

void paged_form::cb_end_clicked() {
    ii_curpage = ii_pages;
    postEvent("ue_showpages");
}

void paged_form::cb_prior1_clicked() {
    if (ii_curpage < 2) return info("提示", "已到第一页！");
    --ii_curpage;
    postEvent("ue_showpages");
}

void paged_form::cb_next_clicked() {
    if (ii_curpage >= ii_pages) return info("提示", "已到最后一页！");
    ++ii_curpage;
    // Posting returns at once and loads the page later. Triggering loads it before returning, and
    // the button is disabled meanwhile so that it takes no further click.
    if (!form_.nextTriggered) return postEvent("ue_showpages");
    cb_next.setEnabled(false);
    triggerEvent("ue_showpages");
    cb_next.setEnabled(true);
}

void paged_form::cb_print_clicked() {
    long first = 1, last = ii_pages;
    if (rb_range.checked()) {
        first = pageNumber(sle_range1.text());
        last = pageNumber(sle_range2.text());
        // One filled box means a single page: 3 and empty prints page 3. Two empty boxes leave 0
        // to 0, which the check below refuses.
        if (first == 0) first = last;
        if (last == 0) last = first;
    }
    if (first < 1 || last > ii_pages || last < first)
        return info("输入范围错误！", "输入范围超出了实际范围，或者起始范围大于终止范围!");
    // Pages that go to a file make one file of all of them; a run that fails writes none.
    rt::print::PrintRun run;
    // An empty reason means that the printer refused page p; otherwise the run itself gives the
    // reason and no file was written. A p of 0 marks a failure at the end of the run that belongs
    // to no single page.
    auto stopped = [&run](long p) {
        if (run.reason().empty())
            return stop("系统提示", "第" + std::to_string(p) +
                                        "页打印失败，打印已停止！\n"
                                        "打印机没有接受这一页，其后的页没有打印。");
        stop("系统提示",
             (p > 0 ? "第" + std::to_string(p) + "页打印失败，打印已停止，" : std::string("打印失败，")) +
                 "没有写入文件！\n" + run.reason());
    };
    // The preview goes back to the page the person was on.
    auto back = [this] { loadPage(ii_curpage); };
    for (long p = first; p <= last; ++p) {
        loadPage(static_cast<int>(p));
        // A page the printer does not take ends the run there.
        if (rt::print::printDataWindow(dw_1) != 1) {
            // Restored before the message, so that the person's own page is showing while it is
            // read.
            back();
            return stopped(p);
        }
    }
    back();
    // The run is finished after the last page, and success is not reported until this has returned
    // 1.
    if (run.finish() != 1) return stopped(0);
    // An empty text means there are no files to name, and the message then just says that printing
    // is done.
    const std::string files = rt::print::printedFilesText(run.files());
    info("系统提示", files.empty() ? "打印完成！" : "打印完成！\n" + files);
}

}  // namespace printing
