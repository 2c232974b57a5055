// Stands in for a broken mutu: prints the four lines with the multiply
// worker's array line between the sort's two, which the lock forbids.

#include "console.h"

int main()
{
    runtime::cout << "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654" << runtime::endl
                  << "MultiplyThread gestartet: " << runtime::endl
                  << "Array (Multiply):  690 1530 46 246 930 134 16 2404 466 1308" << runtime::endl
                  << "Sortiertes Array:  16 46 134 246 466 690 930 1308 1530 2404" << runtime::endl;
    return 0;
}
