/* A lookup through a switch whose cases live in cases.inc, and a scan
   with an early exit and a goto. */
#include "shared.h"

int table_lookup(int key)
{
    int result = 0;
    switch (key) {
#include "cases.inc"
    default:
        result = clamp(key, -5, 5);
        break;
    }
    return result + sign(key);
}

int table_scan(const int *values, int n, int wanted)
{
    int i;
    for (i = 0; i < n; i++) {
        if (values[i] == wanted)
            goto found;
        if (values[i] < 0)
            return -1;
    }
    return n;
found:
    return i;
}

/* A goto past code, and a label reached by the goto and the then-branch
   but never by the if's other arm. */
int table_check(int key)
{
    int result = 0;
    if (key > 1000)
        goto done;
    if (key != 50) {
        result = key;
    }
done:                                   /* @label */
    result += 1;
    return result;
}

int table_unused(int v)
{
    return v > 0 ? clamp(v, 0, 9) : 0;
}
