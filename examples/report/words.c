/* tally words: how many words, how many distinct, the longest. */
#include <stdio.h>
#include <string.h>

#include "tally.h"

int count_words(int argc, char **argv)
{
    int distinct = 0, longest = 0;
    for (int i = 0; i < argc; i++) {
        int seen = 0;
        /* Only earlier words are compared, so a word counts as distinct at its first appearance:
           input a b a gives distinct 2. */
        for (int j = 0; j < i; j++)
            if (strcmp(argv[i], argv[j]) == 0)
                seen = 1;
        if (!seen)
            distinct++;
        /* The length is counted in bytes, not characters. */
        longest = larger(longest, (int)strlen(argv[i]));
    }
    printf("words: %d\n", argc);
    printf("distinct: %d\n", distinct);
    printf("longest: %d\n", longest);
    return 0;
}
