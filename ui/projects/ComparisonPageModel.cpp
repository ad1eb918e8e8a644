/*
 * Derives what a page for comparing two meetings shows and allows from three sources it doesn't
 * own: the comparison model, the meeting store and the AI settings. Nothing derived is cached:
 * each getter reads the sources again, and a change in one of them is passed on as the single
 * stateChanged signal. Choices, the comparison and clearing are forwarded to the model, which
 * holds the two ids and the result.
 */
#include "ui/projects/ComparisonPageModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/store/MeetingStore.h"

ComparisonPageModel::ComparisonPageModel(QObject *parent)
    : QObject(parent)
{
    // With no manager set, manager() falls back to the shared settings, so this connects their
    // changes from the start.
    setManager(nullptr);
}

ComparisonPageModel::~ComparisonPageModel() = default;

void ComparisonPageModel::setModel(CompareModel *model)
{
    if (m_model == model)
        return;
    // Without this, a replaced model would go on triggering stateChanged here.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        for (auto signal : {&CompareModel::idAChanged,
                 &CompareModel::idBChanged,
                 &CompareModel::resultChanged,
                 &CompareModel::comparingChanged,
                 &CompareModel::errorChanged})
            connect(m_model, signal, this, &ComparisonPageModel::stateChanged);
    }
    Q_EMIT modelChanged();
    Q_EMIT stateChanged();
}

void ComparisonPageModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &MeetingStore::meetingsChanged, this, &ComparisonPageModel::stateChanged);
    Q_EMIT storeChanged();
    Q_EMIT stateChanged();
}

void ComparisonPageModel::setManager(AIManager *manager)
{
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    connect(&this->manager(), &AIManager::changed, this, &ComparisonPageModel::stateChanged);
    Q_EMIT stateChanged();
}

AIManager &ComparisonPageModel::manager() const
{
    return m_manager ? *m_manager : AIManager::shared();
}

bool ComparisonPageModel::hasKey() const
{
    const AIManager &settings = manager();
    return settings.hasKey(settings.provider());
}

bool ComparisonPageModel::enoughMeetings() const
{
    return m_store && m_store->meetings().size() >= 2;
}

// Linear search by id, returning a copy that stays valid when the store's list changes.
std::optional<Meeting> ComparisonPageModel::meeting(const std::optional<QString> &id) const
{
    if (!id || !m_store)
        return std::nullopt;
    for (const Meeting &m : m_store->meetings())
        if (m.id == *id)
            return m;
    return std::nullopt;
}

QString ComparisonPageModel::titleA() const
{
    const std::optional<Meeting> found = m_model ? meeting(m_model->idA()) : std::nullopt;
    return found ? found->title : QString();
}

QString ComparisonPageModel::titleB() const
{
    const std::optional<Meeting> found = m_model ? meeting(m_model->idB()) : std::nullopt;
    return found ? found->title : QString();
}

bool ComparisonPageModel::sameChosen() const
{
    // The middle test matters: two unset ids compare equal, yet nothing has been chosen twice.
    return m_model && m_model->idA() && m_model->idA() == m_model->idB();
}

bool ComparisonPageModel::canCompare() const
{
    // Looks the meetings up instead of testing the ids: if A is chosen and then leaves the store,
    // its id remains but this turns false.
    return m_model && hasKey() && meeting(m_model->idA()) && meeting(m_model->idB()) && !sameChosen()
        && !m_model->comparing();
}

bool ComparisonPageModel::showClear() const
{
    // Tests the raw ids, so a choice whose meeting is gone can still be cleared.
    return m_model && (!m_model->result().isEmpty() || m_model->idA() || m_model->idB());
}

void ComparisonPageModel::lookAhead()
{
    m_look.ahead(m_store);
}

void ComparisonPageModel::appeared()
{
    m_look.drawn(m_store);
}

void ComparisonPageModel::chooseA(const QString &meetingID)
{
    if (m_model)
        m_model->setIdAText(meetingID);
}

void ComparisonPageModel::chooseB(const QString &meetingID)
{
    if (m_model)
        m_model->setIdBText(meetingID);
}

void ComparisonPageModel::compare()
{
    // canCompare() is not checked here; an id without a meeting reaches the model as an empty
    // optional.
    if (m_model)
        m_model->compare(meeting(m_model->idA()), meeting(m_model->idB()), m_ai);
}

void ComparisonPageModel::clear()
{
    if (m_model)
        m_model->clear();
}
