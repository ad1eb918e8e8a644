/*
 * Shows the chat of an AskAllModel as list rows and passes the page's actions on to that model,
 * together with the meeting store. The rows are a copy, m_turns, which reloadTurns() brings up to
 * date whenever the model signals chatChanged. Which answers were saved, or failed to save, is
 * kept here by turn id rather than by row, so it survives a reset of the list. Changes in the
 * store or the AI settings reach the page as flagsChanged, after which it can read hasKey() and
 * hasNotes() again.
 */
#include "ui/projects/AskAllPageModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/questions/AskAllModel.h"
#include "Core/files/SafeFileName.h"
#include "Core/store/MeetingStore.h"

AskAllPageModel::AskAllPageModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Connects to the shared manager, so flagsChanged follows the settings even if no manager is
    // ever set.
    setManager(nullptr);
}

AskAllPageModel::~AskAllPageModel() = default;

void AskAllPageModel::setModel(AskAllModel *model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &AskAllModel::chatChanged, this, &AskAllPageModel::reloadTurns);
    // Runs for a null model too: the chat then counts as empty and the old rows go.
    reloadTurns();
    Q_EMIT modelChanged();
}

void AskAllPageModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &MeetingStore::meetingsChanged, this, &AskAllPageModel::flagsChanged);
    Q_EMIT storeChanged();
    Q_EMIT flagsChanged();
}

void AskAllPageModel::setManager(AIManager *manager)
{
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    connect(&this->manager(), &AIManager::changed, this, &AskAllPageModel::flagsChanged);
    Q_EMIT flagsChanged();
}

AIManager &AskAllPageModel::manager() const
{
    return m_manager ? *m_manager : AIManager::shared();
}

bool AskAllPageModel::hasKey() const
{
    const AIManager &settings = manager();
    // Asks about the provider chosen now, so the answer can change with the provider as well as
    // with a key.
    return settings.hasKey(settings.provider());
}

bool AskAllPageModel::hasNotes() const
{
    return m_store && !m_store->meetings().isEmpty();
}

// Compares ids in order to tell an update from a new list. If the chat is A, B and B gets its
// answer, the ids still match and row 1 alone is reported; if C is added, the sizes differ and the
// list is reset. Without the first path every answer would make the view rebuild its rows.
void AskAllPageModel::reloadTurns()
{
    const QList<CrossQA> turns = m_model ? m_model->chat() : QList<CrossQA>();
    // An answer arriving changes one row; anything else is a new list.
    const bool sameTurns = turns.size() == m_turns.size()
        && std::equal(turns.begin(), turns.end(), m_turns.begin(), [](const CrossQA &a, const CrossQA &b) {
               return a.id == b.id;
           });
    if (sameTurns) {
        for (qsizetype i = 0; i < turns.size(); ++i) {
            if (turns.at(i) == m_turns.at(i))
                continue;
            // Stored before the signal, since views read the row back while handling dataChanged.
            m_turns[i] = turns.at(i);
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at);
        }
        return;
    }
    beginResetModel();
    m_turns = turns;
    endResetModel();
    Q_EMIT countChanged();
}

int AskAllPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AskAllPageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CrossQA &turn = m_turns.at(index.row());
    switch (role) {
    case TurnIdRole:
        return turn.id.toString(QUuid::WithoutBraces);
    case QuestionRole:
        return turn.question;
    case AnswerRole:
        return turn.answer;
    case PendingRole:
        // An empty answer is the sign of a turn still waiting, and save() refuses such a turn.
        return turn.answer.isEmpty();
    case SourceIDsRole: {
        QStringList ids;
        // Ids and titles are taken from the same list in the same order, so entry i of one belongs
        // to entry i of the other.
        for (const Meeting &m : turn.sources)
            ids.append(m.id);
        return ids;
    }
    case SourceTitlesRole: {
        QStringList titles;
        for (const Meeting &m : turn.sources)
            titles.append(m.title);
        return titles;
    }
    case SavedRole:
        return m_saved.contains(turn.id);
    case SaveErrorRole:
        return m_saveErrors.value(turn.id);
    case ExportNameRole:
        return SafeFileName::make(turn.question, 60);
    default:
        return {};
    }
}

QHash<int, QByteArray> AskAllPageModel::roleNames() const
{
    return {
        {TurnIdRole, "turnId"},
        {QuestionRole, "question"},
        {AnswerRole, "answer"},
        {PendingRole, "pending"},
        {SourceIDsRole, "sourceIDs"},
        {SourceTitlesRole, "sourceTitles"},
        {SavedRole, "saved"},
        {SaveErrorRole, "saveError"},
        {ExportNameRole, "exportName"},
    };
}

void AskAllPageModel::appeared()
{
    if (!m_model || !m_model->autorun())
        return;
    // Cleared before canAsk() is checked, so the request is used up even when nothing can be
    // asked, and a later appearance does not send the question unexpectedly.
    m_model->setAutorun(false);
    if (canAsk())
        m_model->ask(m_store);
}

void AskAllPageModel::send()
{
    if (m_model)
        m_model->ask(m_store);
}

void AskAllPageModel::retry()
{
    if (m_model)
        m_model->retry(m_store);
}

void AskAllPageModel::cancel()
{
    if (m_model)
        (void)m_model->cancel();
}

void AskAllPageModel::clear()
{
    if (!m_model)
        return;
    m_model->setChat({});
    // The error is held apart from the chat and would otherwise outlive the turns.
    m_model->setError(std::nullopt);
}

void AskAllPageModel::save(int row)
{
    if (row < 0 || row >= count() || !m_store)
        return;
    // A copy, not a reference: m_turns may be replaced while the store saves, and the id is still
    // needed afterwards.
    const CrossQA turn = m_turns.at(row);
    // A turn already saved is skipped, so a second click does not store the answer twice; a failed
    // one is not in m_saved and can be tried again.
    if (turn.answer.isEmpty() || m_saved.contains(turn.id))
        return;
    const std::expected<Meeting, StoreError> saved = m_store->saveToTaccuino(turn.question, turn.answer, false);
    if (saved) {
        m_saved.insert(turn.id);
        // Drops the message of an earlier failed try.
        m_saveErrors.remove(turn.id);
    } else {
        // The store's own message is preferred; the general sentence stands in when it is empty,
        // so the row has a text to show.
        m_saveErrors.insert(turn.id,
            saved.error().body.isEmpty() ? tr("Non sono riuscito a salvare la risposta nel Taccuino.")
                                         : saved.error().body);
    }
    // The store's reload may have changed the rows' neighbours; find the turn again.
    for (int i = 0; i < count(); ++i) {
        // If the turn is no longer in the list, no row matches and nothing is signalled; the
        // result stays under its id.
        if (m_turns.at(i).id == turn.id) {
            const QModelIndex at = index(i);
            Q_EMIT dataChanged(at, at, {SavedRole, SaveErrorRole});
        }
    }
}

void AskAllPageModel::openSource(const QString &meetingID)
{
    if (!meetingID.isEmpty())
        Q_EMIT openRequested(meetingID);
}
