/*
 * Presents one storage migration to a QML sheet. The plan's texts come from m_plan, while page,
 * progress and messages are worked out at each read from the migrator's current phase, so one
 * phaseChanged refreshes them all. start() hands the plan and the store to the migrator, stop()
 * cancels the run and finish() puts the phase back to idle. The folder revealer is shared by all
 * instances.
 */
#include "maintenance/MigrateFolderModel.h"

#include "Core/store/MeetingStore.h"
#include "platform/filemanager/FileManagerDBus.h"

#include <QDir>
#include <QLocale>

namespace {

std::shared_ptr<FolderRevealer> &installedRevealer()
{
    static std::shared_ptr<FolderRevealer> revealer;
    return revealer;
}

QString homeAsTilde(const QString &path)
{
    QString shown = path;
    const QString home = QDir::homePath();
    // A home of "/" would turn "/mnt/a" into "~mnt~a", and an empty one would put a tilde around
    // each character.
    if (!home.isEmpty() && home != u"/")
        shown.replace(home, QStringLiteral("~"));
    return shown;
}

} // namespace

MigrateFolderModel::MigrateFolderModel(QObject *parent)
    : QObject(parent)
{
    // Null selects the shared migrator and connects to it, so a phase that changes before any plan
    // is set is already followed.
    setMigrator(nullptr);
}

void MigrateFolderModel::setMigrator(StorageMigrator *migrator)
{
    // Without this, signals of the previous migrator would still reach the sheet. On the first
    // call the connection is empty and nothing happens.
    disconnect(m_phaseConnection);
    m_migrator = migrator ? migrator : &StorageMigrator::shared();
    m_phaseConnection = connect(m_migrator, &StorageMigrator::phaseChanged, this, &MigrateFolderModel::phaseChanged);
    // The new migrator may be in another phase, so bound properties have to read again.
    Q_EMIT phaseChanged();
}

StorageMigrator &MigrateFolderModel::migrator() const
{
    // The QPointer becomes null when a migrator that was handed in is destroyed; the shared one
    // then answers.
    return m_migrator ? *m_migrator : StorageMigrator::shared();
}

void MigrateFolderModel::setRevealer(std::shared_ptr<FolderRevealer> revealer)
{
    installedRevealer() = std::move(revealer);
}

QVariant MigrateFolderModel::plan() const
{
    return m_plan ? QVariant::fromValue(*m_plan) : QVariant();
}

void MigrateFolderModel::setPlan(const QVariant &plan)
{
    std::optional<StorageMigrator::Plan> given;
    // canConvert() alone would also accept other types with a conversion, so the exact type is
    // required. Anything else, such as an undefined from QML, clears the plan.
    if (plan.canConvert<StorageMigrator::Plan>() && plan.metaType() == QMetaType::fromType<StorageMigrator::Plan>())
        given = plan.value<StorageMigrator::Plan>();
    // Clearing an already empty plan stays silent; a given plan signals even when it equals the
    // old one.
    if (!given && !m_plan)
        return;
    m_plan = given;
    Q_EMIT planChanged();
}

QString MigrateFolderModel::summaryText() const
{
    if (!m_plan)
        return {};
    // SI units count in thousands: 1500000 bytes show as 1.5 MB, with the locale's decimal sign.
    // The text is escaped below because it lands in markup.
    const QString size = QLocale().formattedDataSize(m_plan->bytes, 1, QLocale::DataSizeSIFormat);
    return tr("<b>%1 registrazioni</b> · %2").arg(m_plan->notes).arg(size.toHtmlEscaped());
}

QString MigrateFolderModel::sourceText() const
{
    return m_plan ? homeAsTilde(m_plan->source) : QString();
}

QString MigrateFolderModel::destinationText() const
{
    return m_plan ? homeAsTilde(m_plan->destination) : QString();
}

