/* A function that is never called. */
#include <stdio.h>

int never_called(int x)
{
    if (x > 3)       /* @never */
        return x - 3;
    return 0;
}

int main(void)
{
    puts("hello");
    return 0;
}
