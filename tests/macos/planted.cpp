// The planted faults of the macOS bundle checks: an extra exported symbol,
// a call into a second library, or a call to a name the library lacks.
#if defined(GS_PLANT_EXPORT)
extern "C" __attribute__((visibility("default"))) int gs_planted_export = 1;
#endif

#if defined(GS_PLANT_IMPORT)
extern "C" int gs_planted_import();
extern "C" __attribute__((visibility("default"))) int gs_planted_call() { return gs_planted_import(); }
#endif

#if defined(GS_PLANT_UNKNOWN)
extern "C" void CFPlantedNotInTheLibrary();
extern "C" __attribute__((visibility("default"))) void gs_planted_call() { CFPlantedNotInTheLibrary(); }
#endif
