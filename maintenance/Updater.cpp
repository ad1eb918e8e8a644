/*
 * Downloads an update, has it verified and staged on a worker thread, and swaps it in through a
 * script that outlives the application. A start picks the patch or the full package, streams it
 * into one file, resuming after broken transfers, and hands that file to UpdateStaging. A patch
 * that fails on its way is replaced by the full package, except when the disk is full. The phase
 * is the state shown to the interface, while a generation counter lets late replies and workers
 * notice that they were overtaken. Installation starts only from the ready phase.
 */
#include "maintenance/Updater.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "maintenance/UpdateStaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QLocale>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include <algorithm>

namespace {

Updater *s_shared = nullptr;

const QString markerPath = u"share/norvane/package.json"_qs;

bool writable(const QString &path)
{
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString newName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

Updater::Environment Updater::defaultEnvironment()
{
    Environment env;
    // An unpacked package runs as "<installation>/bin/norvane"; its marker says it is one.
    const QDir bin(QCoreApplication::applicationDirPath());
    // For "/opt/Norvane/bin/norvane" the application folder is "/opt/Norvane/bin" and this gives
    // "/opt/Norvane". Without the "bin" name or the marker, env.installation stays empty,
    // canSelfInstall is false, and an update ends as an archive for the user.
    const QString installation = QFileInfo(bin.absolutePath()).absolutePath();
    if (bin.dirName() == u"bin"_qs && QFileInfo::exists(installation + u'/' + markerPath))
        env.installation = UpdateInstall::repair(installation);
    env.swapTool = env.installation.isEmpty() ? QString() : env.installation + u"/bin/norvane-swap"_qs;
    env.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    env.work = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Norvane/updates"_qs;
    UpdateInstall::cleanDownloads(env.work);
    env.scripts = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    env.pid = [] { return QCoreApplication::applicationPid(); };
    env.quit = [] { QCoreApplication::quit(); };
    // _exit skips destructors and exit handlers, so it ends the process even when an orderly quit
    // hangs.
    env.exit = [](int status) { ::_exit(status); };
    env.startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return env;
}

Updater::Updater(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // One shot, for the download as a whole; the speed check below repeats for as long as a reply
    // runs.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { abortReply(Abort::deadline); });
    connect(&m_speedCheck, &QTimer::timeout, this, &Updater::checkSpeed);
}

Updater::~Updater()
{
    // A download the application's end interrupts goes on from its bytes at the next check.
    stopDownload(false);
    // Otherwise shared() would hand out a dangling pointer after the application object has
    // deleted its child.
    if (s_shared == this)
        s_shared = nullptr;
}

Updater &Updater::shared()
{
    if (!s_shared)
        s_shared = new Updater(defaultEnvironment(), QCoreApplication::instance());
    return *s_shared;
}

void Updater::setShared(Updater *updater)
{
    // Ownership does not pass: the caller keeps the given updater alive, and the one replaced is
    // not deleted here.
    s_shared = updater;
}

void Updater::setPhase(Phase phase, double fraction, const QString &location, const QString &message)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Listeners hear only of real changes, so callers may repeat the same state freely.
    if (phase != m_phase || fraction != m_fraction || location != m_location || message != m_message) {
        m_phase = phase;
        m_fraction = fraction;
        m_location = location;
        m_message = message;
        Q_EMIT phaseChanged();
    }
    // Worked out even when the phase is unchanged, because setSilent alters only m_silent and then
    // calls here with the current values.
    const bool wanted = sheetWanted();
    if (wanted != m_sheetWanted) {
        m_sheetWanted = wanted;
        Q_EMIT sheetWantedChanged();
    }
}

void Updater::setPhaseFromView(Phase phase)
{
    // The view may only return to idle; every other phase comes from the updater's own steps and
    // is ignored here.
    if (phase == Phase::idle)
        setPhase(Phase::idle);
}

QString Updater::phaseName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<Phase>().valueToKey(static_cast<int>(m_phase)));
}

