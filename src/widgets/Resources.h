#pragma once

namespace vemo {

// Registers the compiled-in resources (icons, palette). They live in a static library, whose
// registration the linker would otherwise drop; safe to call any number of times.
void ensureResourcesLoaded();

} // namespace vemo
