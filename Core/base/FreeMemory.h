#pragma once

// The pages the allocator holds free go back to the system. Reading a large library leaves
// hundreds of megabytes free in the allocator of every thread that took part; without this they
// stay counted against the process until the same threads happen to need them again.
namespace FreeMemory {

// At once, on the calling thread; it takes a few milliseconds for a large heap. Any thread.
void giveBack();
// The same on the shared thread pool: the caller does not wait.
void giveBackSoon();

} // namespace FreeMemory