void Updater::setSilent(bool silent)
{
    if (silent == m_silent)
        return;
    m_silent = silent;
    Q_EMIT silentChanged();
    setPhase(m_phase, m_fraction, m_location, m_message);
}

bool Updater::sheetWanted() const
{
    // A silent update hides its progress and its readiness, but a manual fallback, a failure and a
    // running installation are shown in both modes.
    switch (m_phase) {
    case Phase::manualFallback:
    case Phase::failed:
    case Phase::installing:
        return true;
    case Phase::downloading:
    case Phase::readyToInstall:
        return !m_silent;
    case Phase::idle:
        break;
    }
    return false;
}

bool Updater::canSelfInstall() const
{
    if (m_env.installation.isEmpty() || !QFileInfo::exists(m_env.installation + u'/' + markerPath))
        return false;
    const QString parent = QFileInfo(m_env.installation).absolutePath();
    // The parent must be writable too: the stage is created in it, and the swap exchanges folder
    // entries there.
    if (!writable(m_env.installation) || !writable(parent))
        return false;
    if (m_env.swapTool.isEmpty() || !QFileInfo(m_env.swapTool).isExecutable())
        return false;
    // Without a one-step swap an interrupted installation could leave no folder at all.
    if (!m_exchange || m_exchange->first != parent)
        m_exchange = std::pair{parent, UpdateInstall::exchangeSupported(parent)};
    return m_exchange->second;
}

std::optional<QString> Updater::installedModel() const
{
    if (m_env.installation.isEmpty())
        return std::nullopt;
    const QString model = m_env.installation + u'/' + UpdateStaging::modelPath.toString();
    const QFileInfo info(model);
    if (!info.isFile())
        return std::nullopt;
    return model;
}

bool Updater::addressAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https"_qs)
        return true;
    // Plain http only to this machine (tests and local mirrors).
    return url.scheme() == u"http"_qs && QHostAddress(url.host()).isLoopback();
}

void Updater::start(const UpdateInfo &info, bool silent)
{
    // The partial file stays on disk, so starting the same package again can resume it.
    stopDownload(false);
    cleanupStage();
    setProblem({}, {});
    m_info = info;
    if (m_version != info.version) {
        m_version = info.version;
        Q_EMIT versionChanged();
    }
    // Set before the downloading phase, so a silent start does not ask for the sheet.
    setSilent(silent);
    m_attempts = 0;
    const bool patch = canSelfInstall() && installedModel() && info.hasVerifiablePatch();
    // Mode::dmg means the full package, which is a .tar.xz here. A patch needs an installation
    // that can be swapped and a model to carry over, besides its own verifiable data.
    m_mode = patch ? Mode::patch : Mode::dmg;
    setPhase(Phase::downloading, 0);
    download(patch ? *info.patchURL : info.dmgURL);
}

