#include "tests/ui/screens/ControlPresser.h"

#include "ui/theme/IconTable.h"
#include "ui/theme/ThemeManager.h"

#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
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

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

bool inPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

// Qt's own save and open panel, not a view of ours (a desktop with a file dialog service shows
// its own instead): offscreen, its file name field lies under its filter menu.
bool inQtFileDialog(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem") && item->parent() && item->parent()->inherits("QQuickFileDialogImpl"))
            return true;
    }
    return false;
}

// The part of the item a person sees: inside the window and every clipping ancestor.
QRectF shownRect(const QQuickItem *item, const QQuickWindow &window)
{
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    shown &= QRectF(QPointF(0, 0), QSizeF(window.size()));
    for (const QQuickItem *above = item->parentItem(); above && !shown.isEmpty(); above = above->parentItem()) {
        if (above->clip())
            shown &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    }
    return shown;
}

bool isTextField(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && item->isEnabled()
        && !item->property("readOnly").toBool() && item->width() > 0 && item->height() > 0
        && effectiveOpacity(item) > 0.01;
}

void collectFields(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible())
        return;
    if (isTextField(item))
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectFields(child, out);
}

QString fieldLabel(const QQuickItem *field)
{
    for (const char *name : {"placeholderText", "Accessible.name"}) {
        const QString text = field->property(name).toString();
        if (!text.isEmpty())
            return text;
    }
    // A bare TextInput or TextEdit: the control around it may carry the placeholder.
    if (const QQuickItem *around = field->parentItem()) {
        const QString text = around->property("placeholderText").toString();
        if (!text.isEmpty())
            return text;
    }
    if (!field->objectName().isEmpty())
        return field->objectName();
    return QString::fromLatin1(field->metaObject()->className());
}

// The item of the modal popup on top of the others, when one is open: nothing below it takes
// a click.
QQuickItem *topModal(QQuickItem *content)
{
    QQuickItem *top = nullptr;
    for (QObject *object : content->findChildren<QObject *>()) {
        if (!object->inherits("QQuickPopup") || !object->property("visible").toBool()
            || !object->property("modal").toBool())
            continue;
        auto *inside = object->property("contentItem").value<QQuickItem *>();
        QQuickItem *item = inside ? inside->parentItem() : nullptr;
        if (!item || !item->parentItem())
            continue;
        const auto place
            = [](QQuickItem *popup) { return std::pair(popup->z(), popup->parentItem()->childItems().indexOf(popup)); };
        if (!top || place(item) > place(top))
            top = item;
    }
    return top;
}

bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

void key(QQuickWindow &window, int code, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &down);
    QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&window, &up);
}

// The controls shown outside popups that the pointer could bring up, with where they show.
using Shown = QList<std::pair<QPointer<QQuickItem>, QRectF>>;

void collectShown(QQuickItem *item, const QQuickWindow &window, Shown &out)
{
    if (!item->isVisible() || item->inherits("QQuickPopupItem"))
        return;
    if (isControl(item) && effectiveOpacity(item) > 0.5) {
        const QRectF shown = shownRect(item, window);
        if (!shown.isEmpty())
            out.append({item, shown});
    }
    for (QQuickItem *child : item->childItems())
        collectShown(child, window, out);
}

// The lists of the view: list views, and the rows a repeater makes in a column.
void collectLists(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() && !item->inherits("QQuickRepeater"))
        return;
    if (item->inherits("QQuickListView") || (item->inherits("QQuickRepeater") && item->property("count").toInt() > 1))
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectLists(child, out);
}

QList<QQuickItem *> rowsOf(QQuickItem *list)
{
    QList<QQuickItem *> rows;
    if (list->inherits("QQuickRepeater")) {
        const int count = list->property("count").toInt();
        for (int index = 0; index < count; ++index) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
            if (row)
                rows.append(row);
        }
    } else if (auto *content = list->property("contentItem").value<QQuickItem *>()) {
        rows = content->childItems();
    }
    return rows;
}

