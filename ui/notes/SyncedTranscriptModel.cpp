/*
 * Serves transcript segments as list rows and turns playback position and hovering into row
 * states. setContent() replaces segments, moments and everything derived from them in one reset;
 * after that, setPosition() and the hover methods change single rows through rowChanged(). The
 * player's currentTimeChanged drives setPosition(), and in the other direction playRow() and
 * playChip() send the player to a time. Marks, active row and hovered row are kept as row numbers,
 * so they hold only for the segments they were computed from.
 */
#include "ui/notes/SyncedTranscriptModel.h"

#include "Core/files/MomentsStore.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "ui/notes/AudioPlayerController.h"

#include <QVariantMap>

#include <algorithm>

SyncedTranscriptModel::SyncedTranscriptModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SyncedTranscriptModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_segments.size());
}

QHash<int, QByteArray> SyncedTranscriptModel::roleNames() const
{
    return {
        {TimeLabelRole, "timeLabel"},
        {TextRole, "segmentText"},
        {ShowSpeakerRole, "showSpeaker"},
        {SpeakerRole, "speaker"},
        {SpeakerLabelRole, "speakerLabel"},
        {MarkedRole, "marked"},
        {ActiveRole, "active"},
        {HoveredRole, "hovered"},
        {TooltipRole, "tooltip"},
    };
}

QVariant SyncedTranscriptModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype row = index.row();
    const TranscriptSegment &segment = m_segments[row];
    switch (role) {
    case TimeLabelRole:
        // Read without a check of its own: setContent() keeps m_timeLabels as long as m_segments.
        return m_timeLabels[row];
    case TextRole:
        return segment.text;
    case ShowSpeakerRole:
        return showsSpeaker(row);
    case SpeakerRole:
        if (!segment.speaker)
            return int(Speaker::none);
        // Maps the segment's speaker to the model's own enum; a speaker that is not "me" counts as
        // the other party.
        return int(*segment.speaker == TranscriptSegment::Speaker::me ? Speaker::me : Speaker::other);
    case SpeakerLabelRole:
        if (!segment.speaker)
            return QString();
        return *segment.speaker == TranscriptSegment::Speaker::me ? tr("Tu") : tr("Interlocutore");
    case MarkedRole:
        return m_marks.contains(row);
    case ActiveRole:
        return m_active == row;
    case HoveredRole:
        return m_hovered == row;
    case TooltipRole:
        return m_marks.contains(row) ? tr("L'hai segnato in call · riascolta da poco prima") : tr("Riproduci da qui");
    default:
        return {};
    }
}

AudioPlayerController *SyncedTranscriptModel::player() const
{
    return m_player;
}

void SyncedTranscriptModel::setPlayer(AudioPlayerController *player)
{
    if (player == m_player)
        return;
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (m_player) {
        connect(m_player, &AudioPlayerController::currentTimeChanged, this, [this] {
            setPosition(m_player->currentTime());
        });
        // Takes over the position at once, so the active row is right even if the player is paused
        // and sends no change.
        setPosition(m_player->currentTime());
    }
    Q_EMIT playerChanged();
}

// The derived values are all computed between beginResetModel() and endResetModel(), so a view
// that reads the rows after the reset finds them matching the new segments. The index signals
// follow the reset for the same reason.
void SyncedTranscriptModel::setContent(const QList<TranscriptSegment> &segments, const QList<Moment> &moments)
{
    beginResetModel();
    m_segments = segments;
    m_moments = moments;
    // Chips go by time; a stable sort keeps equal times in their given order.
    std::ranges::stable_sort(m_moments, {}, &Moment::at);
    // The anchors take the first moment of a segment in the order given, not in time order.
    m_marks = MomentsStore::anchors(moments, m_segments);
    m_timeLabels.clear();
    m_timeLabels.reserve(m_segments.size());
    for (const TranscriptSegment &segment : std::as_const(m_segments))
        m_timeLabels.append(AudioPlayerController::timeLabel(segment.start));
    // The number named a row of the old list; the same number may now be another segment.
    m_hovered.reset();
    m_active = m_player ? TranscriptSegment::activeIndex(m_segments, m_player->currentTime()) : std::nullopt;
    endResetModel();
    Q_EMIT contentChanged();
    Q_EMIT activeIndexChanged();
    Q_EMIT hoveredIndexChanged();
}