void Updater::download(const QString &address)
{
    const QUrl url(address);
    const bool verifiable
        = m_info && (m_mode == Mode::patch ? m_info->hasVerifiablePatch() : m_info->hasVerifiableFullPackage());
    // This test must come before the size and digest below, whose optionals are dereferenced
    // without a further check.
    if (!addressAllowed(url) || !verifiable) {
        if (m_mode == Mode::patch)
            fallbackToDMG(u"link del pacchetto non valido"_qs);
        else
            setPhase(Phase::failed, 0, {}, tr("Link di download non valido."));
        return;
    }
    m_expected = m_mode == Mode::patch ? *m_info->patchSize : *m_info->size;
    // A partial download is named by the digest it must reach, so the next check resumes it;
    // any other file here belongs to no update that can go on.
    const QString digest = (m_mode == Mode::patch ? *m_info->patchSHA256 : *m_info->sha256).toLower();
    static const QRegularExpression hex(u"^[0-9a-f]{64}$"_qs);
    // A digest that is not 64 hexadecimal characters could carry path separators into the file
    // name. A random name replaces it, and such a download cannot be found again by a later start.
    const QString name = hex.match(digest).hasMatch() ? digest + u".part"_qs : newName(u"norvane-update-"_qs);
    QDir().mkpath(m_env.work);
    for (const QString &entry :
        QDir(m_env.work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry != name)
            (void)FileIO::removeTreeUnder(m_env.work, entry);
    }
    const QString path = m_env.work + u'/' + name;
    // A file already at or beyond the expected size leaves no bytes to ask for, so it is dropped
    // and fetched from the beginning.
    if (!FileIO::isRegularOrMissing(path) || QFileInfo(path).size() >= m_expected)
        (void)FileIO::removeTreeUnder(m_env.work, name);
    m_file.setFileName(path);
    // ReadWrite keeps the existing bytes, where WriteOnly alone would truncate them; the seek puts
    // new data after them.
    if (!m_file.open(QIODevice::ReadWrite) || !m_file.seek(m_file.size())) {
        failDownload(m_file.errorString());
        return;
    }
    m_written = m_file.size();
    // Only the missing part must fit: with 1000 bytes expected and 400 on disk, 600 are needed. A
    // negative answer skips the check.
    if (const qint64 free = UpdateStaging::freeSpace(m_env.work); free >= 0 && free < m_expected - m_written) {
        noSpace(m_expected - m_written, m_env.work);
        return;
    }
    m_url = url;
    // A file left by an earlier run has no known validator, so its first resume sends Range alone;
    // the digest check after the download decides whether the joined bytes are right.
    m_validator.clear();
    // The limit covers all resumes of this download, since sendRequest does not restart it. A
    // fallback to the full package passes through here again and gets a fresh limit.
    if (m_env.downloadDeadline.count() > 0)
        m_deadline.start(m_env.downloadDeadline);
    sendRequest(m_written > 0);
}

void Updater::sendRequest(bool resume)
{
    QNetworkRequest request(m_url);
    request.setTransferTimeout(static_cast<int>(m_env.transferTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_replyOffset = 0;
    m_replyBytes = 0;
    if (resume) {
        // With 400 bytes on disk this asks for "bytes=400-", the range from the first missing byte
        // to the end.
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_written) + '-');
        // If the file on the server has changed, If-Range makes it send the whole file with status
        // 200 instead of a range, and onReadyRead then starts over.
        if (!m_validator.isEmpty())
            request.setRawHeader("If-Range", m_validator);
    }
    m_statusChecked = false;
    m_abort = Abort::none;
    // Each request takes a new number, and the handlers below compare it, so signals queued by an
    // earlier reply cannot touch the state of this one.
    const quint64 generation = ++m_generation;
    QNetworkReply *reply = m_network->get(request);
    // Qt's own buffer stays this big, whatever the server sends and however fast.
    reply->setReadBufferSize(m_env.readBuffer);
    m_reply = reply;
    m_writtenAtCheck = m_written;
    if (m_env.speedWindow.count() > 0)
        m_speedCheck.start(m_env.speedWindow);
    connect(reply, &QNetworkReply::readyRead, this, [this, generation] {
        if (generation == m_generation)
            onReadyRead();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        reply->deleteLater();
        if (generation == m_generation)
            onFinished();
    });
}

void Updater::abortReply(Abort why)
{
    // The first reason is kept: a later timer or read must not replace the cause that onFinished
    // will report.
    if (!m_reply || m_abort != Abort::none)
        return;
    m_abort = why;
    // abort() can emit finished before it returns, so onFinished may already have closed the file
    // or sent the next request. Callers must return without using the reply again.
    m_reply->abort();
}

void Updater::checkSpeed()
{
    if (!m_reply)
        return;
    // A server that sends a byte now and then never trips the transfer time-out; this does.
    const qint64 needed = std::max<qint64>(1, m_env.minimumSpeed * m_env.speedWindow.count() / 1000);
    if (m_written - m_writtenAtCheck < needed)
        abortReply(Abort::stalled);
    m_writtenAtCheck = m_written;
}

