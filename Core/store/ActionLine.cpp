#include "Core/store/ActionLine.h"

#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/Timecode.h"

#include <QDate>
#include <QSet>

#include <array>

namespace {

const QString openBox = QStringLiteral("- [ ] ");
const QString doneBox = QStringLiteral("- [x] ");
const QString dueMark = QStringLiteral("\U0001F4C5");

// A pattern that fails to compile stays none, and whoever uses it skips it.
const std::optional<IcuRegex> &multipleSpaces()
{
    static const std::optional<IcuRegex> re = IcuRegex::make(QStringLiteral(" {2,}"));
    return re;
}

const std::optional<IcuRegex> &ownerNames()
{
    static const std::optional<IcuRegex> re
        = IcuRegex::make(QStringLiteral("^\\s*\\*\\*(.+?)\\*\\*\\s*[\u2013\\-\u2014:]"));
    return re;
}

const std::optional<IcuRegex> &ownerPrefix()
{
    static const std::optional<IcuRegex> re
        = IcuRegex::make(QStringLiteral("^\\s*\\*\\*.+?\\*\\*\\s*[\u2013\\-\u2014:]\\s*"));
    return re;
}

const std::optional<IcuRegex> &placeholderOwner()
{
    static const std::optional<IcuRegex> re
        = IcuRegex::make(QStringLiteral("^\\s*(da(\\s+(d|de|def|defi|defin|defini|definir|definire))?|da\\s+assegnare|"
                                        "non\\s+assegnat[oa]|tbd)\\s*[\u2013\\-\u2014:]\\s*"),
            IcuRegex::caseInsensitive);
    return re;
}

enum class DateForm { isoMarked, iso, dayMonthYear, dayMonth };

struct DuePattern {
    DateForm form;
    char16_t separator; // in every match: a text without it is not tried
    std::optional<IcuRegex> regex;
};

const std::array<DuePattern, 5> &duePatterns()
{
    static const std::array<DuePattern, 5> patterns = {
        // The place where the standard form writes the date, the end of the line, comes
        // first: a line written back then reads the same even when its text holds dates.
        DuePattern{DateForm::isoMarked,
            u'-',
            IcuRegex::make(QStringLiteral("\U0001F4C5\\s*(\\d{4}-\\d{2}-\\d{2})(?:\\s+(\\d{1,2}:\\d{2}))?\\z"))},
        DuePattern{DateForm::isoMarked,
            u'-',
            IcuRegex::make(QStringLiteral("\U0001F4C5\\s*(\\d{4}-\\d{2}-\\d{2})(?:\\s+(\\d{1,2}:\\d{2}))?"))},
        DuePattern{DateForm::iso,
            u'-',
            IcuRegex::make(QStringLiteral("(\\d{4}-\\d{2}-\\d{2})(?:\\s+(\\d{1,2}:\\d{2}))?"))},
        DuePattern{DateForm::dayMonthYear,
            u'/',
            IcuRegex::make(QStringLiteral("\\b(\\d{2}/\\d{2}/\\d{4})\\b(?:\\s+(\\d{1,2}:\\d{2}))?"))},
        DuePattern{DateForm::dayMonth,
            u'/',
            IcuRegex::make(QStringLiteral("\\b(\\d{2}/\\d{2})\\b(?:\\s+(\\d{1,2}:\\d{2}))?"))},
    };
    return patterns;
}

// The readers here run on every action of every note at each rebuild: a text without the
// characters a match needs is answered before a matcher is made for it (so are the date,
// time-label and owner readers below).
QString collapseSpaces(const QString &text)
{
    if (!text.contains(u"  "))
        return text;
    const auto &re = multipleSpaces();
    return re ? re->replaceAll(text, QStringLiteral(" ")) : text;
}

// ASCII digits only, as the date formats read them.
std::optional<int> asciiInteger(QStringView text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The start of the day a parsed local midnight falls on. Unless a time-zone gap moved it,
// the parsed time is that start already: making it again would cost one more time-zone
// lookup for every dated line of every note at each rebuild.
QDateTime startOfParsedDay(const QDateTime &parsed)
{
    return parsed.time() == QTime(0, 0) ? parsed : parsed.date().startOfDay();
}

// The start of the day a date group names in local time, or none when it is no real date.
std::optional<QDateTime> dayStart(DateForm form, const QString &group)
{
    switch (form) {
    case DateForm::isoMarked:
    case DateForm::iso:
    case DateForm::dayMonthYear: {
        const auto parsed = Dates::parsePosix(group,
            form == DateForm::dayMonthYear ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("yyyy-MM-dd"));
        return parsed ? std::optional(startOfParsedDay(*parsed)) : std::nullopt;
    }
    case DateForm::dayMonth: {
        // Read by hand: a day and month are valid when some year has them (29/02 included).
        const auto day = asciiInteger(QStringView(group).left(2));
        const auto month = asciiInteger(QStringView(group).mid(3, 2));
        if (group.size() != 5 || group.at(2) != u'/' || !day || !month || !QDate(2000, *month, *day).isValid())
            return std::nullopt;
        // This year; a 29 February outside a leap year carries over to 1 March, as the
        // calendar does with an overflowing day.
        const int year = Clock::shared().now().toLocalTime().date().year();
        return QDate(year, *month, 1).addDays(*day - 1).startOfDay();
    }
    }
    return std::nullopt;
}

// The day that begins at `dayStart` at the given time in local time; none when the time is
// no time of day.
std::optional<QDateTime> atTime(const QDateTime &dayStart, int hour, int minute)
{
    if (hour > 23 || minute > 59)
        return std::nullopt;
    const QString text = Dates::posix(dayStart, QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(" %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    return Dates::parsePosix(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

const QSet<QString> &connectorWords()
{
    static const QSet<QString> words = {
        QStringLiteral("entro"),
        QStringLiteral("il"),
        QStringLiteral("lo"),
        QStringLiteral("la"),
        QStringLiteral("le"),
        QStringLiteral("al"),
        QStringLiteral("allo"),
        QStringLiteral("alla"),
        QStringLiteral("alle"),
        QStringLiteral("per"),
        QStringLiteral("scadenza"),
        QStringLiteral("scad"),
        QStringLiteral("data"),
    };
    return words;
}

QString trimPunctuation(const QString &word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && word.at(start).isPunct())
        ++start;
    while (end > start && word.at(end - 1).isPunct())
        --end;
    return word.mid(start, end - start);
}

QSet<QString> foldedSet(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *word : words)
        set.insert(TextKit::fold(QString::fromUtf8(word)));
    return set;
}

const QSet<QString> &genericOwnerHeads()
{
    static const QSet<QString> heads = foldedSet({"cliente",
        "clienti",
        "fornitore",
        "fornitori",
        "produttore",
        "interlocutore",
        "referente",
        "responsabile",
        "mittente",
        "destinatario",
        "partecipanti",
        "team",
        "azienda",
        "tutti",
        "tutto",
        "customer",
        "client",
        "supplier",
        "vendor",
        "recipient",
        "sender",
        "everyone"});
    return heads;
}

const QSet<QString> &genericOwnerLabels()
{
    static const QSet<QString> labels = foldedSet({"entrambi", "noi", "both", "all", "us"});
    return labels;
}

// What follows a match of the pattern at the start, trimmed; the text itself without one.
QString afterPrefix(const std::optional<IcuRegex> &re, const QString &text)
{
    if (!re)
        return text;
    const auto match = re->firstMatch(text);
    if (!match)
        return text;
    return TextKit::trimSpacesAndTabs(text.mid(match->start + match->length));
}

QString withoutTimeLabels(const QString &text)
{
    if (!text.contains(u'['))
        return text;
    return Timecode::regex().replaceAll(text, QString());
}

} // namespace

namespace ActionLine {

std::optional<Todo> parseTodo(const QString &line)
{
    const QString trimmed = TextKit::trimSpacesAndTabs(line);
    Todo todo;
    if (trimmed.startsWith(openBox))
        todo.done = false;
    else if (trimmed.startsWith(doneBox, Qt::CaseInsensitive))
        todo.done = true;
    else
        return std::nullopt;

    QString text = trimmed.mid(openBox.size());

    const QString waiting = ActionStates::marker(ActionState::waiting);
    const QString delegated = ActionStates::marker(ActionState::delegated);
    qsizetype at = text.indexOf(waiting);
    qsizetype length = waiting.size();
    if (at >= 0) {
        todo.state = ActionState::waiting;
    } else if ((at = text.indexOf(delegated)) >= 0) { // NOLINT(bugprone-assignment-in-if-condition): kept below
        todo.state = ActionState::delegated;
        length = delegated.size();
    }
    if (todo.state != ActionState::none) {
        text.remove(at, length);
        text = TextKit::trimSpacesAndTabs(collapseSpaces(text));
    }

    if (const auto due = extractDueDate(text)) {
        todo.due = due->date;
        todo.hasTime = due->hasTime;
    }
    todo.text = TextKit::trimSpacesAndTabs(text);
    if (todo.text.isEmpty())
        return std::nullopt;
    return todo;
}

std::optional<DueDate> extractDueDate(QString &text)
{
    for (const DuePattern &pattern : duePatterns()) {
        if (!pattern.regex || !text.contains(QChar(pattern.separator)))
            continue;
        const auto match = pattern.regex->firstMatch(text);
        if (!match)
            continue;
        const std::optional<QDateTime> start = dayStart(pattern.form, match->group(1));
        if (!start)
            continue;

        DueDate due{*start, false};
        const QString time = match->group(2);
        if (!time.isNull()) {
            const QStringList pieces = time.split(u':', Qt::SkipEmptyParts);
            const auto hour = pieces.size() == 2 ? asciiInteger(pieces[0]) : std::nullopt;
            const auto minute = pieces.size() == 2 ? asciiInteger(pieces[1]) : std::nullopt;
            if (hour && minute) {
                due.hasTime = true;
                if (const auto at = atTime(*start, *hour, *minute))
                    due.date = *at;
            }
        }
        text.remove(match->start, match->length);
        text = cleanAfterDate(text);
        return due;
    }
    return std::nullopt;
}

QString cleanAfterDate(const QString &text)
{
    const QString tidied = TextKit::trimSpacesAndTabs(collapseSpaces(text));
    QString rest = tidied;
    for (;;) {
        QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
        while (!words.isEmpty() && connectorWords().contains(trimPunctuation(words.last().toLower())))
            words.removeLast();
        if (words.isEmpty())
            return tidied;
        // The word left last may end in a tab or another space character; trimmed, it may be
        // a connector in turn, which the next reading of the line would drop.
        const QString kept = TextKit::trimSpacesAndTabs(words.join(u' '));
        if (kept == rest)
            return kept;
        rest = kept;
    }
}

QStringList owners(const QString &text)
{
    const auto &re = ownerNames();
    const auto match = re && text.contains(u"**") ? re->firstMatch(text) : std::nullopt;
    if (!match)
        return {};
    QStringList names;
    const QString group = match->group(1);
    qsizetype start = 0;
    const auto addPiece = [&names](const QString &piece) {
        for (const QString &part : piece.split(QStringLiteral(" e "))) {
            const QString name = TextKit::trimSpacesAndTabs(part);
            if (!name.isEmpty())
                names.append(name);
        }
    };
    for (qsizetype i = 0; i <= group.size(); ++i) {
        if (i == group.size() || group.at(i) == u'/' || group.at(i) == u',' || group.at(i) == u'&') {
            addPiece(group.mid(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

bool isGenericOwnerLabel(const QString &name)
{
    static const QString edges = QStringLiteral(" :;.,\u00AB\u00BB\"'()");
    const QString folded = TextKit::fold(name);
    qsizetype start = 0;
    qsizetype end = folded.size();
    while (start < end && edges.contains(folded.at(start)))
        ++start;
    while (end > start && edges.contains(folded.at(end - 1)))
        --end;
    const QString core = folded.mid(start, end - start);
    if (core.isEmpty())
        return false;
    if (genericOwnerLabels().contains(core))
        return true;
    const qsizetype space = core.indexOf(u' ');
    return genericOwnerHeads().contains(space < 0 ? core : core.left(space));
}

QString coreText(const QString &text)
{
    return afterPrefix(placeholderOwner(), afterPrefix(ownerPrefix(), text));
}

QString body(const QString &text)
{
    QString shown = withoutTimeLabels(coreText(text));
    shown.replace(QStringLiteral("  "), QStringLiteral(" "));
    return TextKit::trimSpacesAndTabs(shown);
}

QString dueText(const QDateTime &due, bool hasTime)
{
    return Dates::posix(due, hasTime ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
}

QString standardLine(const QString &indentation,
    bool done,
    const QString &text,
    ActionState state,
    const std::optional<QDateTime> &due,
    bool hasTime)
{
    QString line = indentation + (done ? doneBox : openBox);
    const QString marker = ActionStates::marker(state);
    // The reader takes the first marker of a line. When the text still holds the state's
    // marker, the state's own goes just before it: written at the end, it would leave the
    // text's marker to be taken and move it to the end of the text.
    const qsizetype inner = marker.isEmpty() ? -1 : text.indexOf(marker);
    if (inner >= 0)
        line += QStringView(text).left(inner) + marker + QStringView(text).mid(inner);
    else if (state != ActionState::none)
        line += text + u' ' + marker;
    else
        line += text;
    if (due)
        line += u' ' + dueMark + u' ' + dueText(*due, hasTime);
    return line;
}

QString indentation(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && (line.at(n) == u' ' || line.at(n) == u'\t'))
        ++n;
    return line.left(n);
}

QString cleanedText(const QString &text)
{
    QString cleaned = withoutTimeLabels(text);
    cleaned.replace(QStringLiteral("  "), QStringLiteral(" "));
    return TextKit::trimSpacesAndTabs(cleaned);
}

QString actionKey(const QString &meetingID, const QString &text)
{
    return meetingID + u'|' + cleanedText(text).toLower();
}

QString reminderTitle(const QString &text)
{
    return MarkdownText::plain(cleanedText(text));
}

} // namespace ActionLine
