// The registration form of the workspace's current record, page by page: eight pages for an
// applied-technology record, seven for the other kinds; tick marks from the coded columns. The
// form also goes into a Word document made from the registration-form template.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "printing/paged_form.h"

namespace rt::formats {
class Docx;
}

namespace printing {

class w_vorn_print : public paged_form {
public:
    w_vorn_print();
    ~w_vorn_print() override;

    rt::ui::StaticText& st_4;
    rt::ui::CommandButton& cb_word;
    rt::ui::DataWindowControl& dw_2;

    // The document being filled during one export; none outside it.
    std::unique_ptr<rt::formats::Docx> iole_word;

    void cb_word_clicked();
    // Fills the bookmarks of the object dw_2 has just retrieved.
    void dw_2_retrieveend();

protected:
    std::string pageObject(int p) const override;
    void fillBlank(int p) override;
    void rowRetrieved(long row) override;

private:
    // One bookmark write; false (and the export fails) when the template lacks the bookmark.
    bool write(const std::string& bookmark, const std::string& text);
    bool writeDate(const std::string& column);
    bool fillSinglePage(const std::string& page);
    bool fillListColumn(const std::string& page, const std::string& column, bool number);
    std::string failure_;                  // the bookmark the template lacked
    std::map<std::string, long> leftOut_;  // list section -> rows the template has no room for
};

}  // namespace printing
