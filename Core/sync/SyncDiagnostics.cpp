// The developer options of the start, given on the command line only: a probe that logs what
// the server holds, and the reset that empties the zone and what this computer knew of it.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace {

const QString kSyncDump = QStringLiteral("syncDump");
const QString kSyncResetZone = QStringLiteral("syncResetZone");

QString described(const CloudError &error)
{
    return QStringLiteral("CloudError %1: %2")
        .arg(error.code)
        .arg(error.description.isEmpty() ? error.message : error.description);
}

// ["Meeting": 3, "Attachment": 1], "[:]" when empty; by type name, so that two probes compare.
QString typeCounts(const QMap<QString, int> &counts)
{
    if (counts.isEmpty())
        return QStringLiteral("[:]");
    QStringList entries;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": ") + QString::number(it.value()));
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

QCoro::Task<> SyncEngine::runDiagnostics(QString identity, Keyring keyring)
{
    // A value stored in the defaults file never runs them: only this launch's arguments.
    QPointer<SyncEngine> self(this);
    if (m_defaults.argumentBoolean(kSyncDump).value_or(false)) {
        co_await dumpZone(identity, keyring);
        if (!self)
            co_return;
    }
    if (m_defaults.argumentBoolean(kSyncResetZone).value_or(false))
        co_await resetZone(identity, keyring);
}

QCoro::Task<> SyncEngine::dumpZone(QString identity, Keyring keyring)
{
    QPointer<SyncEngine> self(this);
    const QString application = QCoreApplication::applicationName();
    log(QStringLiteral("🔍 SONDA — applicazione ") + (application.isEmpty() ? QStringLiteral("?") : application)
        + QStringLiteral(" · container ") + identity);
    const SyncAttachmentIndex::Index index = SyncAttachmentIndex::entries();
    // Named arguments only: GCC 12 destroys a temporary passed by value to a coroutine twice.
    const QStringList names = index.keys();
    const CloudProbe probe = co_await CloudEngine::probe(m_database, keyring, identity, names);
    if (!self)
        co_return;

    if (probe.zones)
        log(QStringLiteral("🔍 zone sul server: ") + probe.zones->join(QStringLiteral(", ")) + QStringLiteral(" (")
            + QString::number(probe.zones->size()) + QLatin1Char(')'));
    else
        log(QStringLiteral("🔍 zone sul server: NON LEGGIBILI"));

    if (probe.records) {
        QString line = QStringLiteral("🔍 record nella zona: %1 in %2 pagine → ")
                           .arg(probe.records->total)
                           .arg(probe.records->pages)
            + typeCounts(probe.records->byType);
        if (probe.records->unreadable > 0)
            line += QStringLiteral(" · ILLEGGIBILI: ") + QString::number(probe.records->unreadable);
        log(line);
    } else {
        log(QStringLiteral("🔍 lettura della zona FALLITA — ") + described(probe.records.error()));
    }

    for (const auto &[recordName, found] : probe.lookups) {
        const QString name = SyncRecordName::forLog(index.value(recordName).name);
        if (found)
            log(QStringLiteral("🔍 allegato «") + name + QStringLiteral("» → ✅ IL SERVER CE L'HA (tipo ") + found->type
                + QStringLiteral(", padre ")
                + (found->parent ? SyncRecordName::forLog(*found->parent) : QStringLiteral("nessuno"))
                + QLatin1Char(')'));
        else
            log(QStringLiteral("🔍 allegato «") + name + QStringLiteral("» → ❌ IL SERVER NON CE L'HA — ")
                + described(found.error()));
    }
}

QCoro::Task<> SyncEngine::resetZone(QString identity, Keyring keyring)
{
    QPointer<SyncEngine> self(this);
    log(QStringLiteral("⚠️ AZZERO LA ZONA sul server (attrezzo di servizio)"));
    // Whatever the answer (a zone that is not there among them), the local memory goes.
    const std::expected<void, CloudError> deleted
        = co_await CloudEngine::deleteZone(m_database, keyring, identity, kSyncZone);
    Q_UNUSED(deleted)
    if (!self)
        co_return;
    // The server's copies and the versions seen of them go together; the merge bases stay
    // until the pass that finds the zone deleted.
    forgetServerCopies(false, true);
    FileIO::removeFile(stateFilePath());
    log(QStringLiteral("zona azzerata: il server è vuoto"));
}
