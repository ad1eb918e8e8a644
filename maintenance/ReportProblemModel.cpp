/*
 * Builds one problem report and hands it over as an email, as clipboard text or as a file.
 * appeared() starts a coroutine that awaits the technical report and puts it in place of the
 * placeholder text; full() joins that text to the user's description, and all three ways out take
 * their text from it. An email that can't be handed over falls back on the clipboard, and that
 * case, like a save to a local file, ends in a notice. The sources are process-wide and read when
 * a build starts, so setSources has to run before the sheet appears.
 */
#include "maintenance/ReportProblemModel.h"

#include "Core/ai/AppVersion.h"
#include "Core/base/FileIO.h"
#include "Core/recorder/RecorderModel.h"
#include "maintenance/MailtoLink.h"
#include "ui/theme/NoteExporter.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

#include <optional>

namespace {

// Empty until setSources fills it, which is how sources() knows to fall back on the neutral ones.
// As a function-local static it is built on first use, whatever the order of static
// initialisation.
std::optional<Diagnostics::Sources> &installed()
{
    static std::optional<Diagnostics::Sources> sources;
    return sources;
}

// The notifications source is a task while the other neutral sources return plain values, hence a
// coroutine that finishes without waiting.
QCoro::Task<PermissionState> notDetermined()
{
    co_return PermissionState::notDetermined;
}

// What a report says where the application installed no sources (previews): this process's own
// version and system, nothing else known.
Diagnostics::Sources neutralSources()
{
    Diagnostics::Sources sources;
    sources.version = [] { return AppVersion::current(); };
    sources.build = [] { return Diagnostics::buildName(); };
    sources.system = [] { return AppVersion::osDescription(); };
    sources.computer = [] { return Diagnostics::computerModel(); };
    sources.provider = [] { return AIProviders::AIProvider::norvane; };
    sources.model = [] { return QString(); };
    sources.hasKey = [](AIProviders::AIProvider) { return false; };
    sources.microphone = [] { return PermissionState::notDetermined; };
    sources.systemAudio = [] { return PermissionState::notDetermined; };
    sources.calendars = [] { return PermissionState::notDetermined; };
    sources.notifications = [] { return notDetermined(); };
    sources.storagePath = [] { return QString(); };
    sources.home = [] { return QString(); };
    sources.cloudService = [] { return QString(); };
    sources.meetings = [] { return qsizetype(0); };
    sources.autoRecord = [] { return false; };
    sources.lastTranscription = [] { return std::optional<QString>(); };
    return sources;
}

} // namespace

ReportProblemModel::ReportProblemModel(QObject *parent)
    : QObject(parent)
    , m_diagnostics(tr("Raccolgo le informazioni…"))
    , m_canMail(MailtoLink::hasSupportAddress())
{
}

ReportProblemModel::~ReportProblemModel() = default;

void ReportProblemModel::setDesc(const QString &desc)
{
    if (desc == m_desc)
        return;
    m_desc = desc;
    Q_EMIT descChanged();
}

void ReportProblemModel::appeared()
{
    if (m_started)
        return;
    // Set before the build starts, so a second call while the report is still being gathered
    // starts no second one.
    m_started = true;
    RecorderModel *recorder = RecorderModel::shared();
    (void)build(this, recorder ? recorder->status() : QString());
}

// Static, with a guarded pointer instead of this, because the model can be destroyed while the
// report is awaited. The status is taken by value so that the coroutine owns it across the wait.
QCoro::Task<> ReportProblemModel::build(QPointer<ReportProblemModel> self, QString status)
{
    QString text = co_await Diagnostics::report(std::move(status), sources());
    // A sheet that closed meanwhile drops it.
    if (!self)
        co_return;
    self->m_diagnostics = std::move(text);
    Q_EMIT self->diagnosticsChanged();
}

// A description of "  crash " gives "Descrizione:", a line with "crash", an empty line and the
// report. Before build() ends, the report part is still the placeholder.
QString ReportProblemModel::full() const
{
    QString description = m_desc.trimmed();
    if (description.isEmpty())
        description = tr("(nessuna descrizione)");
    return tr("Descrizione:") + u'\n' + description + QStringLiteral("\n\n") + m_diagnostics;
}

void ReportProblemModel::copy()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(full());
    // The flag goes up once and stays up, so copiedChanged fires at most once, while each call
    // puts the current text on the clipboard.
    if (!m_copied) {
        m_copied = true;
        Q_EMIT copiedChanged();
    }
}

void ReportProblemModel::sendEmail()
{
    const QUrl link
        = MailtoLink::make(MailtoLink::supportAddress(), QStringLiteral("Norvane · Segnalazione problema"), full());
    const bool fits = link.isValid() && MailtoLink::fitsOneArgument(link);
    if (fits && QDesktopServices::openUrl(link)) {
        Q_EMIT closeRequested();
        return;
    }
    // Copied before the notice is set, since both notices tell the user the report is already on
    // the clipboard.
    copy();
    const QString notice = fits
        ? tr("Nessun programma di posta ha aperto il messaggio. L'intero rapporto è negli appunti: scrivi una nuova "
             "email a %1 e incollalo.")
              .arg(MailtoLink::supportAddress())
        : tr("Il messaggio è troppo lungo perché il programma di posta lo riceva da Norvane. L'intero rapporto è "
             "negli appunti: scrivi una nuova email a %1 e incollalo.")
              .arg(MailtoLink::supportAddress());
    setNotice(notice);
}

QUrl ReportProblemModel::saveFolder()
{
    return NoteExporter::documentsFolder();
}

void ReportProblemModel::save(const QUrl &location)
{
    if (!location.isLocalFile())
        return;
    const QString path = location.toLocalFile();
    if (!FileIO::writeText(path, full())) {
        setNotice(NoteExporter::failureFor(path));
        return;
    }
    setNotice(tr("Rapporto salvato in %1: allegalo dove segnali il problema.").arg(NoteExporter::shownPath(path)));
}

void ReportProblemModel::setNotice(const QString &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void ReportProblemModel::setSources(Diagnostics::Sources sources)
{
    installed() = std::move(sources);
}

// Returns a copy, so a report being built keeps its sources even if setSources installs others
// meanwhile.
Diagnostics::Sources ReportProblemModel::sources()
{
    return installed() ? *installed() : neutralSources();
}
