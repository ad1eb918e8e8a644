#include "app/PageProbe.h"

#include "Core/store/MeetingStore.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarModel.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kQuietMs = 300;
// What a frame showed.
constexpr int kContent = 1;
constexpr int kSettled = 2;
// What holds a shown page back from settling, told in the frames' timeline.
constexpr int kPageBusy = 4;
constexpr int kLookingAtNotes = 8;
constexpr int kReloading = 16;
constexpr int kSidebarBuilding = 32;
constexpr int kLimitMs = 10'000;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QQuickItem *named(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = named(child, name))
            return found;
    return nullptr;
}

// The page's own model, under the names the pages give it.
QObject *modelOf(QQuickItem *page)
{
    for (const char *name : {"viewModel", "model", "pageModel"}) {
        if (auto *model = page->property(name).value<QObject *>())
            return model;
    }
    return nullptr;
}

bool has(const QObject *object, const char *property)
{
    return object->metaObject()->indexOfProperty(property) >= 0;
}

QByteArray ms(qint64 ns)
{
    return QByteArray::number(double(ns) / 1e6, 'f', 1);
}

} // namespace

bool PageProbe::asked()
{
    return qEnvironmentVariableIsSet("NORVANE_PAGE_PROBE");
}

bool PageProbe::pageShowsContent(QQuickItem *page)
{
    if (!page)
        return false;
    QObject *model = modelOf(page);
    if (!model)
        return true;
    if (has(model, "loaded") && !model->property("loaded").toBool())
        return false;
    if (has(model, "shown") && !model->property("shown").toBool())
        return false;
    // A list shown in part while the rest is sorted shows content; an empty one while busy does not.
    if (auto *rows = model->property("rows").value<QAbstractItemModel *>(); rows && has(model, "busy"))
        return rows->rowCount() > 0 || !model->property("busy").toBool();
    return true;
}

bool PageProbe::pageIdle(QQuickItem *page)
{
    if (!page)
        return false;
    QObject *model = modelOf(page);
    return !model || !has(model, "busy") || !model->property("busy").toBool();
}

QQuickItem *PageProbe::router(QQuickWindow &window)
{
    return named(window.contentItem(), QStringLiteral("detailRouter"));
}

QQuickItem *PageProbe::shownPage(QQuickWindow &window)
{
    QQuickItem *found = router(window);
    QObject *holder = found ? found->property("current").value<QObject *>() : nullptr;
    return holder ? holder->property("item").value<QQuickItem *>() : nullptr;
}

PageProbe::PageProbe(QQuickWindow &window, MeetingStore &store, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_store(store)
    , m_frames(window, [this](const FrameWatch::Frame &frame) { this->frame(frame); })
{
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &PageProbe::readCommands);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &PageProbe::quiet);
    m_limit.setSingleShot(true);
    m_limit.setInterval(kLimitMs);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (m_firstNs != 0) {
            // Shown, but never quiet: told as it stands.
            m_unsettled = true;
            finish({});
            return;
        }
        QQuickItem *page = currentPage();
        finish("timeout (page " + (page ? page->objectName().toUtf8() : QByteArray("none")) + ", content "
            + (pageShowsContent(page) ? "yes" : "no") + ", idle " + (pageIdle(page) ? "yes" : "no") + ", frames "
            + QByteArray::number(m_count) + ")");
    });
}

PageProbe::~PageProbe() = default;

void PageProbe::readCommands()
{
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        // The benchmark went away: nothing more will be asked.
        m_input->setEnabled(false);
        return;
    }
    m_pending.append(buffer, got);
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith("open "))
            open(line.mid(5));
        else if (!line.isEmpty())
            say("failed " + line + ": unknown command\n");
    }
}

SidebarModel *PageProbe::sidebar() const
{
    // Looked for once: the walk through the window's objects costs more than a frame's check.
    if (!m_sidebar)
        m_sidebar = m_window.findChild<SidebarModel *>();
    return m_sidebar;
}

QQuickItem *PageProbe::currentPage() const
{
    return m_holder ? m_holder->property("item").value<QQuickItem *>() : nullptr;
}

