/*
 * Shows the message object's string parm in st_1 when the window opens.
 */
#include "common/w_sjcl_probe.h"

#include "runtime/app.h"
#include "runtime/ui/registry.h"

w_sjcl_probe::w_sjcl_probe() : DefinedWindow("w_sjcl_probe"), st_1(bind<rt::ui::StaticText>("st_1")) {}

void w_sjcl_probe::open() { st_1.setText(rt::app().message.stringParm.toString()); }

VORN_REGISTER_WINDOW(w_sjcl_probe);
