// Stands in for galmee: prints, every time, the racy output of the README
// (the multiply worker ran whole inside the sort's first line), through the
// programs' own console stream, so with their CR LF line ends.

#include "console.h"

int main()
{
    runtime::cout << "Unsortiertes Array:  345 765 23 123 465 67"
                  << "MultiplyThread gestartet: " << runtime::endl
                  << "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 153856 "
                     "119296 5357568"
                  << runtime::endl
                  << " 32768 153856 119296 5357568" << runtime::endl
                  << "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 1413120 "
                     "3133440 5357568"
                  << runtime::endl;
    return 0;
}
