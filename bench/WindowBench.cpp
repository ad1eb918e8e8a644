// The application's own window (the `norvane` binary: its root view, sidebar, toolbar and
// menus) over a generated library of NORVANE_BENCH_MEETINGS meetings (10,000 by default; a
// project of a third, a trash of a tenth, a notebook, one meeting in seven published, twenty
// owners), under a private X server (Xvfb; the offscreen platform when there is none or
// NORVANE_BENCH_OFFSCREEN is set). Each page is opened through the sidebar's row as a click
// opens it, from the page before it in the sidebar, and timed inside the application from the
// call to the swapped frames: the first frame that shows the page with its content (target:
// 33 ms, two frames) and the first frame from which neither the page, nor the store's look at
// the notes it asks for, nor the sidebar has work left (settled; target: 100 ms); beside them
// the last frame before the window went quiet, animations (the scroll bar's fade) included.
// Beside each, the same switch in a second window of the same run over the floor library (one
// meeting, in a project). The first visit of each page in the
// process is reported apart (firstVisit/…), then the window's memory: resident, anonymous, the
// renderer's mappings and the library's files, once the window settled after its start and
// again after every page was visited and the window was left alone.
//
// NORVANE_BENCH_LIBRARY names a folder that keeps the generated library (and the application's
// home, with its full-text index, beside it as "<folder>.home") between runs.
#include "Core/base/FileIO.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/AppLaunch.h"
#include "tests/support/MeetingFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const int kMeetings = BenchWorkspace::librarySize(10000);

// The pages in the sidebar's order; each is opened from the one before it.
const std::vector<std::pair<std::string, QByteArray>> kTour = {
    {"home", "section:home"},
    {"askAll", "section:askAll"},
    {"notebook", "section:taccuino"},
    {"actions", "section:actions"},
    {"decisions", "section:decisions"},
    {"people", "section:people"},
    {"published", "section:shared"},
    {"analytics", "section:analytics"},
    {"trash", "section:trash"},
    {"project", "project:*"},
    {"meeting", "meeting:*"},
};

void writeNotebook(const QString &root, int count)
{
    const QStringList entries = MeetingFixtures::generate(root + QStringLiteral("/_Taccuino"), count);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject meta{{QStringLiteral("taccuino"), true},
            {QStringLiteral("title"), QStringLiteral("Voce %1").arg(i)}};
        (void)FileIO::writeText(root + QStringLiteral("/_Taccuino/") + entries[i] + QStringLiteral("/meta.json"),
            QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)));
    }
}

int meetingFolders(const QString &root)
{
    int count = 0;
    for (const QString &name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += name.startsWith(u'_') ? 0 : 1;
    return count;
}

QString library()
{
    const QString kept = qEnvironmentVariable("NORVANE_BENCH_LIBRARY");
    const QString path = kept.isEmpty() ? BenchWorkspace::folder().path() + QStringLiteral("/library") : kept;
    if (meetingFolders(path) == kMeetings)
        return path;
    QDir(path).removeRecursively();
    QDir(path + QStringLiteral(".home")).removeRecursively();
    MeetingFixtures::Options options;
    options.projects = 1; // every third meeting
    options.publishedEvery = 7;
    options.ownerPeople = 20;
    MeetingFixtures::generate(path, kMeetings, options);
    MeetingFixtures::generate(path + QStringLiteral("/_Cestino"), kMeetings / 10);
    writeNotebook(path, 200);
    BenchWorkspace::backdate(path);
    return path;
}

// The smallest library that has every kind of page: one meeting, in a project, one entry in
// the trash and one in the notebook.
QString floorLibrary()
{
    const QString path = BenchWorkspace::folder().path() + QStringLiteral("/floor");
    MeetingFixtures::Options options;
    options.projects = 1;
    options.projectEvery = 1;
    MeetingFixtures::generate(path, 1, options);
    MeetingFixtures::generate(path + QStringLiteral("/_Cestino"), 1);
    writeNotebook(path, 1);
    BenchWorkspace::backdate(path);
    return path;
}

struct Opened {
    double first = -1;
    double settled = -1;
    double last = -1; // the last frame before the window was quiet, animations included
    int frames = 0;
    double cpu = 0;
    double firstCpu = 0; // the main thread's, until the first frame
    bool unsettled = false; // still drawing when the window's probe stopped waiting
};

// Resident memory by kind, in MiB, from the process's mappings.
struct Memory {
    double resident = 0;
    double anonymous = 0;
    double files = 0; // every file-backed page
    double renderer = 0; // Mesa's and LLVM's mappings, and the GPU device's
    double library = 0; // the library's own files and the application's data (its index)
};

bool rendererMapping(const QByteArray &path)
{
    // The X server's shared images too: the software renderer draws into them.
    for (const char *part : {"libLLVM",
             "libgallium",
             "_dri.so",
             "libGLX_mesa",
             "libEGL_mesa",
             "libglapi",
             "/dev/dri",
             "libvulkan",
             "swrast",
             "SYSV"})
        if (path.contains(part))
            return true;
    return false;
}

Memory memoryOf(qint64 pid, const QStringList &libraryPaths)
{
    Memory memory;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return memory;
    QByteArray path;
    bool isFile = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's header: "start-end perms offset dev inode [path]"; then its fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields.first().endsWith(':')) {
            path = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray();
            isFile = fields.size() > 4 && fields.at(4) != "0";
            continue;
        }
        if (!line.startsWith("Rss:"))
            continue;
        const double mib = line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
        memory.resident += mib;
        if (!isFile) {
            if (rendererMapping(path))
                memory.renderer += mib;
            else
                memory.anonymous += mib;
            continue;
        }
        memory.files += mib;
        if (rendererMapping(path))
            memory.renderer += mib;
        for (const QString &under : libraryPaths)
            if (QString::fromUtf8(path).startsWith(under))
                memory.library += mib;
    }
    return memory;
}

