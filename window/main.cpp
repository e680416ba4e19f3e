#include "main_window.h"

// The program takes no command line: whatever is given is ignored.
int main()
{
    return runPasswordGenerator();
}