QString MigrateFolderModel::copyNote() const
{
    if (!m_plan)
        return {};
    return tr("Norvane <b>copia</b>: la cartella di %1 resta dov'è, piena, intatta. Non viene cancellato niente — la "
              "cancellerai tu quando ti sarai fidato. Se qualcosa non torna, la copia si annulla da sola e l'app "
              "continua a leggere da dove legge adesso.")
        .arg(m_plan->service.toHtmlEscaped());
}

QString MigrateFolderModel::successNote() const
{
    if (!m_plan)
        return {};
    return tr("La vecchia cartella di %1 è ancora al suo posto, con tutto dentro. Tienila finché non ti sarai convinto "
              "che nell'app c'è tutto, poi cancellala pure a mano.")
        .arg(m_plan->service);
}

StorageMigrator::Phase MigrateFolderModel::phase() const
{
    return migrator().phase();
}

MigrateFolderModel::Page MigrateFolderModel::page() const
{
    const StorageMigrator::Phase current = phase();
    // Busy is tested first. A failed run falls through to the summary, as idle does, where
    // failureMessage() has its text and start() can run the plan again.
    if (current.busy())
        return Page::working;
    return current.kind == StorageMigrator::Phase::Kind::done ? Page::success : Page::summary;
}

QString MigrateFolderModel::failureMessage() const
{
    const StorageMigrator::Phase current = phase();
    return current.kind == StorageMigrator::Phase::Kind::failed ? current.message : QString();
}

QString MigrateFolderModel::phaseText() const
{
    const StorageMigrator::Phase current = phase();
    switch (current.kind) {
    case StorageMigrator::Phase::Kind::downloading:
        // The phase belongs to the migrator, so it can be downloading while this sheet has no
        // plan; the service name is then empty.
        return tr("Scarico da %1 i file non ancora sul disco… %2/%3")
            .arg(m_plan ? m_plan->service : QString())
            .arg(current.done)
            .arg(current.total);
    case StorageMigrator::Phase::Kind::copying:
        return tr("Copio… %1/%2").arg(current.done).arg(current.total);
    case StorageMigrator::Phase::Kind::verifying:
        return tr("Verifico che la copia sia identica all'originale…");
    default:
        return {};
    }
}

double MigrateFolderModel::progress() const
{
    const StorageMigrator::Phase current = phase();
    const bool counted = current.kind == StorageMigrator::Phase::Kind::downloading
        || current.kind == StorageMigrator::Phase::Kind::copying;
    // The check on the total also prevents a division by zero. 3 of 12 items give 0.25.
    if (!counted || current.total <= 0)
        return -1;
    return double(current.done) / double(current.total);
}

QString MigrateFolderModel::successText() const
{
    const StorageMigrator::Phase current = phase();
    if (current.kind != StorageMigrator::Phase::Kind::done)
        return {};
    return tr("%1 note sono nella cartella di Norvane").arg(current.notes);
}

void MigrateFolderModel::start()
{
    // A second press during a run does nothing. A QCoro task starts at once and goes on after its
    // handle is dropped, so the result below can be discarded.
    if (!m_plan || busy())
        return;
    (void)runPlan();
}

QCoro::Task<> MigrateFolderModel::runPlan()
{
    const QPointer<StorageMigrator> running(&migrator());
    MeetingStore &store = m_store ? *m_store : MeetingStore::shared();
    // The plan is dereferenced unchecked, so a caller other than start() must make sure that one
    // is set. Nothing of this object is used after the wait.
    QCoro::Task<> run = running->run(*m_plan, store);
    co_await run;
}

void MigrateFolderModel::stop()
{
    migrator().cancel();
}

void MigrateFolderModel::finish()
{
    // The phase outlives the sheet: left at done, it would make the next sheet on the same
    // migrator open on the success page.
    migrator().setPhase(StorageMigrator::Phase::idle());
}

void MigrateFolderModel::showOldFolder()
{
    if (!m_plan)
        return;
    // The D-Bus revealer is created on first need, unless setRevealer() has installed another, and
    // kept for later calls.
    if (!installedRevealer())
        installedRevealer() = std::make_shared<FileManagerDBus>();
    installedRevealer()->reveal(m_plan->source);
}
