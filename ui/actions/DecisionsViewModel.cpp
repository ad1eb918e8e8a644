#include "ui/actions/DecisionsViewModel.h"

#include "Core/base/Clock.h"
#include "Core/base/TextKit.h"
#include "Core/store/DecisionsDigest.h"
#include "Core/store/MeetingStore.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ShortDate.h"

DecisionsViewModel::DecisionsViewModel(QObject *parent)
    : DecisionsViewModel(MeetingStore::shared(), Clock::shared(), parent)
{
}

DecisionsViewModel::DecisionsViewModel(MeetingStore &store, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_clock(&clock)
    , m_rows(this)
    , m_projects(this)
{
    connectStore();
    derive();
    deriveChoices();
}

void DecisionsViewModel::connectStore()
{
    const auto rederive = [this] {
        derive();
        deriveChoices();
    };
    connect(m_store, &MeetingStore::decisionsChanged, this, rederive);
    connect(m_store, &MeetingStore::meetingsChanged, this, rederive);
    connect(m_store, &MeetingStore::foldersChanged, this, rederive);
    connect(m_store, &MeetingStore::folderColorsChanged, this, rederive);
}

void DecisionsViewModel::setFolder(const std::optional<QString> &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    Q_EMIT folderChanged();
    derive();
    deriveChoices();
}

void DecisionsViewModel::setFolderText(const QString &folder)
{
    setFolder(folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
}

bool DecisionsViewModel::folderHasColor() const
{
    return projectColor(m_folder).has_value();
}

QColor DecisionsViewModel::folderColor() const
{
    return projectColor(m_folder).value_or(QColor());
}

void DecisionsViewModel::setShowAll(bool showAll)
{
    if (showAll == m_showAll)
        return;
    m_showAll = showAll;
    Q_EMIT showAllChanged();
    derive();
}

void DecisionsViewModel::setShowPicker(bool showPicker)
{
    if (showPicker == m_showPicker)
        return;
    m_showPicker = showPicker;
    Q_EMIT showPickerChanged();
}

void DecisionsViewModel::setPickerQuery(const QString &query)
{
    if (query == m_pickerQuery)
        return;
    m_pickerQuery = query;
    Q_EMIT pickerQueryChanged();
    deriveChoices();
}

void DecisionsViewModel::appeared()
{
    if (m_store)
        m_store->reloadDecisions();
}

void DecisionsViewModel::choose(const QString &project)
{
    setFolderText(project);
    setShowPicker(false);
    setPickerQuery(QString());
}

QStringList DecisionsViewModel::matchingProjects(const QStringList &projects, const QString &query)
{
    const QString folded = TextKit::fold(TextKit::trimSpacesAndTabs(query));
    if (folded.isEmpty())
        return projects;
    QStringList out;
    for (const QString &project : projects) {
        if (TextKit::fold(project).contains(folded))
            out.append(project);
    }
    return out;
}

std::optional<QColor> DecisionsViewModel::projectColor(const std::optional<QString> &project) const
{
    if (!project || !m_store)
        return std::nullopt;
    const auto entry = m_store->folderColors().constFind(*project);
    if (entry == m_store->folderColors().constEnd())
        return std::nullopt;
    const std::optional<FolderColor> known = folderColorFromRaw(*entry);
    if (!known)
        return std::nullopt;
    return color(*known);
}

void DecisionsViewModel::derive()
{
    if (!m_store)
        return;
    const QList<DecisionItem> &all = m_store->decisions();
    const QList<Meeting> &meetings = m_store->meetings();
    const QList<DecisionGroup> groups
        = DecisionsDigest::groupedByMeeting(DecisionsDigest::inFolder(all, m_folder, meetings), meetings);
    DecisionsDigest::Split split = DecisionsDigest::split(groups, DecisionsDigest::recentCutoff(m_clock->now()));
    const QList<DecisionGroup> &shown = m_showAll ? groups : split.recent;

    QList<DecisionRowsModel::Row> rows;
    for (const DecisionMonthBlock &block : DecisionsDigest::monthly(shown)) {
        DecisionRowsModel::Row header;
        header.isMonth = true;
        header.month = block.key;
        rows.append(std::move(header));
        for (const DecisionGroup &group : block.groups) {
            DecisionRowsModel::Row card;
            card.meetingID = group.id;
            card.title = group.meeting.title;
            card.dateText = ShortDate::format(group.meeting.date);
            card.folderName = group.meeting.folderName.value_or(QString());
            if (!card.folderName.isEmpty()) {
                const std::optional<QColor> c = projectColor(card.folderName);
                card.hasFolderColor = c.has_value();
                card.folderColor = c.value_or(QColor());
            }
            for (const DecisionItem &item : group.items)
                card.decisions.append(item.text);
            rows.append(std::move(card));
        }
    }

    const bool hasDecisions = !all.isEmpty();
    const bool showFilter = m_store->folders().size() >= 2;
    const int shownGroups = static_cast<int>(shown.size());
    const int olderCount = static_cast<int>(split.older.size());
    m_rows.setRows(hasDecisions ? std::move(rows) : QList<DecisionRowsModel::Row>());
    m_hasDecisions = hasDecisions;
    m_showFilter = showFilter;
    m_shownGroups = shownGroups;
    m_olderCount = olderCount;
    Q_EMIT derivedChanged();
}

void DecisionsViewModel::deriveChoices()
{
    if (!m_store)
        return;
    QList<ProjectChoicesModel::Choice> choices;
    choices.append({QString(), tr("Tutti i progetti"), false, QColor(), !m_folder.has_value()});
    for (const QString &project : matchingProjects(m_store->folders(), m_pickerQuery)) {
        const std::optional<QColor> c = projectColor(project);
        choices.append({project, project, c.has_value(), c.value_or(QColor()), m_folder == project});
    }
    m_projects.setChoices(std::move(choices));
}
