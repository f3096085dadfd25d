/* tally numbers: count, sum, smallest, largest, mean, range, evens, odds. */
#include <stdio.h>
#include <stdlib.h>

#include "tally.h"

int describe_numbers(int argc, char **argv)
{
    long sum = 0;
    /* Both extremes start at the first value, which exists because main passes at least one; a
       start of 0 would report largest 0 for input -5 -2. */
    int smallest = atoi(argv[0]), largest = smallest, evens = 0;
    for (int i = 0; i < argc; i++) {
        int value = atoi(argv[i]);
        sum += value;
        if (value < smallest)
            smallest = value;
        largest = larger(largest, value);
        if (value % 2 == 0)
            evens++;
    }
    printf("count: %d\n", argc);
    printf("sum: %ld\n", sum);
    printf("smallest: %d\n", smallest);
    printf("largest: %d\n", largest);
    /* The cast keeps the fraction: sum 7 over 2 values prints 3.50, not 3.00. */
    printf("mean: %.2f\n", (double)sum / argc);
    printf("range: %d\n", largest - smallest);
    printf("evens: %d\n", evens);
    printf("odds: %d\n", argc - evens);
    return 0;
}
