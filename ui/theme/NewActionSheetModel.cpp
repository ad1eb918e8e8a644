#include "ui/theme/NewActionSheetModel.h"

#include "Core/base/TextKit.h"
#include "Core/base/UiLanguage.h"
#include "Core/store/MeetingStore.h"

#include <QLocale>

#include <algorithm>

QList<Meeting> MeetingStoreActions::meetings() const
{
    return m_store.meetings();
}

QStringList MeetingStoreActions::knownNames(const std::optional<QString> &forFolder) const
{
    return m_store.knownNames(forFolder);
}

bool MeetingStoreActions::addManualAction(const QString &text,
    const Meeting &meeting,
    const std::optional<QString> &owner,
    const std::optional<QDateTime> &due,
    bool hasTime)
{
    return m_store.addManualAction(text, meeting, owner, due, hasTime).has_value();
}

namespace {

QLocale interfaceLocale()
{
    return QLocale(
        UiLanguage::resolvedCode() == QStringLiteral("en") ? QStringLiteral("en_US") : QStringLiteral("it_IT"));
}

} // namespace

NewActionSheetModel::NewActionSheetModel(QObject *parent)
    : QObject(parent)
{
    auto shared = std::make_shared<MeetingStoreActions>(MeetingStore::shared());
    connect(&MeetingStore::shared(), &MeetingStore::meetingsChanged, this, &NewActionSheetModel::reload);
    m_store = std::move(shared);
}

void NewActionSheetModel::setStore(std::shared_ptr<ManualActionStore> store)
{
    disconnect(&MeetingStore::shared(), nullptr, this, nullptr);
    m_store = std::move(store);
    Q_EMIT changed();
}

void NewActionSheetModel::setFixedMeeting(const std::optional<Meeting> &meeting)
{
    m_fixed = meeting;
    Q_EMIT changed();
}

void NewActionSheetModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void NewActionSheetModel::setSuggestedFolder(const QString &folder)
{
    m_suggestedFolder = folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    Q_EMIT changed();
}

void NewActionSheetModel::setFixedMeetingId(const QString &id)
{
    if (id.isEmpty()) {
        setFixedMeeting(std::nullopt);
        return;
    }
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == id) {
            setFixedMeeting(meeting);
            return;
        }
    }
}

QList<Meeting> NewActionSheetModel::pickable() const
{
    QList<Meeting> meetings = m_store->meetings();
    std::stable_sort(meetings.begin(), meetings.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });
    return meetings;
}

std::optional<Meeting> NewActionSheetModel::target() const
{
    if (m_fixed)
        return m_fixed;
    const QList<Meeting> meetings = m_store->meetings();
    for (const Meeting &meeting : meetings) {
        if (meeting.id == m_targetID)
            return meeting;
    }
    const QList<Meeting> sorted = pickable();
    if (sorted.isEmpty())
        return std::nullopt;
    return sorted.first();
}

QString NewActionSheetModel::targetTitle() const
{
    const auto chosen = target();
    return chosen ? chosen->title : tr("Scegli una nota");
}

QStringList NewActionSheetModel::menuLabels() const
{
    QStringList labels;
    const QLocale locale = interfaceLocale();
    const QList<Meeting> sorted = pickable();
    for (qsizetype i = 0; i < std::min<qsizetype>(sorted.size(), menuLimit); ++i)
        labels.append(
            sorted.at(i).title + QStringLiteral(" · ") + locale.toString(sorted.at(i).date, QStringLiteral("d MMM")));
    return labels;
}

QString NewActionSheetModel::ownerChipText() const
{
    return m_owner ? *m_owner : tr("Assegna");
}

QStringList NewActionSheetModel::ownerNames() const
{
    const auto chosen = target();
    return m_store->knownNames(chosen ? chosen->folderName : std::nullopt);
}

QDateTime NewActionSheetModel::dueOrToday() const
{
    return m_due ? *m_due : QDateTime(QDate::currentDate(), QTime(0, 0));
}

QString NewActionSheetModel::dueChipText() const
{
    return m_due ? dueLabel(*m_due, m_hasTime) : tr("Nessuna");
}

bool NewActionSheetModel::canAdd() const
{
    return hasTarget() && !TextKit::trimWhitespaceAndNewlines(m_text).isEmpty();
}

QString NewActionSheetModel::dueLabel(const QDateTime &date, bool hasTime)
{
    return interfaceLocale().toString(date, hasTime ? QStringLiteral("d MMM HH:mm") : QStringLiteral("d MMM"));
}

void NewActionSheetModel::appear()
{
    const QList<Meeting> sorted = pickable();
    m_targetID.clear();
    if (m_suggestedFolder) {
        for (const Meeting &meeting : sorted) {
            if (meeting.folderName == m_suggestedFolder) {
                m_targetID = meeting.id;
                break;
            }
        }
    }
    if (m_targetID.isEmpty() && !sorted.isEmpty())
        m_targetID = sorted.first().id;
    Q_EMIT changed();
}

void NewActionSheetModel::chooseMeeting(int menuIndex)
{
    const QList<Meeting> sorted = pickable();
    if (menuIndex < 0 || menuIndex >= std::min<qsizetype>(sorted.size(), menuLimit))
        return;
    m_targetID = sorted.at(menuIndex).id;
    // The names offered depend on the meeting's project.
    m_owner.reset();
    Q_EMIT changed();
}

void NewActionSheetModel::pickOwner(const QString &name)
{
    m_owner = name;
    Q_EMIT changed();
}

void NewActionSheetModel::clearOwner()
{
    m_owner.reset();
    Q_EMIT changed();
}

void NewActionSheetModel::commitDue(const QDate &day, int hour, int minute, bool withTime)
{
    m_due = QDateTime(day, withTime ? QTime(hour, minute) : QTime(0, 0));
    m_hasTime = withTime;
    Q_EMIT changed();
}

void NewActionSheetModel::removeDue()
{
    m_due.reset();
    m_hasTime = false;
    Q_EMIT changed();
}

bool NewActionSheetModel::create()
{
    const auto chosen = target();
    if (!chosen || TextKit::trimWhitespaceAndNewlines(m_text).isEmpty())
        return false;
    if (!m_store->addManualAction(m_text, *chosen, m_owner, m_due, m_hasTime))
        return false; // the store's notice tells why; the typed text stays
    Q_EMIT created();
    return true;
}