// The rows a list shows now, top to bottom, and each one's place.
QList<std::pair<QPointer<QQuickItem>, QRectF>> shownRows(QQuickItem *list, const QQuickWindow &window)
{
    QList<std::pair<QPointer<QQuickItem>, QRectF>> rows;
    for (QQuickItem *row : rowsOf(list)) {
        if (!row->isVisible() || row->height() < 4 || effectiveOpacity(row) <= 0.01)
            continue;
        const QRectF shown = shownRect(row, window);
        if (shown.height() >= std::min<qreal>(row->height(), 12))
            rows.append({row, shown});
    }
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.top() < b.second.top(); });
    return rows;
}

// ---- Choice menus: the chosen item alone carries the mark.

QQuickItem *popupItemOf(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return item;
    }
    return nullptr;
}

// The name of an item's icon (a QQuickIcon value).
QString iconName(const QQuickItem *item)
{
    const QVariant icon = item->property("icon");
    const QMetaObject *meta = icon.metaType().metaObject();
    const int at = meta ? meta->indexOfProperty("name") : -1;
    return at >= 0 ? meta->property(at).readOnGadget(icon.constData()).toString() : QString();
}

// Whether a menu item draws a mark: its indicator shown, or a check-mark icon, which is drawn
// in its own colours when its colour is clear, never hidden.
bool showsMark(const QQuickItem *item)
{
    const auto *indicator = item->property("indicator").value<QQuickItem *>();
    if (indicator && indicator->isVisible() && indicator->width() > 0 && effectiveOpacity(indicator) > 0.01)
        return true;
    static const QString mark = IconTable::name(QStringLiteral("checkmark"));
    return iconName(item) == mark;
}

// ---- Text contrast: each text of a popup against what is drawn behind it.

double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrastOf(const QColor &a, const QColor &b)
{
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

QColor blended(const QColor &top, qreal alpha, const QColor &bottom)
{
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
        float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
        float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

// A rectangle's fill over the point, with how much of it shows.
std::optional<std::pair<QColor, qreal>> fillAt(const QQuickItem *item, QPointF scenePoint)
{
    if (!item->isVisible() || !item->inherits("QQuickRectangle"))
        return std::nullopt;
    const QColor colour = item->property("color").value<QColor>();
    const qreal alpha = colour.alphaF() * effectiveOpacity(item);
    if (alpha < 0.02 || !item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).contains(scenePoint))
        return std::nullopt;
    return std::pair(colour, alpha);
}

// The fills under the point below `item`, topmost first: the siblings drawn before each of its
// ancestors (a control's background is one), then each ancestor itself.
QList<std::pair<QColor, qreal>> fillsBehind(const QQuickItem *item, QPointF at)
{
    QList<std::pair<QColor, qreal>> fills;
    for (const QQuickItem *node = item; node->parentItem(); node = node->parentItem()) {
        QList<QQuickItem *> siblings = node->parentItem()->childItems();
        std::stable_sort(siblings.begin(), siblings.end(), [](const QQuickItem *a, const QQuickItem *b) {
            return a->z() < b->z();
        });
        const qsizetype own = siblings.indexOf(const_cast<QQuickItem *>(node));
        for (qsizetype k = own - 1; k >= 0; --k) {
            if (const auto fill = fillAt(siblings.at(k), at))
                fills.append(*fill);
        }
        if (const auto fill = fillAt(node->parentItem(), at))
            fills.append(*fill);
    }
    return fills;
}

void collectTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if ((item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput"))
        && !item->inherits("QQuickPlaceholderText") && !item->property("text").toString().trimmed().isEmpty()
        && item->width() > 0 && item->height() > 0)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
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
        // Qt's file dialog is not pressed through: its folder buttons lead into folders other
        // programs change meanwhile, and what it lists is the machine's, not this view's.
        if (popup && !inQtFileDialog(item))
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

void ControlPresser::movePointer(QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, m_window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&m_window, &move);
    settle();
}

void ControlPresser::clickAt(QPointF at)
{
    const QPointF global = m_window.mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&m_window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&m_window, &up);
    settle();
}

