#include "ui/actions/PeopleViewModel.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"
#include "ui/theme/ShortDate.h"

namespace {

constexpr qsizetype s_shown = 5;

QString more(qsizetype count)
{
    return count > s_shown ? QCoreApplication::translate("PeopleViewModel", "+ %n altre", nullptr, int(count - s_shown))
                           : QString();
}

} // namespace

PeopleListModel::PeopleListModel(PeopleViewModel &page)
    : m_page(page)
{
}

int PeopleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PeopleListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PersonSummary &person = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return person.name;
    case AliasesRole:
        return person.aliases;
    case OpenCountRole:
        return int(person.open.size());
    case PendingTextRole:
        return person.open.isEmpty() ? QString() : PeopleViewModel::tr("%1 in sospeso").arg(person.open.size());
    case SeenTextRole:
        return person.lastSeen ? PeopleViewModel::seen(*person.lastSeen, Clock::shared().now()) : QString();
    case ExpandedRole:
        return m_page.isExpanded(person.name);
    case ActionsRole: {
        // Only an open card shows its actions; a closed one costs none of them.
        QVariantList out;
        if (!m_page.isExpanded(person.name))
            return out;
        out.reserve(person.open.size());
        for (const ActionItem &item : person.open)
            out.append(QVariant::fromValue(item));
        return out;
    }
    case DecisionsRole: {
        QVariantList out;
        for (qsizetype i = 0; i < person.decisions.size() && i < s_shown; ++i)
            out.append(QVariantMap{{QStringLiteral("id"), person.decisions.at(i).id},
                {QStringLiteral("text"), person.decisions.at(i).text},
                {QStringLiteral("meetingID"), person.decisions.at(i).meetingID}});
        return out;
    }
    case MoreDecisionsRole:
        return more(person.decisions.size());
    case MeetingsRole: {
        QVariantList out;
        for (qsizetype i = 0; i < person.meetings.size() && i < s_shown; ++i)
            out.append(QVariantMap{{QStringLiteral("id"), person.meetings.at(i).id},
                {QStringLiteral("title"), person.meetings.at(i).title},
                {QStringLiteral("date"), ShortDate::format(person.meetings.at(i).date)}});
        return out;
    }
    case MoreMeetingsRole:
        return more(person.meetings.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> PeopleListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {AliasesRole, "aliases"},
        {OpenCountRole, "openCount"},
        {PendingTextRole, "pendingText"},
        {SeenTextRole, "seenText"},
        {ExpandedRole, "expanded"},
        {ActionsRole, "actions"},
        {DecisionsRole, "decisions"},
        {MoreDecisionsRole, "moreDecisions"},
        {MeetingsRole, "meetings"},
        {MoreMeetingsRole, "moreMeetings"},
    };
}

void PeopleListModel::apply(QList<PersonSummary> rows)
{
    const int before = count();
    bool sameNames = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameNames && i < rows.size(); ++i)
        sameNames = rows.at(i).name == m_rows.at(i).name;
    if (!sameNames) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            m_rows[i] = std::move(rows[i]);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (count() != before)
        Q_EMIT countChanged();
}

void PeopleListModel::expandedChanged(const QString &name)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).name == name)
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {ExpandedRole, ActionsRole});
}

PeopleViewModel::PeopleViewModel(QObject *parent)
    : PeopleViewModel(nullptr, parent)
{
}

PeopleViewModel::PeopleViewModel(MeetingStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store ? store : &MeetingStore::shared())
{
    connect(m_store, &MeetingStore::actionsChanged, this, &PeopleViewModel::refresh);
    connect(m_store, &MeetingStore::decisionsChanged, this, &PeopleViewModel::refresh);
    // A merge or an unmerge regroups the cards at once.
    connect(m_store, &MeetingStore::personGroupsChanged, this, &PeopleViewModel::refresh);
}

QString PeopleViewModel::seen(const QDateTime &date, const QDateTime &now)
{
    return tr("vista %1").arg(DateText::relative(date, now));
}

QList<PersonSummary> PeopleViewModel::filtered(const QList<PersonSummary> &rows, const QString &query)
{
    const QString folded = TextKit::fold(TextKit::trimWhitespaceAndNewlines(query));
    if (folded.isEmpty())
        return rows;
    QList<PersonSummary> out;
    for (const PersonSummary &person : rows)
        if (TextKit::fold(person.name).contains(folded))
            out.append(person);
    return out;
}

void PeopleViewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    m_cards.apply(filtered(m_rows, m_query));
    Q_EMIT rowsChanged();
}

bool PeopleViewModel::hasOwners() const
{
    return m_store && !m_store->actionOwners().isEmpty();
}

QString PeopleViewModel::emptyText() const
{
    if (!hasOwners())
        return tr("Ancora nessuno. Le persone compaiono da sole quando l'AI assegna un'azione o cita qualcuno in una "
                  "decisione.");
    if (m_cards.count() == 0)
        return tr("Nessuno con questo nome.");
    return QString();
}

QStringList PeopleViewModel::expanded() const
{
    QStringList names(m_expanded.cbegin(), m_expanded.cend());
    names.sort();
    return names;
}

void PeopleViewModel::show(QList<PersonSummary> rows)
{
    m_rows = std::move(rows);
    m_cards.apply(filtered(m_rows, m_query));
    Q_EMIT rowsChanged();
}

void PeopleViewModel::appear()
{
    if (m_store)
        show(m_store->sortedPersonSummaries());
}

void PeopleViewModel::reloadNotes()
{
    if (!m_store)
        return;
    m_store->reloadActions();
    m_store->reloadDecisions();
}

void PeopleViewModel::refresh()
{
    if (m_store)
        show(m_store->refreshedPersonSummaries(m_rows));
}

void PeopleViewModel::toggle(const QString &name)
{
    if (!m_expanded.remove(name))
        m_expanded.insert(name);
    m_cards.expandedChanged(name);
    Q_EMIT expandedChanged();
}

void PeopleViewModel::openMeeting(const QString &meetingID)
{
    if (!m_store)
        return;
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == meetingID) {
            Q_EMIT openMeetingRequested(meetingID);
            return;
        }
    }
}

bool PeopleViewModel::unmerge(const QString &alias)
{
    if (!m_store)
        return false;
    const StoreResult result = m_store->unmergePerson(alias);
    const bool notSaved = !result && result.error().kind == StoreError::Kind::notSaved;
    const QString failed = notSaved ? alias : QString();
    if (failed != m_unmergeFailedAlias) {
        m_unmergeFailedAlias = failed;
        Q_EMIT unmergeFailedChanged();
    }
    return result.has_value();
}
