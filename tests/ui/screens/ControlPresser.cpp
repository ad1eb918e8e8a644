#include "tests/ui/screens/ControlPresser.h"

#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

const QStringList s_schemes = {QStringLiteral("file"),
    QStringLiteral("http"),
    QStringLiteral("https"),
    QStringLiteral("mailto"),
    QStringLiteral("norvane")};

bool hasMethod(const QObject *object, const char *signature)
{
    return object->metaObject()->indexOfMethod(signature) >= 0;
}

// The mouse buttons the item's enabled tap handlers take.
Qt::MouseButtons tapButtons(const QQuickItem *item)
{
    Qt::MouseButtons buttons;
    for (const QObject *child : item->children()) {
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            buttons |= Qt::MouseButtons(child->property("acceptedButtons").toInt());
    }
    return buttons;
}

bool isControl(const QQuickItem *item)
{
    if (!item->isEnabled() || item->width() <= 0 || item->height() <= 0 || item->opacity() <= 0)
        return false;
    return item->inherits("QQuickAbstractButton") || hasMethod(item, "openMenu()") || tapButtons(item) != Qt::NoButton;
}

// The visible items of the tree in order, each with whether it sits in an open popup.
void collect(QQuickItem *item, bool inPopup, QList<std::pair<QQuickItem *, bool>> &out)
{
    if (!item->isVisible())
        return;
    const bool popup = inPopup || item->inherits("QQuickPopupItem");
    if (isControl(item))
        out.append({item, popup});
    for (QQuickItem *child : item->childItems())
        collect(child, popup, out);
}

void settle()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

