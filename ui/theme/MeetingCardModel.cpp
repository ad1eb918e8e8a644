/*
 * Feeds a card from one meeting. The setters choose a record or an id, follow() moves the watch to
 * the matching MeetingCards, and refresh() copies record and details into the members the getters
 * read, then emits changed. The static incipit functions pick the opening line when MeetingCards
 * reads the files.
 */
#include "ui/theme/MeetingCardModel.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/store/MeetingStore.h"

#include <QDir>
#include <QRegularExpression>

MeetingCardModel::MeetingCardModel(QObject *parent)
    : QObject(parent)
{
}

MeetingCardModel::~MeetingCardModel()
{
    // A QPointer: it is null when the store, which owns the cards, has gone first.
    if (m_cards)
        m_cards->unwatch(m_id, this);
}

void MeetingCardModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    follow(m_id);
    refresh();
}

MeetingStore *MeetingCardModel::store() const
{
    return m_store ? m_store.data() : &MeetingStore::shared();
}

MeetingCards &MeetingCardModel::cards() const
{
    return MeetingCards::of(*store());
}

void MeetingCardModel::follow(const QString &id)
{
    // Must come before m_id changes, as the old id is the key to drop.
    if (m_cards)
        m_cards->unwatch(m_id, this);
    m_id = id;
    m_cards = id.isEmpty() ? nullptr : &cards();
    if (m_cards)
        m_cards->watch(id, this, [this] { refresh(); });
}

void MeetingCardModel::setMeeting(const Meeting &meeting)
{
    m_given = meeting;
    if (meeting.id != m_id || !m_cards)
        follow(meeting.id);
    refresh();
}

void MeetingCardModel::setMeetingId(const QString &id)
{
    // A record handed in must still give way to a lookup, even for the same id.
    if (id == m_id && !m_given && m_cards)
        return;
    m_given.reset();
    follow(id);
    refresh();
}

void MeetingCardModel::refresh()
{
    m_meeting = m_given ? m_given : (m_cards ? m_cards->meeting(m_id) : std::nullopt);
    // A null result means a read is still to come; its end calls refresh() again through the
    // watch.
    const MeetingCards::Details *details = m_meeting && m_cards ? m_cards->details(*m_meeting) : nullptr;
    m_details = details ? *details : MeetingCards::Details();
    m_known = details != nullptr || !m_meeting;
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

// For "# Title", "- Ok" and "- Budget approved for spring" on three lines, the heading is skipped,
// "Ok" is too short at 2 characters, and the third gives "Budget approved for spring".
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
