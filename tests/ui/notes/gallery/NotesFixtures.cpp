/*
 * Supplies data for the note views: a fixed Markdown text, a set of kept note versions on disk and
 * a generated recording. Both writers leave what they find in place, the history when its folder
 * exists and the recording when its file does, so a changed fixture shows only once the old one is
 * deleted. The history hangs on the meeting id from the header, while the recording sits in the
 * home folder and belongs to no meeting.
 */
#include "tests/ui/notes/gallery/NotesFixtures.h"

#include "Core/files/Storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>

QString NotesFixtures::styledNote()
{
    // CommonMark headings stop at six marks, so the last line, with seven, is an ordinary
    // paragraph.
    return QStringLiteral("# Riunione budget Q2\n"
                          "## Decisioni\n"
                          "### Dettagli del fornitore\n"
                          "- [ ] Mandare il verbale ad **Anna** entro venerdì\n"
                          "- [x] Prenotare la sala riunioni\n"
                          "- Taglio delle trasferte, vedi [offerta](https://example.com/offerta)\n"
                          "* Nuovo magazzino a *Verona*\n"
                          "  - punto rientrato\n"
                          "1. numerato senza stile\n"
                          "> una citazione\n"
                          "Testo normale con **grassetto**, *corsivo* e perché*x*è.\n"
                          "####### sette cancelletti\n");
}

void NotesFixtures::writeHistory()
{
    // Here "notes.md" is a folder, which holds one file for each kept version of that note.
    const QString folder
        = Storage::appSupportDirectory() + QStringLiteral("/History/") + meeting() + QStringLiteral("/notes.md");
    if (QDir(folder).exists())
        return;
    QDir().mkpath(folder);
    // A version's time and reason live only in its file name, "<seconds since 1970>__<reason>.md".
    // The dates below are local time, so the number depends on the machine's time zone.
    auto keep = [&](const QDateTime &when, const QString &reason, const QString &text) {
        QFile file(folder + QLatin1Char('/') + QString::number(when.toSecsSinceEpoch()) + QStringLiteral("__") + reason
            + QStringLiteral(".md"));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    };
    keep(QDateTime(QDate(2026, 3, 14), QTime(9, 5)),
        QStringLiteral("rigenerazione AI"),
        QStringLiteral("# Riunione budget Q2\n\n## Decisioni\n- Taglio delle trasferte\n- [ ] Mandare il verbale\n"));
    keep(QDateTime(QDate(2026, 3, 13), QTime(18, 40)),
        QStringLiteral("modifica"),
        QStringLiteral("# Riunione budget\n\nAppunti sparsi.\n"));
    keep(QDateTime(QDate(2026, 3, 12), QTime(11, 0)),
        QStringLiteral("arrivata da un altro Mac"),
        QStringLiteral("# Bozza\n"));
}

QString NotesFixtures::audioPath()
{
    const QString path = QDir::home().filePath(QStringLiteral("screen-audio.wav"));
    if (QFile::exists(path))
        return path;
    constexpr int rate = 8000;
    constexpr int frames = 2 * rate;
    QByteArray data;
    data.reserve(frames * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // The level stays between 0.15 and 0.15 + 0.8 * 1 * 1 = 0.95, so the largest sample is
        // about 31,129 and fits a qint16.
        const double level = 0.15 + 0.8 * std::abs(std::sin(t * 3.1)) * (0.6 + 0.4 * std::sin(t * 17));
        const auto v = qint16(std::lround(level * std::sin(2 * M_PI * 220 * t) * 32767));
        char bytes[2];
        qToLittleEndian(v, bytes);
        data.append(bytes, 2);
    }
    QByteArray out("RIFF");
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        // The explicit length keeps the zero bytes: 32,036 is written as 24 7D 00 00 in hex.
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data header make 36, plus 32,000 bytes of samples.
    u32(quint32(36 + data.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(data.size()));
    out.append(data);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(out);
    return path;
}
