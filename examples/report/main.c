/* tally: the command line decides which command runs. */
#include <stdio.h>
#include <string.h>

#include "tally.h"

static int usage(void)
{
    fprintf(stderr, "usage: tally words TEXT... | tally numbers N...\n");
    return 2;
}

int main(int argc, char **argv)
{
    /* A command with no argument is refused too, so each command below gets at least one value;
       `tally words` alone prints the usage and exits 2. */
    if (argc < 3)
        return usage();
    if (strcmp(argv[1], "words") == 0)
        return count_words(argc - 2, argv + 2);
    if (strcmp(argv[1], "numbers") == 0)
        return describe_numbers(argc - 2, argv + 2);
    fprintf(stderr, "tally: unknown command '%s'\n", argv[1]);
    return usage();
}
