/* An early return. Run without an argument, parse returns early. */
#include <stdio.h>

static int parse(const char *s)
{
    if (!s)         /* @null */
        return -1;  /* @early */
    int v = 0;      /* @rest */
    while (*s >= '0' && *s <= '9')
        v = v * 10 + (*s++ - '0');
    return v;
}

int main(int argc, char **argv)
{
    printf("%d\n", parse(argc > 1 ? argv[1] : NULL));
    return 0;
}
