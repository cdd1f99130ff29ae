// Linked into every test of the desktop program. The font library keeps a few
// allocations of Qt's font database until the process ends, and SANE's test device
// leaves a cancelled scan's reader thread behind (the scanner tests keep its module
// loaded so that it is named here); the leak check of the sanitizer build must not count
// them as ours.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libsane-test.so\n";
}
