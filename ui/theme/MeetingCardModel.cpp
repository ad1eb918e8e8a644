#include "ui/theme/MeetingCardModel.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/store/MeetingStore.h"
#include "ui/theme/ClockText.h"

#include <QDir>
#include <QRegularExpression>

MeetingCardModel::MeetingCardModel(QObject *parent)
    : QObject(parent)
{
}

void MeetingCardModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    QObject::disconnect(m_storeConnection);
    m_store = store;
    refresh();
}

MeetingStore *MeetingCardModel::store() const
{
    return m_store ? m_store.data() : &MeetingStore::shared();
}

void MeetingCardModel::setMeeting(const Meeting &meeting)
{
    m_id = meeting.id;
    m_meeting = meeting;
    refresh();
}

void MeetingCardModel::setMeetingId(const QString &id)
{
    if (id == m_id && m_meeting)
        return;
    m_id = id;
    m_meeting.reset();
    refresh();
}

void MeetingCardModel::refresh()
{
    MeetingStore *source = store();
    if (!m_storeConnection)
        m_storeConnection = connect(source, &MeetingStore::meetingsChanged, this, [this] {
            m_meeting.reset();
            refresh();
        });
    if (!m_meeting && !m_id.isEmpty()) {
        for (const Meeting &meeting : source->meetings()) {
            if (meeting.id == m_id) {
                m_meeting = meeting;
                break;
            }
        }
    }
    if (m_meeting) {
        m_incipit = incipit(*m_meeting);
        const auto seconds = MeetingStore::duration(*m_meeting);
        m_duration = seconds ? ClockText::clockString(*seconds) : QString();
        m_brief = MeetingStore::hasBrief(*m_meeting);
        m_attachments = MeetingStore::hasAttachments(*m_meeting);
    } else {
        m_incipit.reset();
        m_duration.clear();
        m_brief = m_attachments = false;
    }
    Q_EMIT changed();
}

QString MeetingCardModel::title() const
{
    return m_meeting ? m_meeting->title : QString();
}

QString MeetingCardModel::dateText() const
{
    return m_meeting ? MeetingStore::dateFormatter(m_meeting->date) : QString();
}

bool MeetingCardModel::published() const
{
    return m_meeting && m_meeting->publishedURL.has_value();
}

QString MeetingCardModel::folderName() const
{
    return m_meeting ? m_meeting->folderName.value_or(QString()) : QString();
}

std::optional<QString> MeetingCardModel::incipit(const Meeting &meeting)
{
    const auto note = FileIO::textOrNone(QDir(meeting.folder).filePath(QStringLiteral("notes.md")));
    if (!note)
        return std::nullopt;
    return incipitOf(*note);
}

std::optional<QString> MeetingCardModel::incipitOf(const QString &note)
{
    static const QRegularExpression listMarker(QStringLiteral(R"(^([-*+]|\d+[.)])\s+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = note.split(u'\n');
    for (const QString &piece : pieces) {
        QString line = TextKit::trimSpacesAndTabs(piece);
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'>'))
            continue;
        line.remove(listMarker);
        const QString plain = MarkdownText::plain(line);
        if (TextKit::graphemeCount(plain) > 12)
            return TextKit::graphemePrefix(plain, 160);
    }
    return std::nullopt;
}
