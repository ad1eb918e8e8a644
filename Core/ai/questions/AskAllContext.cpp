/*
 * Assembles the text that accompanies a question asked across meetings: upcoming events first,
 * then the notes the store returns for the question. When there are neither events nor notes the
 * text stays empty, which lets the caller stop before calling the AI.
 */
#include "Core/ai/questions/AskAllContext.h"

#include "Core/base/DateText.h"
#include "Core/base/UiLanguage.h"
#include "Core/store/MeetingStore.h"

#include <QCoreApplication>

namespace AskAllContext {

namespace {

// A named context, so that lupdate files these texts where the translator looks them up.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(AskAllContext)
};

} // namespace

Context build(const QString &question, const MeetingStore &store, const QList<CalEvent> &events, const QDateTime &now)
{
    MeetingStore::AskContext notes = store.askContext(question, s_maxNotes, s_maxCharsPerNote);
    const QString upcoming = calendar(events, now, s_maxEvents);
    QString text = upcoming.isEmpty() ? std::move(notes.context) : upcoming + u"\n\n---\n\n" + notes.context;
    return Context{std::move(text), std::move(notes.meetings)};
}

QString calendar(const QList<CalEvent> &events, const QDateTime &now, int max)
{
    const QString locale = UiLanguage::resolvedCode() == u"en" ? QStringLiteral("en_US") : QStringLiteral("it_IT");
    QStringList lines;
    for (const CalEvent &event : events) {
        // Counts lines written rather than events seen, so events already over do not use up the
        // limit: with a limit of 12 and 5 past events first, the list is read up to the 17th event
        // if the rest are still to come.
        if (lines.size() >= max)
            break;
        if (event.end < now)
            continue;
        const QString mode
            = event.isInPerson() ? Texts::tr("in presenza") : event.service.value_or(QStringLiteral("call"));
        lines.append(u"- " + DateText::format(event.start, QStringLiteral("EEE dd/MM HH:mm"), locale) + u" \u2014 "
            + event.title + u" (" + mode + u")");
    }
    if (lines.isEmpty())
        return {};
    return Texts::tr("Prossimi impegni dal calendario:") + u"\n" + lines.join(u'\n');
}

} // namespace AskAllContext
