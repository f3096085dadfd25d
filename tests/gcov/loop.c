/* A loop. Run with the argument 0, its body never runs. */
#include <stdio.h>
#include <stdlib.h>

static int sum_to(int n)
{
    int s = 0;
    for (int i = 0; i < n; i++) /* @loop */
        s += i;                 /* @body */
    return s;                   /* @return */
}

int main(int argc, char **argv)
{
    int n = argc > 1 ? atoi(argv[1]) : 0; /* @main_arg */
    printf("%d\n", sum_to(n));
    return 0;
}
