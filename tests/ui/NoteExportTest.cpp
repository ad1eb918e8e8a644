#include "ui/theme/NoteExport.h"
#include "ui/theme/NoteExporter.h"
#include "ui/theme/NoteLayout.h"
#include "ui/theme/RtfWriter.h"

#include "Core/base/FileIO.h"
#include "Core/files/documents/RtfText.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using NoteLayout::Paragraph;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
    int page;
};

// The words of a PDF with their boxes, in reading order, through pdftotext -bbox.
QList<Word> words(const QString &pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> result;
    int page = 0;
    static const QRegularExpression token(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        result.append({text,
            m.captured(1).toDouble(),
            m.captured(2).toDouble(),
            m.captured(3).toDouble(),
            m.captured(4).toDouble(),
            page});
    }
    return result;
}

class NoteExportTest : public NorvaneTest
{
protected:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

} // namespace

TEST(NoteLayoutTest, LinesFollowTheGrammar)
{
    const NoteLayout::Run boldRun{QStringLiteral("b"), true};
    struct Case {
        const char *line;
        Paragraph expected;
    };
    const QList<Case> cases = {
        {"# Titolo **non** letto", {{{QStringLiteral("Titolo **non** letto"), true}}, 22, 10, 8, 2}},
        {"## Sezione", {{{QStringLiteral("Sezione"), true}}, 17, 12, 4, 2}},
        {"### Parte", {{{QStringLiteral("Parte"), true}}, 15, 9, 3, 2}},
        {"#### Quattro", {{{QStringLiteral("#### Quattro"), false}}, 13, 2, 4, 2}},
        {"#Attaccato", {{{QStringLiteral("#Attaccato"), false}}, 13, 2, 4, 2}},
        {"- [ ] aperta", {{{QStringLiteral("\u2610 "), false}, {QStringLiteral("aperta"), false}}, 13, 1, 3, 2}},
        {"- [X] fatta", {{{QStringLiteral("\u2611 "), false}, {QStringLiteral("fatta"), false}}, 13, 1, 3, 2}},
        {"\t  - annidato", {{{QStringLiteral("\u2022  "), false}, {QStringLiteral("annidato"), false}}, 13, 1, 3, 2}},
        {"* stella", {{{QStringLiteral("\u2022  "), false}, {QStringLiteral("stella"), false}}, 13, 1, 3, 2}},
        {"-senza spazio", {{{QStringLiteral("-senza spazio"), false}}, 13, 2, 4, 2}},
        // A word in bold, regular text, then an unmatched marker that makes the rest bold.
        {"a **b** c **resto",
            {{{QStringLiteral("a "), false}, boldRun, {QStringLiteral(" c "), false}, {QStringLiteral("resto"), true}},
                13,
                2,
                4,
                2}},
        // Empty pieces keep their place in the count.
        {"****x", {{{QStringLiteral("x"), false}}, 13, 2, 4, 2}},
        {"riga\r", {{{QStringLiteral("riga\r"), false}}, 13, 2, 4, 2}},
    };
    for (const Case &c : cases) {
        const auto laidOut = NoteLayout::paragraphs(QString::fromUtf8(c.line));
        ASSERT_EQ(laidOut.size(), 1) << c.line;
        EXPECT_EQ(laidOut.first(), c.expected) << c.line;
    }
    // Blank lines add no paragraph of their own.
    EXPECT_EQ(NoteLayout::paragraphs(QStringLiteral("uno\n\n  \n\t\ndue")).size(), 2);
    EXPECT_TRUE(NoteLayout::paragraphs(QString()).isEmpty());
}

TEST(RtfWriterTest, EscapesEverythingANoteCanHold)
{
    EXPECT_EQ(RtfWriter::escaped(QStringLiteral("a\\b{c}")), QByteArray("a\\\\b\\{c\\}"));
    EXPECT_EQ(RtfWriter::escaped(QStringLiteral("è")), QByteArray("\\u232?"));
    // U+1F600 as its two UTF-16 halves, each a signed 16-bit number.
    EXPECT_EQ(RtfWriter::escaped(QStringLiteral("😀")), QByteArray("\\u-10179?\\u-8704?"));
    EXPECT_EQ(RtfWriter::escaped(QStringLiteral("\uFFFF")), QByteArray("\\u-1?"));
    EXPECT_EQ(RtfWriter::escaped(QStringLiteral("x\ty\x01\r")), QByteArray("x\\tab y"));
}

