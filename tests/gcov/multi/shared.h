/* Helpers every file of the sample uses: inline functions whose code lands
   in the functions that call them, and the table's interface. */
#ifndef SHARED_H
#define SHARED_H

static inline int clamp(int v, int low, int high)
{
    if (v < low)
        return low;
    if (v > high)
        return high;
    return v;
}

static inline __attribute__((always_inline)) int sign(int v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

#define ODD(v) ((v) % 2 != 0)

int table_lookup(int key);
int table_scan(const int *values, int n, int wanted);
int table_check(int key);

#endif
