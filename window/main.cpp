#include "startup.h"

// The program takes no command line: whatever is given is ignored.
int main(int, char**)
{
    return runPasswordGenerator();
}
