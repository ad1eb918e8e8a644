/*
 * Runs Log::line with both standard streams redirected and compares the exact bytes that each
 * receives. Capture points a descriptor at a temporary file, and finish() puts the descriptor back
 * and returns what was written; the destructor does this if finish() was not called.
 */
#include "Core/base/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Captures what one file descriptor receives while a call runs.
class Capture
{
public:
    explicit Capture(int fd)
        : m_fd(fd)
    {
        // Flushing first sends text that stdio already holds to the real stream instead of into
        // the capture.
        std::fflush(nullptr);
        m_file = std::tmpfile();
        m_saved = dup(fd);
        dup2(fileno(m_file), fd);
    }
    ~Capture()
    {
        if (m_saved >= 0)
            finish();
        std::fclose(m_file);
    }
    std::string finish()
    {
        // Flush while the descriptor still leads to the file, or buffered text would appear on the
        // real stream and be missing from the result.
        std::fflush(nullptr);
        dup2(m_saved, m_fd);
        close(m_saved);
        // Marks the descriptor as restored, so the destructor does not call finish() again.
        m_saved = -1;
        std::string text;
        std::rewind(m_file);
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    int m_fd;
    int m_saved = -1;
    std::FILE *m_file = nullptr;
};

TEST(LogTest, EachAreaHasItsPrefixAndOnlySyncLinesReachStandardOutput)
{
    struct Case {
        Log::Area area;
        const char *line;
        bool onStdout;
    };
    const Case cases[] = {
        {Log::Area::sync, "[sync] città\n", true},
        {Log::Area::rec, "[rec] città\n", false},
        {Log::Area::ai, "[ai] città\n", false},
        {Log::Area::norvane, "[Norvane] città\n", false},
        {Log::Area::audio, "audio: città\n", false},
        {Log::Area::updater, "Norvane: città\n", false},
        {Log::Area::migrazione, "[migrazione] città\n", false},
    };
    for (const Case &c : cases) {
        Capture err(STDERR_FILENO);
        Capture out(STDOUT_FILENO);
        Log::line(c.area, QStringLiteral("città"));
        const std::string printed = out.finish();
        EXPECT_EQ(err.finish(), c.line);
        EXPECT_EQ(printed, c.onStdout ? std::string(c.line) : std::string()) << c.line;
    }
}

} // namespace
