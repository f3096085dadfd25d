/* A function that is never called. */
#include <stdio.h>

int never_called(int x)
{
    if (x > 3)       /* @never */
        return x - 3; /* @never_return */
    return 0;        /* @never_zero */
}

int main(void)
{
    puts("hello");
    return 0;
}
