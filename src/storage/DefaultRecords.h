#pragma once

namespace vemo {

class ModelContext;

// Makes the built-in "Others" project and its "Unassigned" filter when they are missing.
// Both are found by their isNameChangeOnly flag among the live records, never by name, so a
// renamed built-in record is still found. The new records are inserted, not saved.
void ensureUnassignedProjectAndFilter(ModelContext& context);

} // namespace vemo
