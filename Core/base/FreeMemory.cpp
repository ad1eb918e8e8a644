#include "Core/base/FreeMemory.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FreeMemory {

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    // Setting the bound at all stops the allocator from moving it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void giveBackSoon()
{
    QThreadPool::globalInstance()->start([] { giveBack(); });
}

} // namespace FreeMemory
