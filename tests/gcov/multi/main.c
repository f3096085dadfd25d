/* Reads integers from the command line and runs them through the table.
   Run as: multi 1 2 7 -4 3 2000 */
#include <stdio.h>
#include <stdlib.h>
#include "shared.h"

static int total_of(int argc, char **argv, int *values)
{
    int total = 0;
    for (int i = 1; i < argc; i++) {
        int v = atoi(argv[i]);
        values[i - 1] = v;
        total += table_lookup(v) + clamp(v, -3, 3) + sign(v) + table_check(v);
        if (ODD(v) && v > 5)
            total *= 2;
    }
    return total;
}

int main(int argc, char **argv)
{
    int values[64];
    if (argc > 64) {
        fputs("too many values\n", stderr);
        return 2;
    }
    int total = total_of(argc, argv, values);
    printf("%d %d %d\n", total, table_scan(values, argc - 1, 7), table_scan(values, argc - 1, 100));
    return 0;
}