void Updater::onReadyRead()
{
    QNetworkReply *reply = m_reply;
    if (!reply || m_abort != Abort::none)
        return;
    // Status and length are judged once per reply, before its first byte reaches the file.
    if (!m_statusChecked) {
        m_statusChecked = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool resuming = reply->request().hasRawHeader("Range");
        // 206 counts only as the answer to a Range request; the new bytes then follow those
        // already on disk. An unrequested 206 falls to the rejection below.
        if (resuming && status == 206) {
            m_replyOffset = m_written;
        } else if (status == 200) {
            // A fresh answer: a resume the server refused starts the file over.
            m_file.resize(0);
            m_file.seek(0);
            m_written = 0;
            m_writtenAtCheck = 0;
            if (!resuming) {
                // Kept for the If-Range of later resumes; the modification date serves when the
                // server sends no ETag.
                m_validator = reply->rawHeader("ETag");
                if (m_validator.isEmpty())
                    m_validator = reply->rawHeader("Last-Modified");
            }
        } else {
            // An error page is never the package.
            abortReply(Abort::rejected);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The announced length covers only this body: after resuming at 400 of 1000 bytes it must
        // be 600. A mismatch in either direction stops the reply before anything is written.
        if (length.isValid() && m_replyOffset + length.toLongLong() != m_expected) {
            abortReply(Abort::tooLong);
            return;
        }
    }
    // One byte more than is missing may be read, so an excess shows: with 990 of 1000 written, up
    // to 11 are taken, and 11 would make 1001. It also keeps the request above zero when the file
    // is already full.
    const QByteArray bytes = reply->read(std::min(reply->bytesAvailable(), m_expected - m_written + 1));
    if (m_written + bytes.size() > m_expected) {
        // More than the signed size: whatever follows is not the package.
        abortReply(Abort::tooLong);
        return;
    }
    if (m_file.write(bytes) != bytes.size()) {
        const qint64 free = UpdateStaging::freeSpace(m_env.work);
        // A failed write counts as a full disk only when the space left is known and smaller than
        // what is still missing.
        abortReply(free >= 0 && free < m_expected - m_written ? Abort::noSpace : Abort::rejected);
        return;
    }
    m_written += bytes.size();
    m_replyBytes += bytes.size();
    setPhase(Phase::downloading, static_cast<double>(m_written) / static_cast<double>(m_expected));
}

void Updater::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // What the last read left behind; for an empty body, the status still decides.
    while (m_abort == Abort::none
        && (m_statusChecked ? reply->bytesAvailable() > 0 : reply->error() == QNetworkReply::NoError))
        onReadyRead(); // each call reads a byte at least, or stops the reply
    // Cleared before the outcome is handled, because a resume below stores its own reply here.
    m_reply = nullptr;
    m_speedCheck.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_phase == Phase::readyToInstall || m_phase == Phase::manualFallback || m_phase == Phase::installing)
        return;
    // A stalled transfer goes on to the resume logic; the other reasons are final for this
    // package.
    switch (m_abort) {
    case Abort::none:
    case Abort::stalled:
        break;
    case Abort::rejected:
        failDownload(tr("Il server ha risposto con l'errore %1.").arg(status));
        return;
    case Abort::tooLong:
        failDownload(
            tr("Il server ha mandato un pacchetto più grande di quello annunciato: il download è stato fermato."));
        return;
    case Abort::deadline:
        failDownload(tr("Il download dell'aggiornamento ci ha messo troppo ed è stato fermato. Riprova più tardi."));
        return;
    case Abort::noSpace:
        noSpace(m_expected - m_written, m_env.work);
        return;
    }
    // Reached by an error answer without a body, which onReadyRead did not see. Status 0 means
    // that no HTTP answer came, and that may be resumed.
    if (status != 0 && (status < 200 || status >= 300)) {
        failDownload(tr("Il server ha risposto con l'errore %1.").arg(status));
        return;
    }
    // A body that ended short of (or past) the length its answer announced is a broken transfer,
    // however it was reported: its bytes are not trusted, and the download goes on from before them.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const bool cut = reply->error() == QNetworkReply::NoError && announced > 0 && m_replyBytes != announced;
    if (cut) {
        // Only this reply's bytes are dropped: if it began at 400, announced 600 and brought 250,
        // the file returns to 400 bytes and the next request asks from there.
        m_file.resize(m_replyOffset);
        m_file.seek(m_replyOffset);
        m_written = m_replyOffset;
    }
    const bool stalled = m_abort == Abort::stalled;
    const bool shortBody = reply->error() == QNetworkReply::NoError && m_written < m_expected;
    if (reply->error() != QNetworkReply::NoError || cut || shortBody) {
        // Bytes on disk are what a resume continues from.
        if (m_written > 0 && m_attempts <= 2) {
            ++m_attempts;
            sendRequest(true);
            return;
        }
        failDownload(stalled
                ? tr("Il server degli aggiornamenti manda i dati troppo lentamente: il download è stato fermato.")
                : reply->errorString());
        return;
    }
    downloaded();
}