void ControlPresser::typeInto(QQuickItem *item, const QString &where)
{
    const QPointer<QQuickItem> field(item);
    const QRectF shown = shownRect(field, m_window);
    const QString name = fieldLabel(field);
    // A popup made anew for every press brings the same field again: it is typed into once
    // after each depth of presses (the sheet, then the sheet after a choice in its menu).
    const QString identity
        = name + QStringLiteral("@%1,%2|%3").arg(qRound(shown.x())).arg(qRound(shown.y())).arg(where.count(u'›'));
    if (m_typedPlaces.contains(identity))
        return;
    m_typedPlaces.insert(identity);
    m_typed.append(field);
    if (shown.width() < 2 || shown.height() < 2)
        return;
    const QString place
        = where.isEmpty() ? QStringLiteral("«%1»").arg(name) : where + QStringLiteral(" › «%1»").arg(name);
    const QString before = field->property("text").toString();
    // Clicked where it shows, as a person reaches it.
    const QPointF at = shown.center();
    const QPointF global = m_window.mapToGlobal(at);
    const auto click = [&] {
        QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&m_window, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(&m_window, &up);
        settle();
    };
    // Whether a click gave it focus at any moment, even one that something late took away.
    bool tookFocus = false;
    const QMetaObject::Connection watch = QObject::connect(field, &QQuickItem::activeFocusChanged, field, [&](bool on) {
        tookFocus = tookFocus || on;
    });
    click();
    if (!field)
        return;
    // A view still taking what its workers made, or a popup the click closed that hands focus
    // back at the end of its exit, may move focus meanwhile; on a loaded machine that can come
    // late more than once. Once they are done, further clicks tell a field that never takes
    // focus from one that did.
    const auto popupsAtRest = [this] {
        for (QObject *object : m_window.contentItem()->findChildren<QObject *>())
            if (object->inherits("QQuickPopup")
                && object->property("visible").toBool() != object->property("opened").toBool())
                return false;
        return true;
    };
    // A popup the field is not inside that holds the focus covers it: a person closes it first.
    const auto coveredByPopup = [this, &field] {
        const QQuickItem *holder = m_window.activeFocusItem();
        for (; holder; holder = holder->parentItem())
            if (holder->inherits("QQuickPopupItem"))
                break;
        if (!holder)
            return false;
        for (const QQuickItem *up = field; up; up = up->parentItem())
            if (up == holder)
                return false;
        return true;
    };
    for (int retry = 0; retry < 4 && field && !field->hasActiveFocus(); ++retry) {
        QThreadPool::globalInstance()->waitForDone(2000);
        if (coveredByPopup()) {
            key(m_window, Qt::Key_Escape, QString());
            settle();
        }
        QElapsedTimer resting;
        resting.start();
        // At least a few frames' worth of turns, so that a focus handed back late lands first.
        do
            settle();
        while ((!popupsAtRest() || resting.elapsed() < 100) && resting.elapsed() < 2000);
        if (field)
            click();
    }
    if (!field)
        return;
    QObject::disconnect(watch);
    if (!field->hasActiveFocus()) {
        const QQuickItem *holder = m_window.activeFocusItem();
        const QString holderName = holder
            ? QString::fromLatin1(holder->metaObject()->className()) + u' ' + holder->objectName()
            : QStringLiteral("nothing");
        // It takes focus on a click; what moved it on afterwards came late (a loaded machine), and
        // is told, not counted: the check is for fields that never take it.
        if (tookFocus) {
            std::fprintf(stderr, "press: %s took focus, then %s had it\n", qPrintable(place), qPrintable(holderName));
            return;
        }
        m_problems.append(
            place + QStringLiteral(": a click gives it no focus (%1 has it), so it takes no typing").arg(holderName));
        return;
    }
    // Letters and a digit: a field that takes only digits still shows the digit.
    const QString typing = QStringLiteral("Ab1");
    for (const QChar c : typing)
        key(m_window, c.toUpper().unicode(), QString(c));
    settle();
    if (!field)
        return;
    const QString after = field->property("text").toString();
    if (after != before) {
        for (qsizetype erase = after.size() - before.size(); erase > 0; --erase)
            key(m_window, Qt::Key_Backspace, QString());
        settle();
        return;
    }
    // A full field that takes digits only (an hour of "09"): as a person would, what is there
    // is selected and typed over, then the edit undone.
    QMetaObject::invokeMethod(field, "selectAll");
    key(m_window, Qt::Key_1, QStringLiteral("1"));
    settle();
    if (!field)
        return;
    if (field->property("text").toString() == before) {
        if (!m_problems.contains(place + QStringLiteral(": the typed text does not arrive")))
            m_problems.append(place + QStringLiteral(": the typed text does not arrive"));
        return;
    }
    QMetaObject::invokeMethod(field, "undo");
    settle();
}

