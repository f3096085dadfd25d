/* A switch. Run with the argument 2, only its second case runs. */
#include <stdio.h>
#include <stdlib.h>

static const char *name_of(int c)
{
    switch (c) {  /* @switch */
    case 1:       /* @case1 */
        return "one"; /* @case1_return */
    case 2:       /* @case2 */
        return "two"; /* @case2_return */
    case 5:       /* @case5 */
        return "five"; /* @case5_return */
    default:      /* @default */
        return "other"; /* @default_return */
    }
}

int main(int argc, char **argv)
{
    puts(name_of(argc > 1 ? atoi(argv[1]) : 0));
    return 0;
}
