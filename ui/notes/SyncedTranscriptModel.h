#pragma once

#include "Core/files/Moment.h"
#include "Core/files/TranscriptSegment.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

class AudioPlayerController;

// The rows of the synced transcript: one per segment, with its time, speaker label, mark and
// the state playback and the pointer give it. The active row follows the player's position;
// a change tells only the row that was active and the one that now is.
class SyncedTranscriptModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AudioPlayerController *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int activeIndex READ activeRow NOTIFY activeIndexChanged)
    Q_PROPERTY(int hoveredIndex READ hoveredRow NOTIFY hoveredIndexChanged)
    Q_PROPERTY(bool gutter READ gutter NOTIFY contentChanged)
    Q_PROPERTY(int count READ count NOTIFY contentChanged)
    Q_PROPERTY(QVariantList momentChips READ momentChips NOTIFY contentChanged)

public:
    enum Role {
        TimeLabelRole = Qt::UserRole + 1,
        TextRole,
        ShowSpeakerRole,
        SpeakerRole,
        SpeakerLabelRole,
        MarkedRole,
        ActiveRole,
        HoveredRole,
        TooltipRole,
    };
    // What a row's speaker label shows.
    enum class Speaker { none = 0, me = 1, other = 2 };
    Q_ENUM(Speaker)

    // A click replays a marked row from this long before its moment.
    static constexpr double markLead = 40;
    // Every play from a row or a chip starts this much earlier.
    static constexpr double playLead = 0.3;

    explicit SyncedTranscriptModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    AudioPlayerController *player() const;
    void setPlayer(AudioPlayerController *player);

    // The segments (sorted by start) and the moments (any order); resets the rows.
    void setContent(const QList<TranscriptSegment> &segments, const QList<Moment> &moments);
    // "transcript.json" and "moments.json" of a meeting folder, each empty when unreadable.
    Q_INVOKABLE void load(const QString &folder);

    [[nodiscard]] const QList<TranscriptSegment> &segments() const { return m_segments; }
    [[nodiscard]] const QMap<qsizetype, double> &marks() const { return m_marks; }
    [[nodiscard]] std::optional<qsizetype> activeIndex() const { return m_active; }
    [[nodiscard]] int activeRow() const { return m_active ? int(*m_active) : -1; }
    [[nodiscard]] std::optional<qsizetype> hoveredIndex() const { return m_hovered; }
    [[nodiscard]] int hoveredRow() const { return m_hovered ? int(*m_hovered) : -1; }
    [[nodiscard]] bool gutter() const { return !m_marks.isEmpty(); }
    [[nodiscard]] int count() const { return int(m_segments.size()); }
    // Every moment as {at, label}, sorted by time (stable).
    [[nodiscard]] QVariantList momentChips() const;

    // Whether the row shows its speaker: it has one, and the row before has none or another.
    [[nodiscard]] bool showsSpeaker(qsizetype row) const;
    // Where a click on the row plays from, before the lead: a marked row from 40 s before its
    // moment (never before 0), any other from its start.
    [[nodiscard]] double playTime(qsizetype row) const;
    // Where a moment's chip plays from, before the lead.
    [[nodiscard]] static double chipPlayTime(double at) { return std::max(at - markLead, 0.0); }

    // The player's position; moves the active row.
    void setPosition(double time);
    Q_INVOKABLE void playRow(int row);
    // Plays from the moment and gives the row it lies in, to be centred (-1: none).
    Q_INVOKABLE int playChip(double at);
    Q_INVOKABLE void hoverEntered(int row);
    // Clears the hover only while it still names that row (a leave may come after the next enter).
    Q_INVOKABLE void hoverLeft(int row);

Q_SIGNALS:
    void playerChanged();
    void activeIndexChanged();
    void hoveredIndexChanged();
    void contentChanged();

private:
    void rowChanged(std::optional<qsizetype> row, const QList<int> &roles);

    QList<TranscriptSegment> m_segments;
    QList<Moment> m_moments;
    QMap<qsizetype, double> m_marks;
    QStringList m_timeLabels;
    std::optional<qsizetype> m_active;
    std::optional<qsizetype> m_hovered;
    QPointer<AudioPlayerController> m_player;
};
