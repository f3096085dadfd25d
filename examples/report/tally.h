/* tally: the sample program of the sbweigh-report walk-through (README.md).
   `tally words TEXT...` counts words, `tally numbers N...` describes numbers. */
#ifndef TALLY_H
#define TALLY_H

int count_words(int argc, char **argv);
int describe_numbers(int argc, char **argv);

/* The larger of two values (used by both commands). */
static inline int larger(int a, int b)
{
    return a > b ? a : b;
}

#endif
