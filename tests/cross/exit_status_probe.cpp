// A bare-metal program that writes one line to each output stream and ends with status 3, for
// the check that a run under semihosting keeps the streams apart and returns the status.
#include <cstdio>

int main()
{
    std::fputs("to standard output\n", stdout);
    std::fputs("to standard error\n", stderr);
    return 3;
}
