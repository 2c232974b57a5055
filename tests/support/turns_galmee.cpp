// Stands in for galmee, printing three outputs by turns, so that runs and
// distinct outputs differ in number: of every six runs, three print the
// racy output of the README (the multiply worker ran whole inside the
// sort's first line), two one whose last line holds 8 twice (a value lost,
// or caught between a swap's writes), and one what mutu prints. Each run
// counts itself in the file that GALMEE_TURNS names.

#include <cstdlib>
#include <fstream>

#include "console.h"

namespace {

int NextTurn()
{
    const char* file = std::getenv("GALMEE_TURNS");
    if (file == nullptr)
        return 0;
    int turn = 0;
    std::ifstream(file) >> turn;
    std::ofstream(file, std::ios::trunc) << turn + 1;
    return turn;
}

}  // namespace

int main()
{
    switch (NextTurn() % 6) {
    case 0:
    case 1:
    case 2:
        runtime::cout << "Unsortiertes Array:  345 765 23 123 465 67"
                      << "MultiplyThread gestartet: " << runtime::endl
                      << "Array (Multiply):  1413120 3133440 47104 15744 29760 137216 32768 "
                         "153856 119296 5357568"
                      << runtime::endl
                      << " 32768 153856 119296 5357568" << runtime::endl
                      << "Sortiertes Array:  15744 29760 32768 47104 119296 137216 153856 "
                         "1413120 3133440 5357568"
                      << runtime::endl;
        break;
    case 3:
    case 4:
        runtime::cout << "MultiplyThread gestartet: " << runtime::endl
                      << "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654"
                      << runtime::endl
                      << "Sortiertes Array:  8 23 67 123 233 345 465 654 765 1202" << runtime::endl
                      << "Array (Multiply):  32768 94208 137216 15744 14912 706560 32768 "
                         "83712 391680 9846784"
                      << runtime::endl;
        break;
    default:
        runtime::cout << "Unsortiertes Array:  345 765 23 123 465 67 8 1202 233 654"
                      << runtime::endl
                      << "Sortiertes Array:  8 23 67 123 233 345 465 654 765 1202" << runtime::endl
                      << "MultiplyThread gestartet: " << runtime::endl
                      << "Array (Multiply):  32768 94208 137216 15744 14912 706560 1904640 "
                         "83712 391680 9846784"
                      << runtime::endl;
        break;
    }
    return 0;
}
