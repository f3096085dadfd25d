/* Grades the scores given on the command line: the sample program of the
   sbweigh-gcov walk-through (tools/gcov/README.md). */
#include <stdio.h>
#include <stdlib.h>

static char grade(int score)
{
    if (score < 0 || score > 100)
        return '?';
    switch (score / 10) {
    case 10:
    case 9:
        return 'A';
    case 8:
        return 'B';
    case 7:
        return 'C';
    default:
        return 'F';
    }
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: sample SCORE...\n");
        exit(2);
    }
    for (int i = 1; i < argc; i++)
        printf("%s: %c\n", argv[i], grade(atoi(argv[i])));
    return 0;
}