void SyncedTranscriptModel::load(const QString &folder)
{
    setContent(TranscriptSegmentsStore::load(folder), MomentsStore::load(folder));
}

QVariantList SyncedTranscriptModel::momentChips() const
{
    QVariantList chips;
    chips.reserve(m_moments.size());
    // "at" is the moment's own time, not the earlier one playback starts from; playChip() expects
    // it like this and subtracts the lead itself.
    for (const Moment &moment : m_moments)
        chips.append(QVariantMap{{QStringLiteral("at"), moment.at},
            {QStringLiteral("label"), AudioPlayerController::timeLabel(moment.at)}});
    return chips;
}

bool SyncedTranscriptModel::showsSpeaker(qsizetype row) const
{
    if (row < 0 || row >= m_segments.size() || !m_segments[row].speaker)
        return false;
    // Compares optionals, so a row without a speaker breaks a series: for me, none, me both "me"
    // rows show the label, while for me, me only the first does.
    return row == 0 || m_segments[row - 1].speaker != m_segments[row].speaker;
}

double SyncedTranscriptModel::playTime(qsizetype row) const
{
    if (row < 0 || row >= m_segments.size())
        return 0;
    const auto mark = m_marks.constFind(row);
    // The mark's value is its moment's time, not the segment's start. A moment at 100 s gives 60,
    // and one at 25 s gives 0 rather than -15; playRow() then passes playLead on top.
    return mark != m_marks.cend() ? chipPlayTime(*mark) : m_segments[row].start;
}

void SyncedTranscriptModel::setPosition(double time)
{
    const std::optional<qsizetype> active = TranscriptSegment::activeIndex(m_segments, time);
    // Position changes within one segment end here, so the view hears nothing until another row
    // becomes active.
    if (active == m_active)
        return;
    const std::optional<qsizetype> old = m_active;
    // Must change before the signals, as a view reads ActiveRole back while handling dataChanged.
    // Either row may be empty, which rowChanged() ignores.
    m_active = active;
    rowChanged(old, {ActiveRole});
    rowChanged(m_active, {ActiveRole});
    Q_EMIT activeIndexChanged();
}

void SyncedTranscriptModel::playRow(int row)
{
    if (m_player && row >= 0 && row < m_segments.size())
        m_player->playFrom(playTime(row), playLead);
}

int SyncedTranscriptModel::playChip(double at)
{
    if (m_player)
        m_player->playFrom(chipPlayTime(at), playLead);
    // Looked up with the moment's own time, not the play time 40 s earlier, which may lie in
    // another row. It works without a player too, so the view can still centre the row.
    const std::optional<qsizetype> row = MomentsStore::anchorIndex(at, m_segments);
    return row ? int(*row) : -1;
}

void SyncedTranscriptModel::hoverEntered(int row)
{
    if (row < 0 || row >= m_segments.size() || m_hovered == row)
        return;
    const std::optional<qsizetype> old = m_hovered;
    m_hovered = row;
    // Also takes the highlight off the row left behind, so if the pointer enters row 4 before the
    // leave of row 3 arrives, that late leave has nothing more to do.
    rowChanged(old, {HoveredRole});
    rowChanged(m_hovered, {HoveredRole});
    Q_EMIT hoveredIndexChanged();
}

void SyncedTranscriptModel::hoverLeft(int row)
{
    if (!m_hovered || *m_hovered != row)
        return;
    m_hovered.reset();
    rowChanged(row, {HoveredRole});
    Q_EMIT hoveredIndexChanged();
}

void SyncedTranscriptModel::rowChanged(std::optional<qsizetype> row, const QList<int> &roles)
{
    // Accepts an empty row so that callers can pass the old and new state without checking them.
    if (!row || *row < 0 || *row >= m_segments.size())
        return;
    const QModelIndex at = index(int(*row));
    Q_EMIT dataChanged(at, at, roles);
}
