/*
 * Keeps the shared pointer in an atomic; the release store pairs with the acquire load, so another
 * thread sees the object's earlier initialisation.
 */
#include "Core/base/Notices.h"

#include <atomic>

namespace {
std::atomic<Notices *> s_notices{nullptr};
}

Notices *Notices::shared()
{
    return s_notices.load(std::memory_order_acquire);
}

void Notices::setShared(Notices *notices)
{
    s_notices.store(notices, std::memory_order_release);
}
