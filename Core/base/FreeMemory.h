#pragma once

// The pages the allocator holds free go back to the system. Reading a large library leaves
// hundreds of megabytes free in the allocator of every thread that took part; without this they
// stay counted against the process until the same threads happen to need them again.
namespace FreeMemory {

// At once, on the calling thread; it takes a few milliseconds for a large heap. Any thread.
void giveBack();
// The same on the shared thread pool: the caller does not wait.
void giveBackSoon();

// Keeps every large block (from 128 KiB) in a mapping of its own, given back when it is freed.
// By default the allocator raises that bound each time such a block is freed, up to 32 MiB: the
// large lists and file texts of a library's read then come from the heaps of the threads that
// read it, and what stays alive among them holds their pages. Called first thing in main().
void keepLargeBlocksMapped();

} // namespace FreeMemory
