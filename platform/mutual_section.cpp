#include "mutual_section.h"

// The section is held through a unique_lock because that is the form in which
// the standard library's condition variable takes a mutex to leave and enter
// again: a Condition hands it over as it is, and the unique_lock's destructor
// leaves the section.
MutualSection::Lock::Lock(MutualSection& section) : held_(section.mutex_)
{
}

MutualSection::Lock::~Lock() = default;
