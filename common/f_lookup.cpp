/*
 * Supplies small conversions, code-to-name lookups and text cutting. The lookups read one row
 * through the program's shared connection; findprovincename builds on selectProvinceName and the
 * other two on nameOf. Functions that fill a vector enlarge it when needed but do not shrink it,
 * so a caller must go by the returned count and not by the vector's size.
 */
#include "common/f_lookup.h"

#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/strings.h"

namespace common {

namespace {

// An unknown code, a failed read and a stored null all leave the fresh value null, and all end as
// "", so the name can be joined to other text.
rt::Value nameOf(const char* sql, const rt::Value& code) {
    rt::Value name;
    rt::app().sqlca.selectInto(sql, {code}, {&name}).orSay();  // a name shown: said, left empty
    if (name.isNull()) name = std::string();
    return name;
}

}  // namespace

rt::Value date_s(const rt::Value& text) {
    if (text.isNull()) return text;
    const long long n = rt::str::integer(text.toString());
    if (n < 10) return rt::Value("0" + std::to_string(n));
    return text;
}

long f_rnullwith0(const rt::Value& value) {
    if (value.isNull()) return 0;
    return static_cast<long>(value.toInteger());
}

int f_return_selected(const rt::dw::DataWindow& dw, std::vector<long>& rows) {
    int count = 0;
    // Each search starts after the row last found; 0 both starts the walk and ends it.
    for (long row = dw.getSelectedRow(0); row > 0; row = dw.getSelectedRow(row)) {
        if (rows.size() <= static_cast<std::size_t>(count)) rows.resize(count + 1);
        rows[count++] = row;
    }
    return count;
}

rt::Value findlsbwmc(const rt::Value& code) {
    return nameOf("SELECT xxmc FROM cdxx_lsbw WHERE xxdm = ?", code);
}

// The code is bound twice, as given and with "000" appended. When both exist, the shorter stored
// code wins by the ordering.
void selectProvinceName(const rt::Value& code, rt::Value& name) {
    rt::app()
        .sqlca
        .selectInto(
            "SELECT xxmc FROM cdxx_dqdm WHERE xxdm IN (trim(?), trim(?) || '000') ORDER BY length(xxdm) "
            "LIMIT 1",
            {code, code}, {&name})
        .orSay();
}

rt::Value findprovincename(const rt::Value& code) {
    rt::Value name;
    selectProvinceName(code, name);
    if (name.isNull()) name = std::string();
    return name;
}

rt::Value findxkflmc(const rt::Value& code) {
    rt::Value name = nameOf("SELECT xxmc FROM cdxx_xkfl WHERE xxdm = ?", code);
    return code + rt::Value("-") + name;
}

int split(const rt::Value& source, const rt::Value& separator, std::vector<std::string>& pieces) {
    if (source.isNull() || separator.isNull()) return 0;
    const std::string sep = separator.toString();
    if (sep.empty()) return 0;
    // Matching on the UTF-8 text finds the separator only at character boundaries.
    const std::string text = source.toString() + sep;
    // The appended separator closes the last piece: "a,b" is cut as "a,b,", giving "a" from 0, "b"
    // from 2, and a count of 2. An empty source gives one empty piece.
    std::size_t start = 0;
    int count = 0;
    for (std::size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
        if (pieces.size() <= static_cast<std::size_t>(count)) pieces.resize(count + 1);
        pieces[count++] = text.substr(start, at - start);
        start = at + sep.size();
    }
    return count;
}

}  // namespace common
