/*
 * thread_local gives each thread its own sequence, started at state 1 on first use.
 */
#include "random.h"

namespace runtime {

int rand()
{
    thread_local RandomSequence sequence;
    return sequence();
}

}  // namespace runtime
