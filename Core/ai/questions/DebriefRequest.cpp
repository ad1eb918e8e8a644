/*
 * Builds the two texts of a debrief request by joining strings; nothing is sent from here. The
 * user message is the timed transcript, shortened in the middle when it is too long. The system
 * prompt joins the base task with what is known of the speakers, the meeting, the date, the
 * language and the profile. The caller's `hasSpeakers` must match the transcript, since the
 * speaker note tells the AI how to read its turn labels.
 */
#include "Core/ai/questions/DebriefRequest.h"

#include "Core/ai/AIService.h"
#include "Core/base/TextKit.h"

namespace DebriefRequest {

QString omissionMarker()
{
    return QStringLiteral("\n\n[…parte centrale della conversazione omessa per lunghezza…]\n\n");
}

QString clipped(const QString &timedTranscript)
{
    // Counting code units first is cheap: a text within the limit in code units is within it
    // in characters too.
    if (timedTranscript.size() <= s_clipAbove || TextKit::graphemeCount(timedTranscript) <= s_clipAbove)
        return timedTranscript;
    // Head and tail keep 79,733 + 39,866 = 119,599 characters, so they cannot overlap in a text
    // above 119,600. A transcript of 130,000 characters loses 10,401 from its middle; the marker
    // comes on top of the kept text and tells the AI of the gap.
    return TextKit::graphemePrefix(timedTranscript, s_keepHead) + omissionMarker()
        + TextKit::graphemeSuffix(timedTranscript, s_keepTail);
}

QString speakerNote(bool hasSpeakers)
{
    if (hasSpeakers)
        return QStringLiteral(
            "\n\nNella trascrizione i turni marcati «Tu:» sono della persona che ti chiede il debrief; "
            "«Interlocutore:» sono degli altri presenti. Giudica la condotta di «Tu». Fìdati della PRESENZA del "
            "marcatore «Tu:» (è quasi certo suo), ma non della sua assenza: la separazione dei parlanti a volte "
            "sotto-conta e può assegnare una sua battuta all'interlocutore.");
    return QStringLiteral(
        "\n\n⚠️ Questa registrazione ha un solo microfono: i turni NON sono separati per parlante, quindi non sai "
        "con certezza quali battute siano della persona che ti chiede il debrief e quali degli altri. Non "
        "attribuirle una condotta di cui non sei sicuro. Apri il debrief dichiarando questo limite in una riga, "
        "ragiona con prudenza e, dove l'attribuzione è incerta, chiedile di indicarti quali interventi sono suoi "
        "invece di tirare a indovinare: meglio un giudizio prudente e onesto che uno sicuro e sbagliato.");
}

QString userMessage(const QString &timedTranscript)
{
    return u"Trascrizione della conversazione (col minutaggio):\n\n" + clipped(timedTranscript);
}

QString systemPrompt(bool hasSpeakers,
    const std::optional<QString> &title,
    const std::optional<QString> &project,
    const std::optional<QDateTime> &date,
    const ProfileContext &profile)
{
    return AIService::debriefSystemPrompt() + speakerNote(hasSpeakers)
        + AIService::meetingContextDirective(title, project) + AIService::dateDirective(date)
        + AIService::aiLanguageDirective() + AIService::aiProfileDirective(profile, true);
}

} // namespace DebriefRequest