void ControlPresser::typeIntoNewFields(const QString &where)
{
    // Another window of the application in front (the first-run guide) holds the keys.
    if (QWindow *front = QGuiApplication::focusWindow(); front && front != &m_window) {
        const QString problem
            = QStringLiteral("the window «%1» is in front: nothing here takes typing").arg(front->title());
        if (!m_problems.contains(problem))
            m_problems.append(problem);
        return;
    }
    QList<QQuickItem *> fields;
    collectFields(m_window.contentItem(), fields);
    // Those of a popup first: a click elsewhere would close it.
    std::stable_partition(fields.begin(), fields.end(), [](const QQuickItem *field) { return inPopup(field); });
    const QList<QPointer<QQuickItem>> open(fields.cbegin(), fields.cend());
    for (const QPointer<QQuickItem> &field : open) {
        if (!field || !field->isVisible() || m_typed.contains(field) || inQtFileDialog(field))
            continue;
        // An earlier field's click may have closed the popup of this one; a person reaches
        // no field under another modal sheet.
        if (inPopup(field) && popupControls().isEmpty())
            continue;
        if (QQuickItem *modal = topModal(m_window.contentItem()); modal && !isInside(field, modal))
            continue;
        typeInto(field, where);
    }
}

int ControlPresser::hoverRows()
{
    closeAll();
    QList<QQuickItem *> found;
    collectLists(m_window.contentItem(), found);
    const QList<QPointer<QQuickItem>> lists(found.cbegin(), found.cend());
    const QPointF away(-10, -10);
    int hovered = 0;
    for (const QPointer<QQuickItem> &list : lists) {
        // A repeater draws nothing itself: its rows lie in the item that holds them.
        QQuickItem *holder = list && list->inherits("QQuickRepeater") ? list->parentItem() : list.data();
        if (!holder || !holder->isVisible())
            continue;
        const QRectF area = shownRect(holder, m_window);
        if (area.isEmpty())
            continue;
        const QString listName = list->objectName().isEmpty() ? QStringLiteral("a list") : list->objectName();
        QList<QQuickItem *> before;
        QList<QQuickItem *> madeBefore;
        // What shows with the pointer away, taken again whenever the list moved on its own.
        const auto takeBaseline = [&] {
            movePointer(away);
            Shown baseline;
            collectShown(m_window.contentItem(), m_window, baseline);
            before.clear();
            for (const auto &[item, rect] : std::as_const(baseline))
                before.append(item);
            madeBefore = list ? rowsOf(list) : QList<QQuickItem *>();
        };
        takeBaseline();
        const auto rows = shownRows(list, m_window);
        // A row the list makes meanwhile (a list that follows playback scrolls) is not a control
        // the pointer revealed.
        const auto inNewRow = [&](QQuickItem *item) {
            const QList<QQuickItem *> now = list ? rowsOf(list) : QList<QQuickItem *>();
            for (QQuickItem *up = item; up; up = up->parentItem())
                if (now.contains(up))
                    return !madeBefore.contains(up);
            return false;
        };
        for (qsizetype index = 0; index < rows.size() && index < 12; ++index) {
            const QPointer<QQuickItem> &row = rows.at(index).first;
            if (!row)
                continue;
            // Where the row is now: a list that follows playback may have moved it since.
            const QRectF band = QRectF(row->mapToScene(QPointF()), row->size()) & area;
            if (band.isEmpty())
                continue;
            const QVariant scrolledBefore = list ? list->property("contentY") : QVariant();
            const QPointF placedBefore = row->mapToScene(QPointF());
            movePointer(band.center());
            ++hovered;
            // The list moved on its own meanwhile (one that follows playback): what it brought
            // into view was not revealed by the pointer. A list that lays its rows out again
            // around the row it centres can move them with its contentY unchanged.
            if (!list || !row || list->property("contentY") != scrolledBefore
                || row->mapToScene(QPointF()) != placedBefore) {
                takeBaseline();
                continue;
            }
            Shown now;
            collectShown(m_window.contentItem(), m_window, now);
            for (const auto &[item, place] : std::as_const(now)) {
                if (!item || before.contains(item.data()) || !area.contains(place.center()) || inNewRow(item))
                    continue;
                if (place.center().y() < band.top() || place.center().y() > band.bottom())
                    m_problems.append(QStringLiteral("%1: the pointer on row %2 shows «%3» on another row")
                                          .arg(listName)
                                          .arg(index + 1)
                                          .arg(labelOf(item)));
            }
        }
        movePointer(away);
    }
    return hovered;
}

