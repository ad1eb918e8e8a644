// Desktop notices go over the session bus, which a fuzzer has not got: they are only counted.
#include "Core/files/LocalNotice.h"

#include <atomic>

namespace {
std::atomic<int> s_shown{0};
}

namespace LocalNotice {

void show(const QString &, const QString &)
{
    ++s_shown;
}

} // namespace LocalNotice
