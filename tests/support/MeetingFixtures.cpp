#include "tests/support/MeetingFixtures.h"

#include <QDir>
#include <QFile>

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray notes(int i, const QString &title, const QByteArray &ownerPrefix)
{
    const QByteArray n = QByteArray::number(i);
    return "# " + title.toUtf8() + "\n\n## Sintesi\nDiscussione sullo stato del progetto " + n
        + ", con i numeri del trimestre e i rischi principali.\n\n## Azioni\n" + "- [ ] " + ownerPrefix
        + "preparare il budget Q" + QByteArray::number(i % 4 + 1) + " \xF0\x9F\x93\x85 2025-07-"
        + QByteArray::number(i % 28 + 1).rightJustified(2, '0') + "\n" + "- [x] **Giulia** inviare il verbale [12:05]\n"
        + "- [ ] chiamare il fornitore per la revisione del contratto\n\n## Decisioni\n"
        + "- Si rinvia il rilascio di due settimane\n- Il budget resta invariato\n";
}

} // namespace

namespace MeetingFixtures {

QStringList generate(const QString &root, int count, const Options &options)
{
    QStringList names;
    names.reserve(count);
    QDir().mkpath(root);
    for (int i = 0; i < count; ++i) {
        const QDateTime when = options.newest.addSecs(-qint64(i) * options.minutesApart * 60);
        const QString name = when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        const QString folder = root + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        const QString title = QStringLiteral("Riunione %1 con il cliente").arg(i);

        QByteArray meta = "{";
        if (options.untitledEvery <= 0 || i % options.untitledEvery != 0)
            meta += "\"title\":\"" + title.toUtf8() + "\",";
        if (options.projectEvery > 0 && i % options.projectEvery == 0)
            meta += "\"folder\":\"Progetto " + QByteArray::number(i % options.projects) + "\",";
        if (options.publishedEvery > 0 && i % options.publishedEvery == 0)
            meta += "\"publishedId\":\"P" + QByteArray::number(i) + "\",\"publishedKey\":\"K" + QByteArray::number(i)
                + "\",\"publishedURL\":\"https:\\/\\/share.example\\/P" + QByteArray::number(i) + "\",";
        meta += "\"eventId\":\"CAL:EV" + QByteArray::number(i) + "\",\"meetingURL\":\"https:\\/\\/meet.example\\/"
            + QByteArray::number(i) + "\",\"duration\":" + QByteArray::number(600 + i % 3000) + ".5}";
        put(folder + QStringLiteral("/meta.json"), meta);
        // With people, the prefix is written the way the notes write it, so that its owner is read.
        const QByteArray ownerPrefix = options.ownerPeople > 0
            ? "**Persona " + QByteArray::number(i % options.ownerPeople) + "** \xE2\x80\x93 "
            : QByteArrayLiteral("**Marco** ");
        put(folder + QStringLiteral("/notes.md"), notes(i, title, ownerPrefix));
        put(folder + QStringLiteral("/mynotes.md"),
            "Appunti personali\n- [ ] ricordare la demo\n- chiedere a Sara dei numeri\n");
        names.append(name);
    }
    return names;
}

} // namespace MeetingFixtures
