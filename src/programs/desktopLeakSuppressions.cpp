// Linked into the desktop program of a sanitizer build only. Libraries below Qt keep a
// few allocations until the process ends (the font library's database, the message-bus
// library's connection data): the leak check at exit must not count them as the
// program's, or every run of the program would end in a failed check.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
