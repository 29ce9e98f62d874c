// The data-processing library.
extern "C" int vorn11_sjcl_library_present() { return 1; }