void Updater::failDownload(const QString &description)
{
    m_deadline.stop();
    m_speedCheck.stop();
    m_file.close();
    if (!m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
    // Losing a patch is not yet a failure for the user: the full package is tried first, and since
    // that switches the mode, this branch cannot be taken twice for one update.
    if (m_mode == Mode::patch) {
        fallbackToDMG(u"download interrotto"_qs);
    } else if (m_silent) {
        Defaults::shared().remove(SettingsKeys::lastPromptedVersion.name());
        setPhase(Phase::idle);
    } else {
        setPhase(Phase::failed, 0, {}, description);
    }
}

void Updater::noSpace(qint64 needed, const QString &where)
{
    m_deadline.stop();
    m_speedCheck.stop();
    m_file.close();
    if (!m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
    // A stage would hold on to the very space that is missing.
    cleanupStage();
    Log::line(Log::Area::updater, u"spazio esaurito in "_qs + where);
    // The full package would need more room still: no fallback, and the user is told.
    tell(tr("Norvane non si è aggiornato: spazio esaurito"),
        tr("Spazio esaurito: per aggiornare Norvane servono %1 liberi in %2. Libera spazio sul disco e riprova.")
            .arg(QLocale().formattedDataSize(std::max<qint64>(needed, 0), 1, QLocale::DataSizeSIFormat), where));
}

void Updater::tell(const QString &title, const QString &message)
{
    // Where the user looks: the sheet, or for a silent update a notification; and the update row
    // of the settings and the tray menu until the next download.
    setProblem(title, message);
    if (m_silent) {
        if (m_env.notify)
            m_env.notify(title, message);
        setPhase(Phase::idle);
    } else {
        setPhase(Phase::failed, 0, {}, message);
    }
}

void Updater::setProblem(const QString &title, const QString &message)
{
    // start and a successful staging clear the problem by passing two empty strings; nothing is
    // emitted when there was none.
    if (title == m_problemTitle && message == m_problem)
        return;
    m_problemTitle = title;
    m_problem = message;
    Q_EMIT problemChanged();
}

void Updater::downloaded()
{
    m_deadline.stop();
    m_speedCheck.stop();
    m_file.close();
    const QString archive = m_file.fileName();
    if (m_mode == Mode::patch)
        setPhase(Phase::downloading, 1);

    // Decided once and captured below, so the worker's task and the handling of its result agree
    // even if the folder's permissions change meanwhile.
    const bool selfInstall = canSelfInstall();
    UpdateStaging::Request request;
    request.archive = archive;
    request.expectedSha256
        = m_mode == Mode::patch ? m_info->patchSHA256.value_or(QString()) : m_info->sha256.value_or(QString());
    request.files = m_info->files.value_or(QList<UpdateInfo::File>());
    request.stageParent = QFileInfo(m_env.installation).absolutePath();
    if (m_mode == Mode::patch)
        request.installedModel = installedModel();
    request.modelSha256 = m_info->modelSha256;
    request.expectedVersion = m_info->version;
    request.probeTimeout = m_env.probeTimeout;

    using Result = std::expected<UpdateStaging::Staged, UpdateStaging::Failure>;
    // A new number for the verification: cancel, a new start or the destructor raises it further,
    // and the result then counts as overtaken.
    const quint64 generation = ++m_generation;
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, archive, selfInstall] {
        watcher->deleteLater();
        Result result = watcher->result();
        if (generation != m_generation) {
            // Cancelled meanwhile: nothing of it stays.
            if (result && result->tree != archive) {
                const QString stage = QFileInfo(result->tree).absolutePath();
                result->lock.reset();
                QDir(stage).removeRecursively();
            }
            QFile::remove(archive);
            return;
        }
        if (!selfInstall && result) {
            // The verified package waits in Downloads for the user.
            QDir().mkpath(m_env.downloads);
            const QString target = QDir(m_env.downloads).filePath(u"Norvane.tar.xz"_qs);
            // QFile::rename does not overwrite, so an older package has to go first. If the move
            // still fails, the user is pointed to the archive where it lies.
            QFile::remove(target);
            const QString where = QFile::rename(archive, target) ? target : archive;
            setPhase(Phase::manualFallback, 0, where);
            return;
        }
        // Removed before staged() runs, because that may start the full download in the same work
        // folder.
        QFile::remove(archive);
        staged(result);
    });
    if (selfInstall) {
        // The request is captured by value, so the worker thread touches no member of the updater.
        watcher->setFuture(QtConcurrent::run([request] { return UpdateStaging::stage(request); }));
    } else {
        watcher->setFuture(QtConcurrent::run([request]() -> Result {
            // An installation that cannot be swapped needs no stage: the digest is checked and the
            // archive is returned in place of a tree, with no lock.
            if (UpdateStaging::digestMatches(request.archive, request.expectedSha256))
                return UpdateStaging::Staged{request.archive, nullptr};
            return std::unexpected(UpdateStaging::Failure{UpdateStaging::Failure::Kind::digest,
                u"impronta del pacchetto diversa da quella firmata"_qs,
                0});
        }));
    }
}

