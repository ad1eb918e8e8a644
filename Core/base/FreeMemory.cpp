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

void giveBackSoon()
{
    QThreadPool::globalInstance()->start([] { giveBack(); });
}

} // namespace FreeMemory
