#pragma once

#include "storage/ModelContext.h"

namespace vemo {

// The duration-weighted mean rating in whole percent, truncated toward zero, in exact
// integer arithmetic: sum(duration * rating) / sum(duration); 0 when nothing counts.
int productivityPercent(qint64 weightedSum, qint64 totalDuration);

// Today's productivity from today's tag usage of live, unarchived projects' live filters.
int calculateProductivity(ModelContext& context);

} // namespace vemo