void Updater::staged(const std::expected<UpdateStaging::Staged, UpdateStaging::Failure> &result)
{
    if (!result) {
        if (result.error().kind == UpdateStaging::Failure::Kind::noSpace) {
            // The stage is unpacked beside the installation, so that filesystem is the full one,
            // not necessarily the one of the download folder.
            noSpace(result.error().needed, QFileInfo(m_env.installation).absolutePath());
            return;
        }
        const bool digest = result.error().kind == UpdateStaging::Failure::Kind::digest;
        // The download is gone already (removed before this): said as what it was.
        Log::line(Log::Area::updater,
            digest ? u"pacchetto scaricato diverso dalla sua firma: scartato"_qs
                   : u"verifica non superata: "_qs + result.error().reason);
        // Whatever was wrong with a patch, the full package gets its own chance; only when that
        // fails too is the user told.
        if (m_mode == Mode::patch) {
            fallbackToDMG(digest ? u"diverso dalla sua firma, scartato"_qs : u"firma o integrità non verificate"_qs);
            return;
        }
        if (digest)
            tell(tr("Aggiornamento scartato: il download non corrispondeva alla firma"),
                tr("Il pacchetto di Norvane %1 scaricato non corrispondeva alla sua firma ed è stato scartato: non "
                   "verrà installato. Per riprovare: «Controlla aggiornamenti…».")
                    .arg(m_version));
        else
            tell(tr("Aggiornamento non installato: verifica non superata"),
                tr("Il pacchetto scaricato non ha superato la verifica e non verrà installato."));
        return;
    }
    setProblem({}, {});
    // The stage is the folder around the tree: for "/opt/.norvane-stage-X/Norvane" it is
    // "/opt/.norvane-stage-X". The lock is kept with it until cleanupStage releases both.
    m_stageDir = QFileInfo(result->tree).absolutePath();
    m_stageLock = result->lock;
    setPhase(Phase::readyToInstall, 0, result->tree);
    if (m_silent)
        notifyReady();
}

