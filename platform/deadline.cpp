/*
 * The flush comes first because _Exit skips the closer that flushes cout at normal exit.
 */
#include "deadline.h"

#include <cstdlib>

#include "console.h"

void EndStuck()
{
    runtime::cout.Flush();
    std::_Exit(kWorkersStuck);
}
