#include "app/shell/StatusItem.h"

#include "ui/theme/IconTable.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_tray(new QSystemTrayIcon(this))
{
    m_tray->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusItem::aboutToShow);
}

StatusItem::~StatusItem()
{
    m_tray->setContextMenu(nullptr);
}

void StatusItem::setRows(const QList<StatusMenu::Row> &rows)
{
    if (rows.size() == m_rows.size()) {
        // Same rows: the menu stays as it is, so an open menu does not flicker every second and the
        // desktop's ids of its items stay valid; only the ticks are set, also over one that the
        // click itself flipped.
        bool same = true;
        for (qsizetype i = 0; same && i < rows.size(); ++i) {
            const StatusMenu::Row &a = rows.at(i);
            const StatusMenu::Row &b = m_rows.at(i);
            same = a.separator == b.separator && a.title == b.title && a.action == b.action && a.symbol == b.symbol
                && a.checked.has_value() == b.checked.has_value() && a.shortcut == b.shortcut;
        }
        if (same) {
            const QList<QAction *> actions = m_menu->actions();
            for (qsizetype i = 0; i < rows.size() && i < actions.size(); ++i)
                if (rows.at(i).checked)
                    actions.at(i)->setChecked(*rows.at(i).checked);
            m_rows = rows;
            return;
        }
    }
    m_rows = rows;
    m_menu->clear();
    for (const StatusMenu::Row &row : rows) {
        if (row.separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(row.title);
        action->setEnabled(row.enabled());
        if (row.brandIcon)
            action->setIcon(QGuiApplication::windowIcon());
        else if (!row.symbol.isEmpty())
            action->setIcon(QIcon::fromTheme(IconTable::name(row.symbol)));
        if (!row.shortcut.isEmpty()) {
            action->setShortcut(row.shortcut);
            // The global keys are the desktop's; here they are only shown.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        if (row.checked) {
            action->setCheckable(true);
            action->setChecked(*row.checked);
        }
        if (row.enabled()) {
            const StatusMenu::Action which = row.action;
            connect(action, &QAction::triggered, this, [this, which](bool checked) {
                Q_EMIT triggered(which, checked);
            });
        }
    }
}

void StatusItem::setPicture(const QImage &image, const QString &toolTip)
{
    m_picture = image;
    m_tray->setIcon(QIcon(QPixmap::fromImage(image)));
    m_tray->setToolTip(toolTip);
    // Shown once it has a picture: a panel would draw an empty item first.
    if (!m_tray->isVisible())
        m_tray->show();
}
