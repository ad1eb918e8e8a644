#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SidebarContext;
class SidebarModel;

// Moving through the sidebar's list: a click or a key on a row opens what it shows, the arrow
// keys step over the rows that open nothing, and which projects are expanded, or the whole list
// of them shown, is kept in the window's state; the collapsed ones are remembered across runs.
class SidebarNavigation : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    SidebarNavigation(const SidebarContext &context, const SidebarModel &list, QObject *parent = nullptr);

    // ---- Clicks
    // A section opens, a project opens its page, a meeting opens (or is ticked while selecting).
    Q_INVOKABLE void activate(int row);
    // ---- Keys
    // The row the arrow keys reach from `row` going `by` (+1 down, -1 up): the next one that
    // opens something, or `row` itself at either end; from none (-1), the selected row, else
    // the first that opens something.
    Q_INVOKABLE [[nodiscard]] int stepRow(int row, int by) const;
    Q_INVOKABLE void toggleExpanded(const QString &project);
    Q_INVOKABLE void toggleShowAll();
    // Stores the projects whose meetings are hidden under "collapsedFolders".
    Q_INVOKABLE void persistCollapsedFolders();

private:
    const SidebarContext &m_context;
    const SidebarModel &m_list;
};
