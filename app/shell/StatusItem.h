#pragma once

#include "app/shell/StatusMenu.h"

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The status-bar item: a tray icon (a StatusNotifierItem where the desktop hosts one) and its
// menu. The menu is rebuilt whenever its rows may have changed, not only when it opens: the
// desktop's menu protocol does not announce reliably that a menu is about to show.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    void setRows(const QList<StatusMenu::Row> &rows);
    // The picture as the item's pixmap, under the symbolic icon name a panel can recolour.
    void setPicture(const QImage &image, const QString &toolTip, const QString &iconName = {});

    [[nodiscard]] QMenu *menu() const { return m_menu.get(); }
    [[nodiscard]] QImage picture() const { return m_picture; }
    [[nodiscard]] QString iconName() const { return m_iconName; }
    [[nodiscard]] const QList<StatusMenu::Row> &rows() const { return m_rows; }

Q_SIGNALS:
    // `checked`: the tick of a toggle as the click left it, what the user asked for.
    void triggered(StatusMenu::Action action, bool checked);
    // The menu is about to show, where the desktop says so.
    void aboutToShow();

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_tray = nullptr;
    QList<StatusMenu::Row> m_rows;
    QImage m_picture;
    QString m_iconName;
};
