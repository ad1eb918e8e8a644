/*
 * Starts all load threads in the constructor and joins them in the destructor, so the load lasts
 * as long as the object. Arithmetic threads and writers poll one atomic stop flag; a writer also
 * ends early if its file cannot be opened. Both thread counts are settled before the first thread
 * starts.
 */
#include "bench/MachineLoad.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

int fromEnvironment(const char *name, int fallback)
{
    // Unset, non-numeric and negative values give the fallback; 0 is accepted and starts no thread
    // of that kind.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

} // namespace

MachineLoad::MachineLoad(const QString &folder)
    : m_cpu(fromEnvironment("NORVANE_BENCH_LOAD_CPU", std::max(1, QThread::idealThreadCount() / 2)))
    , m_disk(fromEnvironment("NORVANE_BENCH_LOAD_DISK", 2))
{
    QDir().mkpath(folder);
    for (int i = 0; i < m_cpu; ++i) {
        m_threads.emplace_back([this] {
            // volatile keeps the compiler from dropping a loop whose result is never read.
            volatile quint64 x = 1;
            while (!m_stop.load(std::memory_order_relaxed))
                for (int n = 0; n < 100000; ++n)
                    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        });
    }
    for (int i = 0; i < m_disk; ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/load-%1").arg(i));
        m_threads.emplace_back([this, path] {
            const QByteArray block(1 << 20, 'l');
            while (!m_stop.load(std::memory_order_relaxed)) {
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0)
                    return;
                // The flag is checked before each 1 MiB block, so a stop need not wait for all
                // four.
                for (int n = 0; n < 4 && !m_stop.load(std::memory_order_relaxed); ++n)
                    if (::write(fd, block.constData(), size_t(block.size())) != block.size())
                        break;
                ::fsync(fd);
                ::close(fd);
                m_flushed += 4 * block.size();
            }
            ::unlink(path.constData());
        });
    }
}

MachineLoad::~MachineLoad()
{
    m_stop = true;
    for (std::thread &thread : m_threads)
        thread.join();
}