// One application window, started over a library and read through its probes.
class Window
{
public:
    Window(const QString &root, const QString &home)
        : m_root(root)
        , m_home(home)
    {
        QDir().mkpath(home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("NORVANE_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("NORVANE_PAGE_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        if (!AppLaunch::writeDefaults(home + QStringLiteral("/.config"), root)) {
            m_error = "the application's settings could not be written";
            return;
        }
        if (const std::optional<QString> display = startDisplay()) {
            env.insert(QStringLiteral("DISPLAY"), *display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        m_app.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        m_app.start(QStringLiteral(NORVANE_BINARY), {});
        if (!m_app.waitForStarted(30000)) {
            m_error = "the application did not start";
            return;
        }
        if (!lineWith("library shown", 600000)) {
            m_error = "the window never showed the library";
            return;
        }
        m_shownMs = double(clock.nsecsElapsed()) / 1e6;
        m_errors += m_app.readAllStandardError();
        const std::optional<QString> opened = AppLaunch::storageRoot(m_errors);
        if (opened != root) {
            m_error
                = "the application opened " + opened.value_or(QString()).toStdString() + ", not " + root.toStdString();
            return;
        }
        // The start's own work (the index filled, the notes read again) is over before anything is timed.
        (void)lineWith("longest stall", 60000);
        quiet();
        m_settled = memory();
    }

    ~Window()
    {
        for (QProcess *process : {&m_app, &m_display}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->kill();
            process->waitForFinished(10000);
        }
    }

    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    [[nodiscard]] const std::string &error() const { return m_error; }
    [[nodiscard]] double shownMs() const { return m_shownMs; }
    [[nodiscard]] const Memory &settled() const { return m_settled; }

    // Opens the sidebar's row of `key`; none when the window did not answer.
    std::optional<Opened> open(const QByteArray &key)
    {
        m_app.write("open " + key + "\n");
        const std::optional<QByteArray> line = lineWith(" " + key, 60000);
        if (!line || !line->startsWith("opened ")) {
            std::fprintf(stderr, "window_bench (%s): %s\n", qPrintable(m_root), line ? line->constData() : "no answer");
            return std::nullopt;
        }
        // Asked for, each frame of the switch with what it waited for.
        if (qEnvironmentVariableIsSet("NORVANE_PAGE_PROBE_FRAMES"))
            std::fprintf(stderr, "%s\n", line->constData());
        const QList<QByteArray> words = line->split(' ');
        Opened opened;
        for (qsizetype i = 2; i + 1 < words.size(); i += 2) {
            const double value = words.at(i + 1).toDouble();
            if (words.at(i) == "first")
                opened.first = value;
            else if (words.at(i) == "settled")
                opened.settled = value;
            else if (words.at(i) == "last")
                opened.last = value;
            else if (words.at(i) == "frames")
                opened.frames = int(value);
            else if (words.at(i) == "cpu")
                opened.cpu = value;
            else if (words.at(i) == "firstcpu")
                opened.firstCpu = value;
            else if (words.at(i) == "unsettled")
                opened.unsettled = true;
        }
        return opened;
    }

    // Left alone for a while, until quiet: the window gives its allocator's free pages back a
    // few seconds after the last change of page, as a user's window would once they read.
    void rest()
    {
        QThread::msleep(5000);
        quiet();
    }

    [[nodiscard]] Memory memory() const
    {
        return memoryOf(m_app.processId(),
            {m_root, m_home + QStringLiteral("/.local/share"), m_home + QStringLiteral("/.cache")});
    }

private:
    // A private X server; none when this machine has no Xvfb or the offscreen platform is asked for.
    std::optional<QString> startDisplay()
    {
        if (qEnvironmentVariableIsSet("NORVANE_BENCH_OFFSCREEN")
            || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return std::nullopt;
        m_display.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"),
                QStringLiteral("1"),
                QStringLiteral("-screen"),
                QStringLiteral("0"),
                QStringLiteral("1600x1000x24"),
                QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
        QByteArray out;
        while (!out.contains('\n') && m_display.waitForReadyRead(30000))
            out += m_display.readAllStandardOutput();
        const QByteArray number = out.trimmed();
        if (number.isEmpty())
            return std::nullopt;
        return QStringLiteral(":") + QString::fromLatin1(number);
    }

    // The next line of the window's output that holds `part`, within `ms`.
    std::optional<QByteArray> lineWith(const QByteArray &part, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            qsizetype end = 0;
            while ((end = m_out.indexOf('\n')) >= 0) {
                const QByteArray line = m_out.left(end);
                m_out.remove(0, end + 1);
                if (line.contains(part))
                    return line;
            }
            const qint64 left = ms - clock.elapsed();
            if (left <= 0 || m_app.state() == QProcess::NotRunning)
                return std::nullopt;
            if (m_app.waitForReadyRead(int(std::min<qint64>(left, 1000))))
                m_out += m_app.readAllStandardOutput();
            // Standard error is not read as it comes: keep it from filling its pipe.
            if (m_app.bytesAvailable() == 0)
                m_errors += m_app.readAllStandardError();
        }
    }

    // Until the process has used under 2 % of a core for a second (at most five minutes).
    void quiet()
    {
        const auto cpuTicks = [this] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(m_app.processId()));
            if (!stat.open(QIODevice::ReadOnly))
                return qint64(0);
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            return fields.value(11).toLongLong() + fields.value(12).toLongLong();
        };
        const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
        QElapsedTimer clock;
        clock.start();
        qint64 before = cpuTicks();
        while (clock.elapsed() < 300000) {
            QThread::msleep(1000);
            m_out += m_app.readAllStandardOutput();
            m_errors += m_app.readAllStandardError();
            const qint64 now = cpuTicks();
            if (double(now - before) / ticksPerSecond < 0.02)
                return;
            before = now;
        }
    }

    QString m_root;
    QString m_home;
    QProcess m_display;
    QProcess m_app;
    QByteArray m_out;
    QByteArray m_errors;
    std::string m_error;
    double m_shownMs = -1;
    Memory m_settled;
};

std::unique_ptr<Window> s_window;
std::unique_ptr<Window> s_floor;

// Both windows, made on first use; an error when either did not come up.
std::string windows()
{
    if (!s_window) {
        const QString root = library();
        const QString kept = qEnvironmentVariable("NORVANE_BENCH_LIBRARY");
        s_window = std::make_unique<Window>(root,
            kept.isEmpty() ? BenchWorkspace::folder().path() + QStringLiteral("/home")
                           : kept + QStringLiteral(".home"));
        s_floor
            = std::make_unique<Window>(floorLibrary(), BenchWorkspace::folder().path() + QStringLiteral("/floorhome"));
    }
    if (!s_window->error().empty())
        return s_window->error();
    return s_floor->error().empty() ? std::string() : "floor: " + s_floor->error();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

struct Figures {
    std::vector<double> first, settled, last, frames, cpu, firstCpu, floorFirst, floorSettled;
    int unsettled = 0;

    void add(const Opened &big, const Opened &floor)
    {
        first.push_back(big.first);
        settled.push_back(big.settled);
        last.push_back(big.last);
        frames.push_back(big.frames);
        cpu.push_back(big.cpu);
        firstCpu.push_back(big.firstCpu);
        floorFirst.push_back(floor.first);
        floorSettled.push_back(floor.settled);
        unsettled += big.unsettled ? 1 : 0;
    }
    void report(benchmark::State &state) const
    {
        state.counters["first_ms"] = median(first);
        state.counters["first_max_ms"] = largest(first);
        state.counters["settled_ms"] = median(settled);
        state.counters["settled_max_ms"] = largest(settled);
        state.counters["last_frame_ms"] = median(last);
        state.counters["frames"] = median(frames);
        state.counters["main_cpu_ms"] = median(cpu);
        state.counters["main_cpu_first_ms"] = median(firstCpu);
        state.counters["floor_first_ms"] = median(floorFirst);
        state.counters["floor_settled_ms"] = median(floorSettled);
        state.counters["meetings"] = kMeetings;
        if (unsettled > 0)
            state.counters["never_quiet"] = unsettled;
    }
};

// One switch in both windows: the page before it opened untimed, then the page timed.
bool visit(benchmark::State &state, size_t page, bool fromBefore, Figures &figures)
{
    const QByteArray &key = kTour.at(page).second;
    const QByteArray &before = kTour.at((page + kTour.size() - 1) % kTour.size()).second;
    std::optional<Opened> big;
    std::optional<Opened> floor;
    for (Window *window : {s_window.get(), s_floor.get()}) {
        if (fromBefore && !window->open(before)) {
            state.SkipWithError("the page before did not open");
            return false;
        }
        (window == s_window.get() ? big : floor) = window->open(key);
    }
    if (!big || !floor || big->first < 0) {
        state.SkipWithError("the page did not open");
        return false;
    }
    figures.add(*big, *floor);
    state.SetIterationTime(big->first / 1000);
    return true;
}

// The page opened from the one before it, or (a first visit) from wherever the window stands.
void openPage(benchmark::State &state, size_t page, bool fromBefore)
{
    if (const std::string error = windows(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    Figures figures;
    for (auto _ : state)
        if (!visit(state, page, fromBefore, figures))
            return;
    figures.report(state);
}

void reportMemory(benchmark::State &state, const std::string &prefix, const Memory &memory)
{
    state.counters[prefix + "resident_MiB"] = memory.resident;
    state.counters[prefix + "anon_MiB"] = memory.anonymous;
    state.counters[prefix + "files_MiB"] = memory.files;
    state.counters[prefix + "renderer_MiB"] = memory.renderer;
    state.counters[prefix + "library_files_MiB"] = memory.library;
}

// The memory once the window settled after its start, and once it settled again after every
// page was visited (and the moment the tour ended, beside it).
void windowMemory(benchmark::State &state)
{
    if (const std::string error = windows(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (size_t page = 0; page < kTour.size(); ++page) {
        if (!s_window->open(kTour.at(page).second) || !s_floor->open(kTour.at(page).second)) {
            state.SkipWithError("a page did not open");
            return;
        }
    }
    (void)s_window->open(kTour.front().second);
    (void)s_floor->open(kTour.front().second);
    const Memory left = s_window->memory();
    s_window->rest();
    s_floor->rest();
    Memory visited;
    for (auto _ : state)
        visited = s_window->memory();
    reportMemory(state, "just_left_", left);
    reportMemory(state, "settled_", s_window->settled());
    reportMemory(state, "visited_", visited);
    reportMemory(state, "floor_visited_", s_floor->memory());
    state.counters["library_shown_ms"] = s_window->shownMs();
    state.counters["floor_library_shown_ms"] = s_floor->shownMs();
    state.counters["meetings"] = kMeetings;
}

void registerAll()
{
    for (size_t page = 0; page < kTour.size(); ++page)
        benchmark::RegisterBenchmark(("firstVisit/" + kTour[page].first).c_str(),
            [page](benchmark::State &state) { openPage(state, page, false); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (size_t page = 0; page < kTour.size(); ++page)
        benchmark::RegisterBenchmark(("page/" + kTour[page].first).c_str(),
            [page](benchmark::State &state) { openPage(state, page, true); })
            ->Iterations(7)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memory", windowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    const int status = BenchWorkspace::run(argc, argv, registerAll);
    s_floor.reset();
    s_window.reset();
    return status;
}