void Updater::fallbackToDMG(const QString &reason)
{
    Log::line(Log::Area::updater,
        u"pacchetto di aggiornamento non applicabile ("_qs + reason + u") → scarico il pacchetto intero."_qs);
    cleanupStage();
    if (!m_info) {
        setPhase(Phase::idle);
        return;
    }
    m_mode = Mode::dmg;
    // The full package gets its own set of resumes, whatever the patch used up.
    m_attempts = 0;
    setPhase(Phase::downloading, 0);
    download(m_info->dmgURL);
}

void Updater::notifyReady()
{
    if (!m_env.notify)
        return;
    m_env.notify(tr("Norvane %1 è pronto").arg(m_version),
        tr("Si installerà quando chiudi Norvane. Per farlo subito: menu Norvane (icona nella barra di sistema) → "
           "«Riavvia e installa»."));
}

void Updater::cleanupStage()
{
    // Released before the folder goes, and also when no folder is recorded.
    m_stageLock.reset();
    if (!m_stageDir)
        return;
    // Only a folder of ours: the stage's own name.
    if (QFileInfo(*m_stageDir).fileName().startsWith(UpdateInstall::stagePrefix))
        QDir(*m_stageDir).removeRecursively();
    m_stageDir.reset();
}

void Updater::stopDownload(bool discard)
{
    // Raised before the abort, so a finished signal or a worker that ends later finds itself
    // outdated.
    ++m_generation;
    m_deadline.stop();
    m_speedCheck.stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Once downloaded() has closed the file it belongs to the verification, whose handler removes
    // it when overtaken; so only an open file is dealt with here.
    if (m_file.isOpen()) {
        m_file.close();
        if (discard)
            QFile::remove(m_file.fileName());
    }
}

// ---- Installation

QString Updater::installScript(bool relaunch)
{
    // The script waits about 10 seconds (33 times 0.3) for the application to end, sends a
    // termination signal, waits about 5 more (17 times 0.3) and then kills it. The start time is
    // field 22 of /proc/PID/stat; cutting through the last ") " removes the first two fields, even
    // if the program name contains brackets, so it becomes argument 20. The swap comes only after
    // the wait, and the stage, which then holds the old tree, is deleted only if its name carries
    // the stage prefix.
    QString script = uR"SCRIPT(#!/bin/bash
# Replaces the Norvane installation once the application has quit.
SRC="$1"
DEST="$2"
PID="$3"
KIND="$4"
SWAP="$5"

# Tests stop the script at a named step to end it there.
pause() {
    [ "${NORVANE_INSTALL_PAUSE_AT:-}" = "$1" ] && kill -STOP $$
    return 0
}

STAGE=$(dirname "$SRC")
OURS=0
case "$(basename "$STAGE")" in
    .norvane-stage-*) OURS=1 ;;
esac
# The stage stays in use while the application, then this script, holds its lock: a start of
# the application meanwhile does not take it for a leftover.
if [ $OURS = 1 ] && [ -f "$STAGE/.lock" ] && command -v flock >/dev/null 2>&1; then
    exec 9<"$STAGE/.lock" && flock -s -n 9
fi

# The process is known by its start time too, so a later process that reuses the id is never signalled.
started() {
    local stat rest
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    rest=${stat##*) }
    set -- $rest
    echo "${20}"
}
START=$(started "$PID")
alive() {
    [ -n "$START" ] && [ "$(started "$PID")" = "$START" ]
}

for i in $(seq 1 33); do
    alive || break
    sleep 0.3
done
if alive; then
    kill "$PID" 2>/dev/null
    for i in $(seq 1 17); do
        alive || break
        sleep 0.3
    done
    alive && kill -9 "$PID" 2>/dev/null
fi
sleep 0.5

pause swap
NEW="$SRC"
if [ "$KIND" = "app" ] && [ -d "$NEW" ] && [ ! -L "$NEW" ] && [ -d "$DEST" ] && [ ! -L "$DEST" ] && [ -x "$SWAP" ]; then
    # One step: DEST holds the old tree or the new one at every moment, never nothing; the old
    # tree ends in the stage.
    "$SWAP" "$NEW" "$DEST" 2>/dev/null
fi
pause clean

[ $OURS = 1 ] && rm -rf "$STAGE"
)SCRIPT"_qs;
    // setsid gives the new application its own session, and the redirections detach it from the
    // script's streams. Left out for an installation on quit, which must not bring the application
    // back.
    if (relaunch)
        script += u"setsid \"$DEST/bin/norvane\" >/dev/null 2>&1 </dev/null &\n"_qs;
    return script;
}

