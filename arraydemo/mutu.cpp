// mutu: two workers on one shared array, each holding a critical section for
// its whole work on it, so that one worker's block is done before the other's
// begins.

#include "guards.h"
#include "mutual_section.h"
#include "thread.h"
#include "workers.h"

MutualSection _SortedArrayCriticalSection;

int main()
{
    SorFilox<MutuGuards> sort;
    MultiplyThread<MutuGuards> multiply;

    sort.Start();
    multiply.Start();

    sort.WaitForExit(Filox::kNoTimeLimit);
    multiply.WaitForExit(Filox::kNoTimeLimit);
    return 0;
}