ControlPresser::ControlPresser(QQuickWindow &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    for (const QString &scheme : s_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
}

ControlPresser::~ControlPresser()
{
    for (const QString &scheme : s_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void ControlPresser::openUrl(const QUrl &url)
{
    m_opened.append(url);
}

QList<QQuickItem *> ControlPresser::baseControls() const
{
    QList<std::pair<QQuickItem *, bool>> all;
    collect(m_window.contentItem(), false, all);
    QList<QQuickItem *> out;
    for (const auto &[item, popup] : all) {
        if (!popup)
            out.append(item);
    }
    return out;
}

QList<QQuickItem *> ControlPresser::popupControls() const
{
    QList<std::pair<QQuickItem *, bool>> all;
    collect(m_window.contentItem(), false, all);
    QList<QQuickItem *> out;
    for (const auto &[item, popup] : all) {
        if (popup)
            out.append(item);
    }
    return out;
}

QString ControlPresser::labelOf(const QQuickItem *control)
{
    for (const char *name : {"text", "title"}) {
        const QString text = control->property(name).toString();
        if (!text.isEmpty())
            return text;
    }
    const QVariant help = control->property("help");
    if (help.isValid() && !help.toString().isEmpty())
        return help.toString();
    if (!control->objectName().isEmpty())
        return control->objectName();
    return QString::fromLatin1(control->metaObject()->className());
}

void ControlPresser::press(QQuickItem *item)
{
    const QPointer<QQuickItem> control(item);
    // Each press as it happens, so that a crash names the control that led to it.
    static const bool trace = qEnvironmentVariableIsSet("NORVANE_PRESS_TRACE");
    if (trace && item) {
        std::fprintf(stderr, "pressing %s\n", qPrintable(labelOf(item)));
        std::fflush(stderr);
    }
    // A modal widget dialog (the print dialog) runs its own loop: it is dismissed from there.
    QTimer dismiss;
    dismiss.setInterval(50);
    connect(&dismiss, &QTimer::timeout, this, [] {
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    dismiss.start();
    if (control->inherits("QQuickAbstractButton")) {
        if (control->property("checkable").toBool()) {
            QMetaObject::invokeMethod(control, "toggle");
            QMetaObject::invokeMethod(control, "toggled");
        }
        QMetaObject::invokeMethod(control, "clicked");
    } else {
        // A row or a tap target: a click where it shows with each button it takes (a row with
        // a context menu: the left one), then its context menu.
        const bool menu = hasMethod(control, "openMenu()");
        Qt::MouseButtons buttons = tapButtons(control);
        if (menu)
            buttons |= Qt::LeftButton;
        const QPointF at = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            if (!control || !(buttons & button) || !QRectF(QPointF(0, 0), QSizeF(m_window.size())).contains(at))
                continue;
            const QPointF global = m_window.mapToGlobal(at);
            QMouseEvent down(QEvent::MouseButtonPress, at, global, button, button, {});
            QCoreApplication::sendEvent(&m_window, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, {});
            QCoreApplication::sendEvent(&m_window, &up);
            settle();
        }
        if (control && menu)
            QMetaObject::invokeMethod(control, "openMenu");
    }
    settle();
}

void ControlPresser::closeAll()
{
    for (int round = 0; round < 4; ++round) {
        bool closed = false;
        for (QObject *object : m_window.contentItem()->findChildren<QObject *>()) {
            if (object->inherits("QQuickPopup") && object->property("opened").toBool()) {
                QMetaObject::invokeMethod(object, "close");
                closed = true;
            } else if (object->inherits("QQuickAbstractDialog") && object->property("visible").toBool()) {
                QMetaObject::invokeMethod(object, "reject");
                closed = true;
            }
        }
        // Popups whose objects live outside the content's tree take Escape.
        if (!popupControls().isEmpty()) {
            for (int key = 0; key < 3; ++key) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&m_window, &down);
                QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&m_window, &up);
            }
            closed = true;
        }
        settle();
        if (!closed)
            break;
    }
    // Exit transitions take their time.
    QElapsedTimer clock;
    clock.start();
    while (!popupControls().isEmpty() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool ControlPresser::replay(const Chain &chain, QList<QQuickItem *> &beforeLast)
{
    QQuickItem *first = m_base.value(chain.first());
    if (!first || !first->isVisible() || !first->isEnabled())
        return false;
    beforeLast = popupControls();
    press(first);
    for (qsizetype level = 1; level < chain.size(); ++level) {
        const QList<QQuickItem *> open = popupControls();
        if (chain.at(level) >= open.size())
            return false;
        beforeLast = open;
        press(open.at(chain.at(level)));
    }
    return true;
}

void ControlPresser::explore(const Chain &chain, const QString &label, int depth)
{
    if (m_pressed.size() >= m_limit)
        return;
    QList<QQuickItem *> before;
    if (!replay(chain, before)) {
        closeAll();
        return;
    }
    m_pressed.append(label);
    // What the last press brought up: a menu, a submenu, a popup or a dialog.
    const QList<QQuickItem *> now = popupControls();
    QList<int> opened;
    QStringList labels;
    for (qsizetype at = 0; at < now.size(); ++at) {
        if (!before.contains(now.at(at))) {
            opened.append(int(at));
            labels.append(labelOf(now.at(at)));
        }
    }
    closeAll();
    if (depth >= 3)
        return;
    // Each of them, with the chain that opened it pressed again before it.
    for (qsizetype k = 0; k < opened.size(); ++k)
        explore(Chain(chain) << opened.at(k), label + QStringLiteral(" › ") + labels.at(k), depth + 1);
}

int ControlPresser::pressAll(bool backwards)
{
    closeAll();
    m_base.clear();
    for (QQuickItem *item : baseControls())
        m_base.append(item);
    for (qsizetype step = 0; step < m_base.size(); ++step) {
        const qsizetype at = backwards ? m_base.size() - 1 - step : step;
        QQuickItem *control = m_base.at(at);
        if (!control || !control->isVisible() || !control->isEnabled()) {
            ++m_skipped;
            continue;
        }
        explore(Chain{int(at)}, labelOf(control), 0);
    }
    closeAll();
    return int(m_pressed.size());
}
