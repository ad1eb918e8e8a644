#pragma once

class QThreadPool;

// The threads that read a library's folders and notes side by side. A pool of their own: a read
// of a large library keeps every thread of a pool busy for seconds, and the shared pool serves
// work the main thread waits for (the raster paint engine fills a frame's large areas there).
namespace ReadingPool {

[[nodiscard]] QThreadPool &shared();

} // namespace ReadingPool
