// The main library: the application object, the frame and the maintenance windows.
extern "C" int vorn11_library_present() { return 1; }
