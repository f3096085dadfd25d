/* An exit call. Run without an argument, check ends the program. */
#include <stdio.h>
#include <stdlib.h>

static void check(int ok)
{
    if (!ok) {                /* @check */
        puts("no argument");
        exit(0);              /* @exit */
    }
}

int main(int argc, char **argv)
{
    (void)argv;
    check(argc > 1);          /* @call */
    puts("done");             /* @after */
    return 0;
}
