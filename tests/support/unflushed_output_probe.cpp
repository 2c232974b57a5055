// A program that leaves its first argument in cout without a line end and
// returns from main(): whatever of it is still in the output area must go
// out at normal exit, and if it cannot, the program must say so.

#include "console.h"

int main(int argc, char* argv[])
{
    if (argc > 1)
        runtime::cout << argv[1];
    return 0;
}