void ControlPresser::checkChoices(const QList<QQuickItem *> &popups, const QString &where)
{
    for (QQuickItem *popup : popups) {
        QList<std::pair<QQuickItem *, bool>> all;
        collect(popup, true, all);
        int items = 0;
        int marked = 0;
        bool choices = false;
        for (const auto &[item, inside] : std::as_const(all)) {
            if (!item->inherits("QQuickMenuItem"))
                continue;
            ++items;
            const bool mark = showsMark(item);
            marked += mark ? 1 : 0;
            choices = choices || mark || item->metaObject()->indexOfProperty("chosen") >= 0;
        }
        if (choices && marked != 1)
            m_problems.append(QStringLiteral("%1: a menu of %2 choices marks %3 of them, not the chosen one alone")
                                  .arg(where)
                                  .arg(items)
                                  .arg(marked));
    }
}

void ControlPresser::checkContrast(const QList<QQuickItem *> &popups, const QString &where)
{
    if (popups.isEmpty())
        return;
    ThemeManager &theme = ThemeManager::shared();
    const AppAppearance shown = theme.appearance();
    const QList<QPointer<QQuickItem>> held(popups.cbegin(), popups.cend());
    // The popup as it is, then in the other appearance, switched while it is open.
    for (const AppAppearance appearance :
        {shown, shown == AppAppearance::Dark ? AppAppearance::Light : AppAppearance::Dark}) {
        if (appearance != theme.appearance()) {
            theme.setAppearance(appearance);
            // Colour changes that animate come to rest first.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 400)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        const QString name = appearance == AppAppearance::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QPointer<QQuickItem> &popup : held) {
            if (!popup || !popup->isVisible())
                continue;
            QList<QQuickItem *> texts;
            collectTexts(popup, texts);
            for (QQuickItem *text : std::as_const(texts)) {
                const QRectF place = shownRect(text, m_window);
                if (place.isEmpty())
                    continue;
                const QPointF at = place.center();
                QColor behind = m_window.color();
                const auto fills = fillsBehind(text, at);
                for (auto fill = fills.crbegin(); fill != fills.crend(); ++fill)
                    behind = blended(fill->first, fill->second, behind);
                const QColor ink = text->property("color").value<QColor>();
                const QColor drawn = blended(ink, ink.alphaF() * effectiveOpacity(text), behind);
                // Below 2 a text cannot be read at all (the near-white on white of a dialog that
                // took a light window's palette was 1.1); secondary texts stay above it.
                const double ratio = contrastOf(drawn, behind);
                if (ratio >= 2.0)
                    continue;
                const QString problem
                    = QStringLiteral("%1: «%2» is hard to read in the %3 appearance (%4 on %5, contrast %6)")
                          .arg(where, text->property("text").toString().left(40), name, drawn.name(), behind.name())
                          .arg(ratio, 0, 'f', 1);
                if (!m_problems.contains(problem))
                    m_problems.append(problem);
            }
        }
    }
    if (theme.appearance() != shown) {
        theme.setAppearance(shown);
        settle();
    }
}

