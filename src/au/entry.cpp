// The module's one export: the factory function the bundle's description
// names (identityAuFactoryFunction), called once for each instance a host
// creates.  It makes the record; Open, through the record, does the rest.
#include "au/au_plugin.h"

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
GrindstaveCabFactory(const AudioComponentDescription*) {
    return auCreate();
}