TEST_F(NoteExportTest, RtfReadsBackWithTitleAndKeepsHostileTextAsText)
{
    const QString hostile = QStringLiteral(R"({\field{\*\fldinst HYPERLINK "http://evil.example"}{\fldrslt clic}})");
    const QString note = QStringLiteral("## Decisioni\n- [x] Budget **approvato** per città 😀\n") + hostile
        + QStringLiteral("\n{\\object\\objdata 01}{\\pict\\pngblip 89}");
    ASSERT_TRUE(NoteExport::writeWord(note, QStringLiteral("Riunione {budget}"), path(QStringLiteral("n.rtf"))));
    const QByteArray bytes = FileIO::readData(path(QStringLiteral("n.rtf"))).data;

    // Nothing of the note turns into a field, an object or a picture.
    for (const char *word : {"{\\field", "{\\*\\fldinst", "{\\object", "{\\pict", "{\\fldrslt"})
        EXPECT_FALSE(bytes.contains(word)) << word;
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    // The title comes first, bold 22 points, with 10 points after it.
    EXPECT_TRUE(bytes.contains("\\pard\\sb0\\sa200\\f0\\cf1\\fs44 {\\b Riunione \\{budget\\}}\\par"))
        << bytes.constData();

    const auto plain = RtfText::toPlain(bytes);
    ASSERT_TRUE(plain);
    const QStringList lines = plain->split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << plain->toStdString();
    EXPECT_EQ(lines.at(0).trimmed(), QStringLiteral("Riunione {budget}"));
    EXPECT_EQ(lines.at(1).trimmed(), QStringLiteral("Decisioni"));
    EXPECT_EQ(lines.at(2).trimmed(), QStringLiteral("☑ Budget approvato per città 😀"));
    EXPECT_EQ(lines.at(3).trimmed(), hostile);

    const QString unrtf = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), path(QStringLiteral("n.rtf"))});
    EXPECT_TRUE(unrtf.contains(QStringLiteral("Riunione {budget}"))) << unrtf.toStdString();
    EXPECT_TRUE(unrtf.contains(QStringLiteral("HYPERLINK \"http://evil.example\""))) << unrtf.toStdString();
    EXPECT_TRUE(unrtf.contains(QStringLiteral("{\\field{\\*\\fldinst"))) << unrtf.toStdString();
    const QString html = run(QStringLiteral("unrtf"), {QStringLiteral("--html"), path(QStringLiteral("n.rtf"))});
    EXPECT_FALSE(html.contains(QStringLiteral("<a href"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<b>approvato</b>"))) << html.toStdString();

    // An empty title gives no title line.
    EXPECT_FALSE(NoteExport::rtf(QStringLiteral("x"), QString()).contains("\\fs44"));
}

TEST_F(NoteExportTest, PdfIsA4WithMarginsAndTheTextInOrder)
{
    QString note = QStringLiteral("# Riunione di città\n\n- [ ] Rivedere il perché 😀\n");
    for (int i = 1; i <= 120; ++i)
        note += QStringLiteral("Paragrafo numero %1 con un testo abbastanza lungo da andare a capo dentro la colonna "
                               "di quattrocentottantatré punti.\n")
                    .arg(i);
    const QString file = path(QStringLiteral("n.pdf"));
    ASSERT_TRUE(NoteExport::writePdf(note, file));

    const QString info = run(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts"))))
        << info.toStdString();
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    EXPECT_GE(pages, 4) << info.toStdString();

    const QList<Word> all = words(file);
    ASSERT_FALSE(all.isEmpty());
    int lastPage = 0;
    for (const Word &w : all) {
        EXPECT_GE(w.xMin, 56 - 1) << w.text.toStdString();
        EXPECT_LE(w.xMax, 595 - 56 + 1) << w.text.toStdString();
        EXPECT_GE(w.yMin, 56 - 4) << w.text.toStdString();
        EXPECT_LE(w.yMax, 842 - 56 + 4) << w.text.toStdString();
        lastPage = std::max(lastPage, w.page);
    }
    EXPECT_EQ(lastPage, pages);
    QStringList texts;
    for (const Word &w : all)
        texts.append(w.text);
    const QString text = texts.join(u' ');
    EXPECT_TRUE(text.startsWith(QStringLiteral("Riunione di città ☐ Rivedere il perché")))
        << text.left(200).toStdString();
    // The paragraphs come in their order, the first one at the top margin.
    EXPECT_LT(text.indexOf(QStringLiteral("numero 9 ")), text.indexOf(QStringLiteral("numero 10 ")));
    EXPECT_LT(text.indexOf(QStringLiteral("numero 119 ")), text.indexOf(QStringLiteral("numero 120 ")));
    EXPECT_NEAR(all.first().xMin, 56, 1.5);
    EXPECT_LT(all.first().yMin, 56 + 20);

    // The emoji is drawn from an outline font embedded in the file, not left out or drawn as
    // a bitmap. (Poppler does not read back Qt's text map for characters beyond 16 bits.)
    const QString emoji = path(QStringLiteral("e.pdf"));
    ASSERT_TRUE(NoteExport::writePdf(QStringLiteral("😀"), emoji));
    const QString fonts = run(QStringLiteral("pdffonts"), {emoji});
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
}

// The documents say what they are and when: the title once (a note's own "# " line is its
// title), the date under it, and the PDF's Title in its information.
TEST_F(NoteExportTest, PdfAndRtfCarryTheTitleOnceAndTheDate)
{
    const QString date = QStringLiteral("3 marzo 2026, 10:00");
    struct Case {
        const char *note;
        const char *title;
        QStringList lines; // the document's first lines
    };
    const Case cases[] = {
        // An AI note with its own title: not repeated, the date right under it.
        {"# Budget Q2\n## Decisioni\n- Sì", "Budget Q2", {u"Budget Q2"_qs, date, u"Decisioni"_qs}},
        // A transcript has none: the meeting's title first, then the date.
        {"[0:01] Ciao a tutti", "Budget Q2", {u"Budget Q2"_qs, date, u"[0:01] Ciao a tutti"_qs}},
        // A text without a title of any kind opens with its date.
        {"Solo testo", "", {date, u"Solo testo"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        const QString note = QString::fromUtf8(c.note);
        const QString title = QString::fromUtf8(c.title);
        const auto plain = RtfText::toPlain(NoteExport::rtf(note, title, date));
        ASSERT_TRUE(plain);
        QStringList lines = plain->split(u'\n', Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.trimmed();
        EXPECT_EQ(lines.mid(0, c.lines.size()), c.lines) << plain->toStdString();

        const QString file = path(QStringLiteral("d.pdf"));
        QFile::remove(file);
        ASSERT_TRUE(NoteExport::writePdf(note, file, {title, date}));
        QStringList texts;
        for (const Word &w : words(file))
            texts.append(w.text);
        EXPECT_TRUE(texts.join(u' ').startsWith(c.lines.join(u' '))) << texts.join(u' ').toStdString();
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        const QString wanted = title.isEmpty() ? QString() : title;
        EXPECT_EQ(QRegularExpression(QStringLiteral("(?m)^Title:[ \\t]*([^\\n]*)$")).match(info).captured(1).trimmed(),
            wanted)
            << info.toStdString();
    }
    // Without a title given, the note's own names the PDF.
    EXPECT_EQ(NoteExport::documentTitle(QStringLiteral("\n# Piano\ntesto"), {}), QStringLiteral("Piano"));
    // A saved export says where it went.
    EXPECT_EQ(NoteExporter::savedText(QUrl::fromLocalFile(QStringLiteral("/srv/note/Budget.md"))),
        QStringLiteral("Nota esportata in /srv/note/Budget.md."));
}

// A folder that is not there is told apart from a full disk, in each format.
TEST_F(NoteExportTest, FailuresGiveTheAlertTexts)
{
    NoteExporter exporter;
    const QString missing = path(QStringLiteral("missing/dir"));
    const QUrl nowhere = QUrl::fromLocalFile(missing + QStringLiteral("/n"));
    const QString gone = QStringLiteral("La cartella %1 non esiste: scegline un'altra e riprova.")
                             .arg(NoteExporter::shownPath(missing));
    EXPECT_EQ(exporter.exportPdf(QStringLiteral("x"), QString(), QString(), nowhere), gone);
    EXPECT_EQ(exporter.exportWord(QStringLiteral("x"), QString(), QString(), nowhere), gone);
    EXPECT_EQ(exporter.exportMarkdown(QStringLiteral("x"), nowhere), gone);
    // A cancelled panel hands no location: nothing is written and nothing is shown.
    EXPECT_TRUE(exporter.exportMarkdown(QStringLiteral("x"), QUrl()).isEmpty());

    // A file-size limit stands for a full disk: the folder is there, the file does not fit.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const QString full
        = exporter.exportMarkdown(QString(100000, u'x'), QUrl::fromLocalFile(path(QStringLiteral("big.md"))));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(full, NoteExporter::exportFailureBody());

    // The save panel starts in a folder that is there: Documents, else the home folder.
    EXPECT_TRUE(QFileInfo(exporter.documentsFolder().toLocalFile()).isDir());
}

TEST_F(NoteExportTest, MarkdownWriteThatFailsMidwayKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("n.md"));
    ASSERT_TRUE(NoteExport::writeMarkdown(QStringLiteral("vecchia nota"), file));

    // A file-size limit stands for a full disk: the write fails after its first bytes.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const auto written = NoteExport::writeMarkdown(QString(100000, u'x'), file);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(FileIO::readText(file).text, QStringLiteral("vecchia nota"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("n.md")});
}

TEST_F(NoteExportTest, SharedFilesGoToAPrivateFolderUnderSafeNames)
{
    NoteExporter exporter;
    QList<QUrl> opened;
    exporter.setOpener([&](const QUrl &url) { opened.append(url); });

    EXPECT_TRUE(exporter.shareText(QStringLiteral("uno"), QStringLiteral("../Piano: Q1/Q2")).isEmpty());
    EXPECT_TRUE(exporter.shareText(QStringLiteral("due"), QStringLiteral("../Piano: Q1/Q2")).isEmpty());
    EXPECT_TRUE(exporter.sharePdf(QStringLiteral("# tre"), QString(), QString(), QStringLiteral("Piano")).isEmpty());
    EXPECT_TRUE(
        exporter.sharePdf(QStringLiteral("# quattro"), QString(), QString(), QStringLiteral("Piano")).isEmpty());
    ASSERT_EQ(opened.size(), 4);

    const auto folder = NoteExport::shareFolder();
    ASSERT_TRUE(folder);
    struct stat info {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(*folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The same name replaces the earlier file; nothing escapes the folder.
    const QStringList files = QDir(*folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 2) << files.join(u',').toStdString();
    for (const QUrl &url : opened)
        EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), *folder);
    EXPECT_EQ(FileIO::readText(opened.at(1).toLocalFile()).text, QStringLiteral("due"));
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {opened.at(3).toLocalFile(), QStringLiteral("-")})
                    .contains(QStringLiteral("quattro")));

    // A link planted in its place is refused, and sharing reports the failure.
    ASSERT_TRUE(FileIO::removeTreeUnder(QFileInfo(*folder).absolutePath(), QFileInfo(*folder).fileName()));
    ASSERT_TRUE(QFile::link(m_dir.path(), *folder));
    EXPECT_FALSE(NoteExport::shareFolder());
    const QString alert = exporter.shareText(QStringLiteral("x"), QStringLiteral("n"));
    EXPECT_TRUE(alert.startsWith(QStringLiteral("Il file da condividere non è stato preparato")))
        << alert.toStdString();
    EXPECT_FALSE(exporter.sharePdf(QStringLiteral("x"), QString(), QString(), QStringLiteral("n")).isEmpty());
    EXPECT_EQ(opened.size(), 4);
    QFile::remove(*folder);
}
