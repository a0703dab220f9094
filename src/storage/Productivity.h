#pragma once

#include "storage/ModelContext.h"

namespace vemo {

// Today's productivity (productivityPercent) from today's tag usage of live, unarchived
// projects' live filters.
int calculateProductivity(ModelContext& context);

} // namespace vemo
