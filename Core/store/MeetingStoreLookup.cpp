/*
 * Serves a meeting's attachments and picks meetings that fit a question or a title. For the
 * picking, the published list is reduced to light references, and the helpers answer with
 * positions in it. Those positions are used on m_meetings directly, so the two lists must stay in
 * step for the length of the call.
 */
#include "Core/store/MeetingStore.h"

#include "Core/files/MeetingRef.h"
#include "Core/files/QuestionContext.h"
#include "Core/files/RelatedMeetings.h"
#include "Core/store/MeetingAudio.h"

namespace {

// One reference per meeting, in the same order and with none skipped, or the positions returned
// later would point at other meetings. A missing event id becomes an empty string.
QList<MeetingRef> refs(const QList<Meeting> &meetings)
{
    QList<MeetingRef> out;
    out.reserve(meetings.size());
    for (const Meeting &m : meetings)
        out.append(MeetingRef{m.id, m.title, m.date, m.folder, m.eventId.value_or(QString())});
    return out;
}

} // namespace

QStringList MeetingStore::attachments(const Meeting &meeting)
{
    return AttachmentFolder::list(meeting.folder);
}

bool MeetingStore::hasAttachments(const Meeting &meeting)
{
    return AttachmentFolder::hasAny(meeting.folder);
}

MeetingStore::AttachmentResult MeetingStore::addAttachment(const QString &source, const Meeting &meeting)
{
    return AttachmentFolder::add(source, meeting.folder);
}

StoreResult MeetingStore::removeAttachment(const QString &attachment)
{
    switch (AttachmentFolder::remove(attachment)) {
    case AttachmentFolder::Removal::removed:
        return {};
    case AttachmentFolder::Removal::missing:
        return std::unexpected(StoreError::notFound());
    case AttachmentFolder::Removal::refused:
        return std::unexpected(StoreError::refused());
    case AttachmentFolder::Removal::failed:
        break;
    }
    // A failed removal arrives here, as would a value outside the cases above.
    return std::unexpected(StoreError::notSaved());
}

void MeetingStore::setSearchAny(SearchAny search)
{
    m_searchAny = std::move(search);
}

MeetingStore::AskContext MeetingStore::askContext(const QString &question, int maxNotes, int maxCharsPerNote) const
{
    // With no search function set the hits are none, not an empty list, so that build can tell a
    // missing search from one that found nothing.
    const std::optional<QStringList> hits
        = m_searchAny ? m_searchAny(question, maxNotes) : std::optional<QStringList>();
    const QuestionContext::Result result = QuestionContext::build(hits, refs(m_meetings), maxNotes, maxCharsPerNote);
    AskContext out{result.context, {}};
    for (qsizetype index : result.meetings)
        out.meetings.append(m_meetings.at(index));
    return out;
}

QList<Meeting> MeetingStore::relatedMeetings(const QString &toTitle,
    const std::optional<QString> &excludingEventId,
    const std::optional<QString> &excludingMeetingId,
    int limit) const
{
    const RelatedMeetings::Query query{toTitle, excludingEventId, excludingMeetingId, limit};
    // The audio test is passed as a function, which leaves it to select for which folders the disk
    // is looked at.
    const QList<qsizetype> picked
        = RelatedMeetings::select(query, refs(m_meetings), folders(), [](const QString &folder) {
              return MeetingAudio::hasAudio(folder);
          });
    QList<Meeting> out;
    out.reserve(picked.size());
    for (qsizetype index : picked)
        out.append(m_meetings.at(index));
    return out;
}