namespace {

// Whether the row is picked: the first item of its tree that says so.
std::optional<bool> pickedState(const QQuickItem *row)
{
    if (!row)
        return std::nullopt;
    if (const QVariant picked = row->property("isSelected"); picked.isValid())
        return picked.toBool();
    for (const QQuickItem *child : row->childItems())
        if (const std::optional<bool> found = pickedState(child))
            return found;
    return std::nullopt;
}

// The buttons of a row a person sees, whether or not they take clicks now.
void collectRowButtons(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || effectiveOpacity(item) <= 0.01)
        return;
    if (item->inherits("QQuickAbstractButton") && item->width() > 0 && item->height() > 0)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectRowButtons(child, out);
}

bool anyPopupOpen(QQuickItem *content)
{
    for (QObject *object : content->findChildren<QObject *>())
        if ((object->inherits("QQuickPopup") && object->property("visible").toBool())
            || (object->inherits("QQuickAbstractDialog") && object->property("visible").toBool()))
            return true;
    return false;
}

} // namespace

int ControlPresser::clickRowsWhileSelecting()
{
    closeAll();
    QList<QQuickItem *> found;
    collectLists(m_window.contentItem(), found);
    int clicked = 0;
    for (QQuickItem *list : found) {
        const QString listName = list->objectName().isEmpty() ? QStringLiteral("a list") : list->objectName();
        const auto rows = shownRows(list, m_window);
        for (qsizetype index = 0; index < rows.size() && index < 12; ++index) {
            const QPointer<QQuickItem> row = rows.at(index).first;
            if (!row || !pickedState(row))
                continue;
            QList<QQuickItem *> buttons;
            collectRowButtons(row, buttons);
            const QList<QPointer<QQuickItem>> held(buttons.cbegin(), buttons.cend());
            for (const QPointer<QQuickItem> &button : held) {
                if (!row || !button)
                    break;
                const QRectF shown = shownRect(button, m_window);
                if (shown.width() < 2 || shown.height() < 2)
                    continue;
                const QString where
                    = QStringLiteral("%1: «%2» on row %3").arg(listName, labelOf(button)).arg(index + 1);
                const bool was = pickedState(row).value_or(false);
                for (int turn = 0; turn < 2 && row; ++turn) {
                    clickAt(shown.center());
                    ++clicked;
                    if (anyPopupOpen(m_window.contentItem())) {
                        m_problems.append(where + QStringLiteral(": a click while selecting opens a popup"));
                        closeAll();
                        break;
                    }
                    const bool wanted = turn == 0 ? !was : was;
                    if (row && pickedState(row).value_or(was) != wanted) {
                        m_problems.append(where
                            + (turn == 0 ? QStringLiteral(": a click while selecting does not pick the row")
                                         : QStringLiteral(": a second click does not let the row go")));
                        break;
                    }
                }
            }
        }
    }
    closeAll();
    return clicked;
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
    QList<QQuickItem *> popups;
    for (const int at : std::as_const(opened)) {
        QQuickItem *popup = popupItemOf(now.at(at));
        if (popup && !popups.contains(popup))
            popups.append(popup);
    }
    checkChoices(popups, label);
    checkContrast(popups, label);
    // A field it brought up (a sheet's, or a tab's) takes typing.
    typeIntoNewFields(label);
    closeAll();
    if (depth >= 3)
        return;
    // Each of them, with the chain that opened it pressed again before it.
    for (qsizetype k = 0; k < opened.size(); ++k)
        explore(Chain(chain) << opened.at(k), label + QStringLiteral(" › ") + labels.at(k), depth + 1);
}

int ControlPresser::pressAll(bool backwards, const QSet<int> &done)
{
    closeAll();
    typeIntoNewFields(QString());
    closeAll();
    m_base.clear();
    for (QQuickItem *item : baseControls())
        m_base.append(item);
    for (qsizetype step = 0; step < m_base.size(); ++step) {
        const qsizetype at = backwards ? m_base.size() - 1 - step : step;
        if (done.contains(int(at)))
            continue;
        QQuickItem *control = m_base.at(at);
        if (!control || !control->isVisible() || !control->isEnabled()) {
            ++m_skipped;
            continue;
        }
        m_pressedPlaces.insert(int(at));
        explore(Chain{int(at)}, labelOf(control), 0);
    }
    closeAll();
    return int(m_pressed.size());
}
