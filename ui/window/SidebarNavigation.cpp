/*
 * Turns clicks and keys on sidebar rows into changes of the window's state, reading the list by
 * position and never editing its rows. Opening goes through the window's routing, while ticks,
 * expansion and the show-all flag are set on the window itself. The kinds stepRow() stops at are
 * the ones activate() acts on, so a new kind that opens something belongs in both. Collapsed
 * projects are also written to the defaults, after each toggle.
 */
#include "ui/window/SidebarNavigation.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/store/MeetingStore.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarContext.h"
#include "ui/window/SidebarModel.h"

SidebarNavigation::SidebarNavigation(const SidebarContext &context, const SidebarModel &list, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_list(list)
{
}

int SidebarNavigation::stepRow(int row, int by) const
{
    const QList<SidebarRow> &rows = m_list.rows();
    const auto opens = [&rows](qsizetype at) {
        const SidebarRow::Kind kind = rows.at(at).kind;
        return kind == SidebarRow::Kind::section || kind == SidebarRow::Kind::project
            || kind == SidebarRow::Kind::meeting || kind == SidebarRow::Kind::moreProjects;
    };
    // Any row outside the list counts as none, so an index past the end starts over from the
    // selection too.
    if (row < 0 || row >= rows.size()) {
        for (qsizetype at = 0; at < rows.size(); ++at) {
            if (opens(at) && m_list.data(m_list.index(int(at)), SidebarModel::SelectedRole).toBool())
                return int(at);
        }
        for (qsizetype at = 0; at < rows.size(); ++at) {
            if (opens(at))
                return int(at);
        }
        return -1;
    }
    // Only the sign of `by` matters: -3 moves one stop up, and 0 goes down. With section, divider,
    // project at 0, 1, 2, going down from 0 gives 2, and from 2 stays at 2.
    const int step = by < 0 ? -1 : 1;
    for (qsizetype at = row + step; at >= 0 && at < rows.size(); at += step) {
        if (opens(at))
            return int(at);
    }
    return row;
}

void SidebarNavigation::activate(int row)
{
    ContentViewModel *window = m_context.view();
    if (!window || row < 0 || row >= m_list.rows().size())
        return;
    const SidebarRow &target = m_list.rows().at(row);
    switch (target.kind) {
    case SidebarRow::Kind::section:
        window->routing()->setSel(Selection::section(target.section));
        break;
    case SidebarRow::Kind::project:
        window->routing()->openProject(target.project);
        break;
    case SidebarRow::Kind::meeting:
        if (window->selecting())
            window->setChosen(target.meetingID, !window->isChosen(target.meetingID));
        else
            window->routing()->openMeeting(target.meetingID);
        break;
    case SidebarRow::Kind::moreProjects:
        toggleShowAll();
        break;
    default:
        break;
    }
}

void SidebarNavigation::toggleExpanded(const QString &project)
{
    ContentViewModel *window = m_context.view();
    if (!window)
        return;
    // The flip comes before the write, which reads the expansion back from the window; the other
    // way round would store the old state.
    window->setFolderExpanded(project, !window->isExpanded(project));
    persistCollapsedFolders();
}

void SidebarNavigation::toggleShowAll()
{
    if (ContentViewModel *window = m_context.view())
        window->setShowAllFolders(!window->showAllFolders());
}

void SidebarNavigation::persistCollapsedFolders()
{
    const MeetingStore *library = m_context.store();
    if (!library)
        return;
    // Built from the projects of now, so a deleted one is never kept.
    QStringList collapsed;
    for (const QString &name : library->folders()) {
        if (!m_context.view()->isExpanded(name) && !collapsed.contains(name))
            collapsed.append(name);
    }
    Defaults::shared().set(SettingsKeys::collapsedFolders.name(), collapsed);
}
