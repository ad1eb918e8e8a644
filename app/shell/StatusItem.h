#pragma once

#include "app/shell/StatusMenu.h"

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The status-bar item: a tray icon (a StatusNotifierItem where the desktop hosts one) and its
// menu. The menu is rebuilt whenever its rows may have changed, not when it opens: the
// desktop's menu protocol does not announce reliably that a menu is about to show.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    void setRows(const QList<StatusMenu::Row> &rows);
    void setPicture(const QImage &image, const QString &toolTip);

    [[nodiscard]] QMenu *menu() const { return m_menu.get(); }
    [[nodiscard]] QImage picture() const { return m_picture; }
    [[nodiscard]] const QList<StatusMenu::Row> &rows() const { return m_rows; }

Q_SIGNALS:
    void triggered(StatusMenu::Action action);

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_tray = nullptr;
    QList<StatusMenu::Row> m_rows;
    QImage m_picture;
};
