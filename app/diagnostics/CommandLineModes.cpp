/*
 * Turns launch options into developer modes and supplies the steps those modes share. start()
 * stores the options and startRequested() queues a task per option found, so the modes run from
 * the event loop beside the ordinary start-up. The accessors pick an injected service or its
 * shared default, which lets the same mode run under a test. Except for the notes migration, which
 * leaves the application running, a mode reports through line() and ends through finish().
 */
#include "app/diagnostics/CommandLineModes.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/AIService.h"
#include "Core/ai/ProfileContext.h"
#include "Core/base/Clock.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "maintenance/StorageMigrator.h"

#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <cstdlib>

// The same six keys, in the same order, are tested in startRequested(), so a new mode has to be
// added in both places.
const QStringList &CommandLineModes::optionKeys()
{
    static const QStringList keys = {QStringLiteral("migrateNotes"),
        QStringLiteral("dossierDump"),
        QStringLiteral("briefDump"),
        QStringLiteral("noteDump"),
        QStringLiteral("momentsProbe"),
        QStringLiteral("transcribeProbe")};
    return keys;
}

CommandLineModes::CommandLineModes(Services services, LaunchOptions options, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_options(std::move(options))
{
}

CommandLineModes::CommandLineModes(Services services, QObject *parent)
    : CommandLineModes(std::move(services), LaunchOptions(), parent)
{
}

CommandLineModes::~CommandLineModes() = default;

void CommandLineModes::start(const LaunchOptions &options)
{
    m_options = options;
    // The modes are only queued at this point, so the log leaves standard output before the first
    // report line is written.
    if (startRequested())
        Log::setSyncOnStandardOutput(false); // the report alone goes there
}

MeetingStore &CommandLineModes::store() const
{
    return m_services.store ? *m_services.store : MeetingStore::shared();
}

AIManager &CommandLineModes::ai() const
{
    return m_services.ai ? *m_services.ai : AIManager::shared();
}

AIService CommandLineModes::service() const
{
    return m_services.makeService ? m_services.makeService() : AIService();
}

QString CommandLineModes::profileDirective(bool addressByName) const
{
    class NoProfile final : public ProfileContext
    {
    public:
        [[nodiscard]] QString aiContext(bool) const override { return {}; }
    };
    static const NoProfile none;
    return AIService::aiProfileDirective(m_services.profile ? *m_services.profile : none, addressByName);
}

void CommandLineModes::endProcess(int status)
{
    // std::_Exit runs no destructors or exit handlers and need not flush stdio, so buffered report
    // lines could be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// An injected exit returns, while endProcess() does not, so callers have to return straight after
// this call.
void CommandLineModes::finish(int status)
{
    if (m_services.exit)
        m_services.exit(status);
    else
        endProcess(status);
}

bool CommandLineModes::startRequested()
{
    // Each mode runs when the main thread is next free; the start-up goes on meanwhile.
    auto later = [this](auto start) { QTimer::singleShot(0, this, start); };
    bool any = false;
    if (m_options.boolean(QStringLiteral("migrateNotes")).value_or(false)) {
        later([this] { (void)migrateFromCommandLine(); });
        any = true;
    }
    using Mode = QCoro::Task<> (CommandLineModes::*)(QString);
    const std::pair<QString, Mode> modes[] = {
        {QStringLiteral("dossierDump"), &CommandLineModes::dumpDossier},
        {QStringLiteral("briefDump"), &CommandLineModes::dumpBrief},
        {QStringLiteral("noteDump"), &CommandLineModes::dumpNote},
        {QStringLiteral("momentsProbe"), &CommandLineModes::momentsProbe},
        {QStringLiteral("transcribeProbe"), &CommandLineModes::transcribeProbe},
    };
    for (const auto &[key, mode] : modes) {
        if (const std::optional<QString> value = m_options.string(key)) {
            // The mode takes its QString by value, so the text outlives this lambda once the mode
            // suspends; dropping the QCoro task does not cancel it.
            later([this, mode, text = *value] { (void)(this->*mode)(text); });
            any = true;
        }
    }
    return any;
}

std::optional<Meeting> CommandLineModes::findMeeting(const QList<Meeting> &meetings, const QString &value, bool idToo)
{
    // An empty piece is part of every title: it names no meeting.
    if (value.isEmpty())
        return std::nullopt;
    // The whole list is searched for an exact id first, so a newer note whose title merely
    // contains that id cannot win.
    for (const Meeting &meeting : meetings) {
        if (meeting.id == value)
            return meeting;
    }
    for (const Meeting &meeting : meetings) {
        if (idToo && meeting.id.contains(value, Qt::CaseInsensitive))
            return meeting;
        if (meeting.title.contains(value, Qt::CaseInsensitive))
            return meeting;
    }
    return std::nullopt;
}

QCoro::Task<> CommandLineModes::migrateFromCommandLine()
{
    const QPointer<CommandLineModes> self(this);
    auto say = [this](const QString &text) { line(QStringLiteral("[migrazione] ") + text); };
    const std::optional<StorageMigrator::Plan> plan = StorageMigrator::plan();
    if (!plan) {
        say(QStringLiteral("niente da fare: le note non sono dentro un servizio di sincronizzazione."));
        say(QStringLiteral("cartella attuale: ") + Storage::recordingsDirectory());
        co_return;
    }
    say(QStringLiteral("da:   ") + plan->source + QStringLiteral("  (") + plan->service + u')');
    say(QStringLiteral("a:    ") + plan->destination);
    // One decimal in steps of 1000: 2,500,000 bytes read as 2.5 MB, with the locale's own decimal
    // separator.
    say(QStringLiteral("cosa: %1 registrazioni · %2")
            .arg(plan->notes)
            .arg(QLocale().formattedDataSize(plan->bytes, 1, QLocale::DataSizeSIFormat)));

    StorageMigrator &migrator = StorageMigrator::shared();
    QCoro::Task<> running = migrator.run(*plan, store());

    QString printed;
    for (;;) {
        const StorageMigrator::Phase phase = migrator.phase();
        const bool settled = !phase.busy();
        // Leaving only after something was printed means a run that settled before the first poll
        // still shows its phase once. A phase that settles later is not printed here but by the
        // outcome line below.
        if (settled && !printed.isEmpty())
            break;
        if (const QString text = phase.text(); text != printed) {
            say(text);
            printed = text;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        if (!self)
            co_return;
    }
    // A settled phase does not prove the coroutine has returned, so its end is awaited before the
    // outcome is read.
    co_await running;
    if (!self)
        co_return;
    say(QStringLiteral("esito: ") + migrator.phase().text());
    say(QStringLiteral("l'app ora legge da: ") + Storage::recordingsDirectory());
}
