#include "widgets/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initVemoResources() { Q_INIT_RESOURCE(resources); }

namespace vemo {

void ensureResourcesLoaded()
{
    static const bool isLoaded = (initVemoResources(), true);
    Q_UNUSED(isLoaded);
}

} // namespace vemo
