#include "failing_random_source.h"
#include "startup.h"

// The program as it runs where the system's random source cannot be read.
int main(int, char**)
{
    breakSystemRandomSource(true);
    return runPasswordGenerator();
}
