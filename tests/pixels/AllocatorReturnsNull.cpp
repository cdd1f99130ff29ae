// Under AddressSanitizer a refused allocation returns null (or throws) instead of ending
// the process: the tests of the out-of-memory paths need the engine to see the refusal.
// Linked into the few test programs of those paths alone.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
