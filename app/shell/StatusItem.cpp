#include "app/shell/StatusItem.h"

#include "ui/theme/IconTable.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// An icon that is a name to the panel and our own picture to anyone who draws it: a panel that
// knows the symbolic name recolours it, one that takes pixmaps gets the picture.
class NamedPicture final : public QIconEngine
{
public:
    NamedPicture(QString name, QImage image)
        : m_name(std::move(name))
        , m_image(std::move(image))
    {
    }

    QString iconName() override { return m_name; }
    QIconEngine *clone() const override { return new NamedPicture(m_name, m_image); }
    QString key() const override { return u"NamedPicture"_qs; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {(QSizeF(m_image.size()) / m_image.devicePixelRatio()).toSize()};
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return out;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        if (m_image.isNull())
            return;
        const QSizeF natural = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        const QSizeF fitted = natural.scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF(rect.x() + (rect.width() - fitted.width()) / 2, rect.y() + (rect.height() - fitted.height()) / 2),
            fitted);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, m_image);
    }

private:
    QString m_name;
    QImage m_image;
};

} // namespace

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

void StatusItem::setPicture(const QImage &image, const QString &toolTip, const QString &iconName)
{
    m_picture = image;
    m_iconName = iconName;
    m_tray->setIcon(iconName.isEmpty() ? QIcon(QPixmap::fromImage(image)) : QIcon(new NamedPicture(iconName, image)));
    m_tray->setToolTip(toolTip);
    // Shown once it has a picture: a panel would draw an empty item first.
    if (!m_tray->isVisible())
        m_tray->show();
}
