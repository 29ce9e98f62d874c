/*
 * Keeps the label of the value field in step with the chosen kind of condition: each of the four
 * radio buttons gets a handler that writes its own text into st_2.
 */
#include "exchange/w_condition.h"

#include "runtime/ui/registry.h"

namespace exchange {

w_condition::w_condition()
    : DefinedWindow("w_condition"),
      st_2(bind<rt::ui::StaticText>("st_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      rb_sbdw(bind<rt::ui::RadioButton>("rb_sbdw")),
      rb_yyhy(bind<rt::ui::RadioButton>("rb_yyhy")),
      rb_nf(bind<rt::ui::RadioButton>("rb_nf")),
      rb_ztfl(bind<rt::ui::RadioButton>("rb_ztfl")) {
    auto label = [this](rt::ui::RadioButton& rb, const char* text) {
        // The handler outlives the constructor, which is fine for both captures: rb refers to the
        // window's control and text points to a string literal.
        rb.clicked = [this, &rb, text] {
            if (rb.checked()) st_2.setText(text);
        };
    };
    label(rb_sbdw, "申报单位:");
    label(rb_yyhy, "应用行业:");
    label(rb_nf, "年份:");
    label(rb_ztfl, "中图分类号:");
}

VORN_REGISTER_WINDOW(w_condition);

}  // namespace exchange
