// The Qt front end.
extern "C" int vorn11_gui_present() { return 1; }
