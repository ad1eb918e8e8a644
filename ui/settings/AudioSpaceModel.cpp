/*
 * Turns one set of counted figures for the audio folders into the texts and switches of a settings
 * block, and runs the two ways of freeing space. The text and offer getters read m_stats, which is
 * empty until a count lands and again during a recount, so they give an empty string or false
 * then. Compression and deletion both end in recount(), which clears the figures, raises m_token
 * and counts anew. m_token tells a finishing count whether a recount overtook it, and m_working
 * holds off a second compression or a deletion while one compression runs.
 */
#include "ui/settings/AudioSpaceModel.h"

#include "ui/settings/SyncSectionModel.h"

#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

AudioSpaceModel::AudioSpaceModel(QObject *parent)
    : QObject(parent)
{
}

void AudioSpaceModel::setFolders(std::function<QStringList()> folders)
{
    m_folders = std::move(folders);
}

QStringList AudioSpaceModel::folders() const
{
    return m_folders ? m_folders() : SyncSectionModel::audioFolders();
}

QString AudioSpaceModel::sizeText(qint64 bytes)
{
    // One decimal in powers of 1000, written for the default locale: 1500000 bytes read as 1.5 MB
    // in English.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString AudioSpaceModel::archiveText() const
{
    return m_stats ? sizeText(m_stats->wavBytes + m_stats->compressedBytes + m_stats->otherBytes) : QString();
}

QString AudioSpaceModel::recordingsText() const
{
    return m_stats ? sizeText(m_stats->wavBytes + m_stats->compressedBytes) : QString();
}

QString AudioSpaceModel::notesText() const
{
    return m_stats ? sizeText(m_stats->otherBytes) : QString();
}

bool AudioSpaceModel::offersCompression() const
{
    return m_stats && m_stats->compressibleCount >= 1;
}

QString AudioSpaceModel::compressibleText() const
{
    if (!offersCompression())
        return {};
    // The count picks the plural form and fills %n inside tr(); the size then takes %1.
    return tr("%n registrazioni più vecchie di 90 giorni si possono comprimere: liberi circa %1.",
        "recordings_older_count",
        m_stats->compressibleCount)
        .arg(sizeText(m_stats->compressibleBytes));
}

bool AudioSpaceModel::showsLightestNote() const
{
    // Needs recordings but none to compress: 5000000 compressed bytes with a compressibleCount of
    // 0 give true, an archive of other files alone gives false.
    return m_stats && !offersCompression() && m_stats->wavBytes + m_stats->compressedBytes >= 1;
}

bool AudioSpaceModel::offersDeletion() const
{
    return m_stats && m_stats->wavBytes + m_stats->compressedBytes > 0;
}

void AudioSpaceModel::setShowDeleteAudio(bool show)
{
    if (m_showDeleteAudio == show)
        return;
    m_showDeleteAudio = show;
    Q_EMIT showDeleteAudioChanged();
}

void AudioSpaceModel::setStats(std::optional<AudioArchive::Stats> stats)
{
    if (m_stats == stats)
        return;
    m_stats = stats;
    Q_EMIT statsChanged();
}

void AudioSpaceModel::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

QCoro::Task<> AudioSpaceModel::loadAudioStats()
{
    // The model can be destroyed while the count is awaited, so self is tested before any member
    // is touched again.
    const QPointer<AudioSpaceModel> self(this);
    const int token = m_token;
    // Asked for here, before the worker starts; the worker gets its own copy of the list and never
    // reads the model.
    const QStringList folders = this->folders();
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    QFuture<AudioArchive::Stats> counting
        = QtConcurrent::run([folders] { return AudioArchive::stats(folders, olderThanDays); });
    const AudioArchive::Stats counted = co_await counting;
    // A count overtaken by a newer one (or by a change) is dropped.
    if (!self || token != m_token)
        co_return;
    setStats(counted);
}

void AudioSpaceModel::load()
{
    (void)loadAudioStats();
}

void AudioSpaceModel::recount()
{
    setStats(std::nullopt);
    // Raised before load(), which copies the token as it starts: a count begun at 4 comes back to
    // find 5 and is dropped.
    ++m_token;
    Q_EMIT tokenChanged();
    load();
}

void AudioSpaceModel::compressOldAudio()
{
    if (m_working)
        return;
    (void)compress();
}

QCoro::Task<> AudioSpaceModel::compress()
{
    const QPointer<AudioSpaceModel> self(this);
    // Set before the first suspension, so a second compressOldAudio() returns at once instead of
    // starting another pass over the same folders.
    m_working = true;
    Q_EMIT workingChanged();
    setMessage({});
    QCoro::Task<qint64> compressing = AudioArchive::compressOld(folders(), olderThanDays);
    const qint64 saved = co_await compressing;
    if (!self)
        co_return;
    m_working = false;
    Q_EMIT workingChanged();
    setMessage(saved < 1 ? tr("Niente da comprimere.") : tr("Liberati %1.").arg(sizeText(saved)));
    recount();
}

void AudioSpaceModel::deleteOldAudio()
{
    // The compression may be replacing a WAV with its copy at this moment.
    if (m_working)
        return;
    // Unlike compress(), this finishes within the call, so it needs no working flag of its own.
    const qint64 moved = AudioArchive::deleteOld(folders(), olderThanDays);
    setMessage(moved < 1 ? tr("Niente da eliminare.") : tr("Liberati %1.").arg(sizeText(moved)));
    recount();
}
