// Large blocks of memory for the arenas and pools. Blocks of 2 MiB and more
// are mapped directly and, where the system offers it, backed by huge pages,
// which spares hundreds of thousands of page faults on inputs of millions of
// attributes; smaller blocks come from the general heap.
#pragma once

#include <cstddef>

void* allocate_bulk(size_t bytes);
void release_bulk(void* block, size_t bytes);