void PageProbe::open(const QByteArray &key)
{
    if (!m_key.isEmpty()) {
        say("failed " + key + ": " + m_key + " is still being timed\n");
        return;
    }
    SidebarModel *list = sidebar();
    QQuickItem *detail = router(m_window);
    if (!list || !detail) {
        say("failed " + key + ": no sidebar or no router\n");
        return;
    }
    int row = -1;
    const QString wanted = QString::fromUtf8(key);
    if (wanted.endsWith(u":*")) {
        const QString prefix = wanted.chopped(1);
        for (qsizetype i = 0; i < list->rows().size() && row < 0; ++i)
            if (list->rows().at(i).key.startsWith(prefix))
                row = int(i);
    } else {
        row = list->rowOf(wanted);
    }
    if (row < 0) {
        say("failed " + key + ": no such row\n");
        return;
    }
    m_key = key;
    m_firstNs = m_lastNs = m_settledNs = 0;
    m_count = 0;
    m_unsettled = false;
    m_timeline.clear();
    m_startCpuMs = threadCpuMs();
    m_startNs = FrameWatch::nowNs();
    list->navigation()->activate(row);
    // The router builds the page for the new selection at once.
    m_holder = detail->property("current").value<QObject *>();
    m_frames.setCheck([this] { return state(); });
    m_limit.start();
    m_window.update();
}

int PageProbe::state() const
{
    QQuickItem *page = currentPage();
    if (!m_store.isLoaded() || !pageShowsContent(page))
        return 0;
    // Settled: nothing more to come from the switch, neither on the page nor from the notes
    // it has the store read again after its first frame.
    const SidebarModel *list = sidebar();
    const int busy = (pageIdle(page) ? 0 : kPageBusy) | (m_store.isLookingAtNotes() ? kLookingAtNotes : 0)
        | (m_store.isReloadingInBackground() ? kReloading : 0) | (list && list->building() ? kSidebarBuilding : 0);
    return kContent | busy | (busy == 0 ? kSettled : 0);
}

QByteArray PageProbe::stateLetters(int state)
{
    if (state & kSettled)
        return "s";
    if (!(state & kContent))
        return {};
    // Content shown, and what it waits for: the page (p), the store's look at the notes (n),
    // a reload (r), the sidebar (b).
    QByteArray letters = "c";
    for (const auto &[bit, letter] :
        {std::pair{kPageBusy, 'p'}, {kLookingAtNotes, 'n'}, {kReloading, 'r'}, {kSidebarBuilding, 'b'}})
        if (state & bit)
            letters += letter;
    return letters;
}

void PageProbe::frame(const FrameWatch::Frame &frame)
{
    if (m_key.isEmpty() || frame.swappedNs < m_startNs)
        return;
    ++m_count;
    m_lastNs = frame.swappedNs;
    if (m_timeline.size() < 400)
        m_timeline += (m_timeline.isEmpty() ? "" : ",") + ms(frame.swappedNs - m_startNs) + stateLetters(frame.state);
    if ((frame.state & kContent) && m_firstNs == 0) {
        m_firstNs = frame.swappedNs;
        m_firstCpuMs = threadCpuMs() - m_startCpuMs;
    }
    // The first frame of the last run of settled ones.
    if (!(frame.state & kSettled))
        m_settledNs = 0;
    else if (m_settledNs == 0)
        m_settledNs = frame.swappedNs;
    m_quiet.start();
}

void PageProbe::quiet()
{
    if (m_key.isEmpty())
        return;
    if (m_firstNs == 0 || !(state() & kSettled)) {
        // Still on its way: a frame will come when it has.
        m_quiet.start();
        return;
    }
    finish({});
}

void PageProbe::finish(const QByteArray &outcome)
{
    m_quiet.stop();
    m_limit.stop();
    m_frames.setCheck({});
    const QByteArray key = std::exchange(m_key, {});
    if (!outcome.isEmpty()) {
        say("failed " + key + ": " + outcome + "\n");
        return;
    }
    const double cpu = threadCpuMs() - m_startCpuMs;
    // Settled with no frame of its own: the work that remained changed nothing on screen.
    const qint64 settled = m_settledNs != 0 ? m_settledNs : m_lastNs;
    say("opened " + key + " first " + ms(m_firstNs - m_startNs) + " settled " + ms(settled - m_startNs) + " last "
        + ms(m_lastNs - m_startNs) + " frames " + QByteArray::number(m_count) + " firstcpu "
        + QByteArray::number(m_firstCpuMs, 'f', 1) + " cpu " + QByteArray::number(cpu, 'f', 1)
        + (m_unsettled ? " unsettled 1" : "")
        + (qEnvironmentVariableIsSet("NORVANE_PAGE_PROBE_FRAMES") ? " at " + m_timeline : QByteArray()) + "\n");
}
