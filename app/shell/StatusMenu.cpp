/*
 * Turns the application's state into the status item's menu rows, picture, icon name and tooltip,
 * without touching a widget. rows() lays out the menu from a State; picture(), iconName() and
 * toolTip() each walk a PictureState from the most specific case down and return at the first
 * match. Nothing is kept between calls, so the same state gives the same rows. StatusItem applies
 * the results, and a chosen row comes back as its Action.
 */
#include "app/shell/StatusMenu.h"

#include "app/shell/StatusImages.h"

#include <QLocale>

namespace {

// The key is upper-cased, so 'r' gives Ctrl+Alt+Meta+R. StatusItem gives it a widget-only context,
// so the row shows the combination without claiming it.
QKeySequence globalKey(QChar key)
{
    return QKeySequence(u"Ctrl+Alt+Meta+"_qs + key.toUpper());
}

StatusMenu::Row separator()
{
    StatusMenu::Row row;
    row.separator = true;
    return row;
}

// Without an action the row is a plain line of text: enabled() is false, so StatusItem greys it
// and connects nothing to it.
StatusMenu::Row item(const QString &title, StatusMenu::Action action = StatusMenu::Action::none)
{
    StatusMenu::Row row;
    row.title = title;
    row.action = action;
    return row;
}

} // namespace

// Doubling keeps the character visible: "R&D" becomes "R&&D", which a menu shows as "R&D".
QString StatusMenu::escapedTitle(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', u"&&"_qs);
    return escaped;
}

// StatusItem::setRows compares the new list with the old one index by index and rebuilds the menu
// when a title, action, symbol or shortcut differs. Rows that come and go with the state therefore
// cause a rebuild, while a changed tick alone does not.
QList<StatusMenu::Row> StatusMenu::rows(const State &state)
{
    using enum Action;
    QList<Row> rows;
    if (!state.isRecording && state.nextEvent) {
        const CalEvent &event = *state.nextEvent;
        rows.append(item(tr("Prossima call")));
        // Only exactly "en" selects English; any other value falls back to Italian. The pattern is
        // fixed, so both give a 24-hour time such as "09:05 · Title".
        const QLocale locale(state.interfaceLanguage == u"en" ? u"en_US"_qs : u"it_IT"_qs);
        rows.append(
            item(escapedTitle(locale.toString(event.start.toLocalTime(), u"HH:mm"_qs) + u" · "_qs + event.title)));
        if (event.meetingURL)
            rows.append(item(tr("Entra nella call"), joinMenuCall));
        rows.append(item(tr("Prepara nota"), prepareMenuNote));
        rows.append(separator());
    }
    Row open = item(tr("Apri Norvane"), openWindow);
    open.brandIcon = true;
    rows.append(open);
    rows.append(separator());

    Row record = item(state.isRecording ? tr("Ferma registrazione") : tr("Avvia registrazione"), toggleRecording);
    record.shortcut = globalKey(u'r');
    record.symbol = state.isRecording ? u"stop.fill"_qs : u"record.circle"_qs;
    rows.append(record);
    if (state.isRecording) {
        Row mark = item(tr("Segna questo momento"), markMoment);
        mark.shortcut = globalKey(u'm');
        mark.symbol = u"bookmark"_qs;
        rows.append(mark);
        Row pause = item(state.isPaused ? tr("Riprendi la registrazione") : tr("Metti in pausa"), togglePause);
        pause.symbol = state.isPaused ? u"play.fill"_qs : u"pause.fill"_qs;
        rows.append(pause);
    }
    Row quick = item(tr("Appunto rapido"), openQuickNote);
    quick.shortcut = globalKey(u'n');
    quick.symbol = u"square.and.pencil"_qs;
    rows.append(quick);
    rows.append(separator());

    Row autoRecord = item(tr("Registrazione automatica delle call"), toggleAutoRecord);
    // Assigning even false fills the optional, which is what makes the row a toggle; left empty,
    // it would get no tick box.
    autoRecord.checked = state.autoRecordEnabled;
    rows.append(autoRecord);
    Row login = item(tr("Avvia all'accensione del computer"), toggleLogin);
    login.checked = state.loginEnabled;
    rows.append(login);
    if (state.isRecording) {
        rows.append(separator());
        rows.append(item(tr("Registrazione in corso")));
    }
    rows.append(separator());
    // A ready update hides an older problem: at most one of the two rows appears, followed by its
    // own separator.
    if (state.readyUpdateVersion) {
        Row install = item(tr("Riavvia e installa Norvane %1").arg(*state.readyUpdateVersion), installUpdateNow);
        install.symbol = u"arrow.down.circle.fill"_qs;
        rows.append(install);
        rows.append(separator());
    } else if (state.updateProblem) {
        // Said where the user looks for updates, until the next download.
        rows.append(item(*state.updateProblem));
        rows.append(separator());
    }
    rows.append(item(tr("Controlla aggiornamenti…"), checkUpdates));
    Row quitRow = item(tr("Esci"), quit);
    // On a platform without a standard quit key this sequence is empty, and StatusItem then sets
    // no shortcut.
    quitRow.shortcut = QKeySequence(QKeySequence::Quit);
    rows.append(quitRow);
    return rows;
}

QImage StatusMenu::picture(const PictureState &state, const QColor &ink, qreal ratio)
{
    using namespace StatusImages;
    const QString time = clock(state.elapsed);
    // Flashing comes first so the bookmark briefly covers the dot or the bars while the clock goes
    // on beside it.
    if (state.flashing)
        return composeStatusImage(markImage(ink, ratio), time, ink);
    // Must stay ahead of the plain recording test, which is also true during a pause and would
    // otherwise hide the bars.
    if (state.isRecording && state.isPaused)
        return composeStatusImage(pauseImage(10, ink, ratio), time, ink);
    if (state.isRecording)
        return composeStatusImage(dotImage(9, ink, ratio), time, ink);
    if (state.isTranscribing || state.isGeneratingNotes)
        return composeStatusImage(brandTemplateImage(ink, ratio), tr("Elaboro…"), ink);
    return brandTemplateImage(ink, ratio);
}

// The tests follow the same order as picture(); change both together, or the named icon and the
// drawn one will disagree.
QString StatusMenu::iconName(const PictureState &state)
{
    if (state.flashing)
        return u"norvane-moment-symbolic"_qs;
    if (state.isRecording && state.isPaused)
        return u"norvane-paused-symbolic"_qs;
    if (state.isRecording)
        return u"norvane-recording-symbolic"_qs;
    if (state.isTranscribing || state.isGeneratingNotes)
        return u"norvane-working-symbolic"_qs;
    return u"norvane-symbolic"_qs;
}

// Kept by hand: a name added to iconName() has to be added here too.
QStringList StatusMenu::iconNames()
{
    return {u"norvane-symbolic"_qs,
        u"norvane-recording-symbolic"_qs,
        u"norvane-paused-symbolic"_qs,
        u"norvane-moment-symbolic"_qs,
        u"norvane-working-symbolic"_qs};
}

// Flashing is not looked at, so marking a moment leaves the recording or pause text in place.
QString StatusMenu::toolTip(const PictureState &state)
{
    if (state.isRecording && state.isPaused)
        return tr("Norvane · in pausa · %1").arg(StatusImages::clock(state.elapsed));
    if (state.isRecording)
        return tr("Norvane · registrazione · %1").arg(StatusImages::clock(state.elapsed));
    if (state.isTranscribing || state.isGeneratingNotes)
        return tr("Norvane · Elaboro…");
    return u"Norvane"_qs;
}
