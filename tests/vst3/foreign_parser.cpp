// Another plug-in module of the same kind, as a host may have loaded it
// before ours with its symbols made global: it exports a TCharToD of its
// own, which gives the same wrong number for every text.
extern "C" __attribute__((visibility("default"))) void TCharToD(const char16_t*, double* value) { *value = -1234.5; }