QString Updater::scriptPath() const
{
    const qint64 pid = m_env.pid ? m_env.pid() : QCoreApplication::applicationPid();
    // The process id keeps two running instances from writing to the same script.
    return QDir(m_env.scripts).filePath(u"norvane-update-"_qs + QString::number(pid) + u".sh"_qs);
}

bool Updater::runInstallScript(const QString &source, bool relaunch)
{
    const qint64 pid = m_env.pid ? m_env.pid() : QCoreApplication::applicationPid();
    const QString path = scriptPath();
    QDir().mkpath(m_env.scripts);
    QSaveFile file(path);
    QString error;
    // QSaveFile writes to a temporary file and renames it on commit, so bash finds the complete
    // script or none under this path.
    if (!file.open(QIODevice::WriteOnly) || file.write(installScript(relaunch).toUtf8()) < 0 || !file.commit()) {
        error = file.errorString();
    } else {
        // The first argument is the script for bash to run; the others arrive as $1 to $5 and must
        // keep the order SRC, DEST, PID, KIND, SWAP that the script reads.
        const QStringList arguments{path, source, m_env.installation, QString::number(pid), u"app"_qs, m_env.swapTool};
        const bool started = m_env.startDetached ? m_env.startDetached(u"/bin/bash"_qs, arguments) : false;
        if (started)
            return true;
        error = tr("lo script non parte");
    }
    setPhase(Phase::failed, 0, {}, tr("Impossibile avviare l'installazione: ") + error);
    return false;
}

void Updater::installAndRelaunch()
{
    if (m_phase != Phase::readyToInstall || m_location.isEmpty())
        return;
    // Asked again because the installation may have become read-only or moved since the update was
    // staged.
    if (!canSelfInstall()) {
        setPhase(Phase::manualFallback, 0, m_location);
        return;
    }
    if (!runInstallScript(m_location, true))
        return;
    // Leaving readyToInstall before the quit matters: a call of installOnQuit while the
    // application closes then returns early and starts no second script.
    setPhase(Phase::installing);
    QTimer::singleShot(m_env.quitDelay, this, [this] {
        if (m_env.quit)
            m_env.quit();
    });
    // The fallback for a quit that does not end the event loop: if it still runs after exitDelay,
    // the process exits directly, and the waiting script can go on.
    QTimer::singleShot(m_env.exitDelay, this, [this] {
        if (m_env.exit)
            m_env.exit(0);
    });
}

void Updater::installOnQuit()
{
    // Does nothing unless an update is staged and can be swapped, so it may be called at any quit.
    if (m_phase != Phase::readyToInstall || m_location.isEmpty() || !canSelfInstall())
        return;
    (void)runInstallScript(m_location, false);
    setPhase(Phase::installing);
}

void Updater::cancel()
{
    // Discards the partial file, unlike start and the destructor. A verification already running
    // is not interrupted; its handler sees the new generation and clears up after itself.
    stopDownload(true);
    cleanupStage();
    setPhase(Phase::idle);
}

void Updater::openDownloaded()
{
    if (m_phase != Phase::readyToInstall && m_phase != Phase::manualFallback)
        return;
    // Only a downloaded package; a staged folder is never opened.
    if (!m_location.endsWith(u".tar.xz"_qs) || !QFileInfo(m_location).isFile())
        return;
    if (m_env.reveal)
        m_env.reveal(m_location);
}

void Updater::dismissSheet()
{
    // Closing the sheet on a staged update keeps the update: it turns silent, which hides the
    // sheet while the phase stays ready for installOnQuit.
    if (m_phase == Phase::readyToInstall)
        setSilent(true);
    else
        setPhase(Phase::idle);
}
