// Preloaded into sanitizer runs: dlclose() does nothing, so the libraries that SDL and the GL
// load at run time (the DRI driver, sound and image plugins) stay mapped until the leak check
// at exit, and its report can name them instead of "<unknown module>".
extern "C" int dlclose(void*) { return 0; }
