/*
 * Checks how attachments of several formats become plain text, from the first read of a file to
 * the tidied, capped and cached result. Small builders assemble zip, PDF, Word and OpenDocument
 * files in memory, and the fixture writes them to the test's folder. AttachmentText::text is then
 * called for the whole path, while the single readers are called directly where a test sets its
 * own limits or needs the raw text. The overrides for the external readers and the PATH variable
 * belong to the whole process, so a test that changes them has to put them back. Cached text
 * depends on path, size and modification time, which some tests therefore fix by hand.
 */
#include "Core/files/documents/AttachmentText.h"

#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/files/documents/LegacyDocText.h"
#include "Core/files/documents/OfficeText.h"
#include "Core/files/documents/PdfTextProcess.h"
#include "Core/files/documents/RtfText.h"
#include "tools/pdftext/PdfText.h"

#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A zip archive with the given members, deflated.
QByteArray makeZip(const QList<std::pair<const char *, QByteArray>> &members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // zip_close gives up the archive's own reference to this source. The extra reference keeps the
    // written bytes alive until they are read back below, and zip_source_free drops it.
    zip_source_keep(out);
    QList<QByteArray> keep; // the sources read the bytes only at close
    for (const auto &[name, data] : members) {
        // When the list grows it moves only the QByteArray handles. The heap buffers that
        // constData() points at stay put, so the pointers given to libzip earlier remain valid
        // until the close.
        keep.append(data);
        zip_source_t *source = zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(data.size()), 0);
        EXPECT_GE(zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8), 0);
    }
    // Members are compressed and written into the buffer here, so the size and the bytes can be
    // asked for only afterwards.
    EXPECT_EQ(zip_close(archive), 0);
    QByteArray bytes;
    zip_stat_t stat;
    EXPECT_EQ(zip_source_stat(out, &stat), 0);
    EXPECT_EQ(zip_source_open(out), 0);
    bytes.resize(qsizetype(stat.size));
    EXPECT_EQ(zip_source_read(out, bytes.data(), stat.size), zip_int64_t(stat.size));
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return bytes;
}

// A PDF of the given objects, numbered from 1, the first being the catalogue, with a correct
// cross-reference table.
QByteArray assemblePdf(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (const QByteArray &body : objects) {
        // The offset is taken before the object is appended, so it points at the object's "N 0
        // obj" line. Appending it first also makes offsets.size() the object's number: 1 for the
        // first.
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list, so the table has one entry more than there are
    // objects: five objects give "0 6".
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Cross-reference entries must be exactly 20 bytes long: ten padded digits, then the ten bytes
    // of " 00000 n " with its newline. A reader finds an entry by multiplying, so a shorter one
    // would shift all that follow.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A PDF with one page per text, in Helvetica.
QByteArray makePdf(const QStringList &pages)
{
    const int n = int(pages.size());
    QList<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    // Objects 1 to 3 are the catalogue, the page tree and the font. Page i is then object 4 + 2i
    // and its content 5 + 2i, so two pages give the kids 4 and 6 with contents 5 and 7. The order
    // of the append calls must match these numbers.
    for (int i = 0; i < n; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < n; ++i) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                       "/Contents "
            + QByteArray::number(5 + 2 * i) + " 0 R >>");
        // The text goes unescaped into a PDF string between parentheses, so callers must not pass
        // backslashes or unbalanced parentheses. Characters outside Latin-1 would be lost.
        const QByteArray stream = "BT /F1 10 Tf 36 720 Td (" + pages[i].toLatin1() + ") Tj ET";
        objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    }
    return assemblePdf(objects);
}

// A 10 KiB PDF with one page whose content is a deflated 1 MB stream named a thousand times:
// a gigabyte of text operators, whose words Poppler keeps in memory.
QByteArray makeInflatingPdf()
{
    // One line is 514 bytes, so 2000 of them make about 1.03 MB of content. Long runs of the same
    // letter are what lets it deflate to a few KiB.
    const QByteArray line = "(" + QByteArray(500, 'x') + ") Tj 0 -1 Td ";
    const QByteArray content = "BT /F1 10 Tf 36 720 Td " + line.repeated(2000) + "ET\n";
    const QByteArray deflated = qCompress(content, 9).mid(4); // without Qt's length prefix: a zlib stream
    // The page's content array names object 5 a thousand times. A reader joins the streams in such
    // an array, so it goes through the same megabyte again for each mention while the file stores
    // it once.
    return assemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ["
            + QByteArray("5 0 R ").repeated(1000) + "] >>",
        "<< /Length " + QByteArray::number(deflated.size()) + " /Filter /FlateDecode >>\nstream\n" + deflated
            + "\nendstream"});
}

// The markup is inserted as it stands, so callers escape "&" and "<" themselves and use the
// office: and text: prefixes declared here.
QByteArray odtWith(const QByteArray &text)
{
    return makeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
        {"content.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                + text + "</office:text></office:body></office:document-content>"}});
}

// Body markup is not checked or escaped, which lets a test pass broken XML on purpose. Its
// elements need the w: prefix declared here.
QByteArray docxWith(const QByteArray &body)
{
    return makeZip({{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"word/document.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                + body + "</w:body></w:document>"}});
}

class AttachmentTextTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the reader override lives inside
        // its lifetime.
        NorvaneTest::SetUp();
        AttachmentText::setPdfReaderForTests(QStringLiteral(NORVANE_PDFTEXT_HELPER));
    }

    void TearDown() override
    {
        // An empty path removes the override. It is static state and would otherwise reach the
        // tests that follow in the same process.
        AttachmentText::setPdfReaderForTests({});
        NorvaneTest::TearDown();
    }

    // An executable shell script in the test's folder.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = tempPath(name);
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        // Permissions come after the write, since they leave the owner read and execute rights but
        // no right to write.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return path;
    }

    // The name's extension decides which reader AttachmentText uses, so a test picks a format by
    // the name it gives here.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = tempPath(QStringLiteral("files/") + name);
        writeFile(path, bytes);
        return path;
    }

    // A cache folder that does not exist yet gives an empty list, so "nothing cached" can be
    // checked before anything has created it.
    static QStringList cacheEntries() { return QDir(AttachmentText::cacheFolder()).entryList(QDir::Files); }

    // Setting a file time needs an open file. ReadWrite leaves the contents alone, where WriteOnly
    // would truncate them.
    static void setMtime(const QString &path, const QDateTime &time)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
};

TEST_F(AttachmentTextTest, tidyCleansAndCaps)
{
    // Runs of empty lines shrink to one, spaces and tabs go at both ends of a line, and CRLF, CR
    // and U+2028 all count as one line break. Text of nothing but white space becomes empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("uno\n\n\n\ndue"), QStringLiteral("uno\n\ndue")},
        {QStringLiteral("\n\n  uno  \t\n due\t\n\n"), QStringLiteral("uno\ndue")},
        {QStringLiteral("a\r\nb\rc\u2028d"), QStringLiteral("a\nb\nc\nd")},
        {QStringLiteral("a\r\n\r\n\r\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral(" \n\t\n"), QString()},
    };
    for (const auto &[raw, tidy] : cases)
        EXPECT_EQ(AttachmentText::tidy(raw), tidy) << raw.toStdString();

    const QString marker = QStringLiteral("\n[…allegato troncato]");
    // The marker comes on top of the 12,000 characters, and a text of exactly that length is left
    // unmarked.
    EXPECT_EQ(AttachmentText::tidy(QString(15'000, u'x')), QString(12'000, u'x') + marker);
    EXPECT_EQ(AttachmentText::tidy(QString(12'000, u'x')), QString(12'000, u'x'));
    // characters are grapheme clusters, and the cap also holds when the text goes on in lines
    QString emoji;
    // One line is two clusters, the emoji with its skin tone and the newline, so 6000 lines are
    // exactly 12,000 clusters. In UTF-16 they are 30,000 units, and a cap counted in units would
    // cut far too early.
    for (int i = 0; i < 6'000; ++i)
        emoji += QStringLiteral("👍🏽\n");
    // With "fine" the text has 12,004 clusters and is cut right after the last newline, which
    // stays in front of the marker. Without it, trimming takes that newline away and 11,999
    // clusters remain, below the cap.
    EXPECT_EQ(AttachmentText::tidy(emoji + QStringLiteral("fine")), TextKit::graphemePrefix(emoji, 12'000) + marker);
    EXPECT_EQ(AttachmentText::tidy(emoji), TextKit::trimWhitespaceAndNewlines(emoji));
}

TEST_F(AttachmentTextTest, readsPlainTextInUtf8OrLatin1)
{
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("a.md"), "# Titolo\n\n\n\nperché  \n")),
        QStringLiteral("# Titolo\n\nperché"));
    // The bytes E0 and E8 are followed here by ASCII, which is not valid UTF-8, so the text is
    // read as Latin-1 instead.
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("b.csv"), "citt\xe0;caff\xe8\n")),
        QStringLiteral("città;caffè"));
    // Capital letters in the extension make no difference.
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("Sub.SRT"), "1\n00:00:01 --> 00:00:02\nCiao\n")),
        QStringLiteral("1\n00:00:01 --> 00:00:02\nCiao"));
}

TEST_F(AttachmentTextTest, refusesOtherKindsEmptyAndOversizedFiles)
{
    // The contents are readable text in all four, so the refusal comes from the name alone. The
    // last has no extension at all.
    for (const char *name : {"a.pages", "a.key", "a.xlsx", "LEGGIMI"})
        EXPECT_EQ(AttachmentText::text(file(QString::fromLatin1(name), "testo")), std::nullopt) << name;
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("vuoto.txt"), {})), std::nullopt);
    // White space tidies down to nothing, and that counts as no text rather than as an empty
    // string.
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("bianco.txt"), " \n \n")), std::nullopt);
    EXPECT_EQ(AttachmentText::text(tempPath(QStringLiteral("assente.txt"))), std::nullopt);
    // A folder with a text file's name: the extension is not enough, the path must lead to a
    // regular file.
    QDir().mkpath(tempPath(QStringLiteral("cartella.txt")));
    EXPECT_EQ(AttachmentText::text(tempPath(QStringLiteral("cartella.txt"))), std::nullopt);
    const QString fifo = tempPath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(AttachmentText::text(fifo), std::nullopt); // would block on read

    // exactly 40 MiB is read, one byte more is not
    const QByteArray line = "riga\n";
    // The line's 5 bytes divide 41,943,040 exactly into 8,388,608 lines. A length that left a
    // remainder would miss the limit, which the next assertion guards against.
    const QString limit = file(QStringLiteral("grande.log"), line.repeated(41'943'040 / line.size()));
    ASSERT_EQ(QFileInfo(limit).size(), 41'943'040);
    const std::optional<QString> big = AttachmentText::text(limit);
    ASSERT_TRUE(big);
    EXPECT_TRUE(big->startsWith(u"riga\nriga\n"));
    EXPECT_TRUE(big->endsWith(u"\n[…allegato troncato]"));
    const QString over = file(QStringLiteral("troppo.log"), line.repeated(41'943'040 / line.size()) + "x");
    EXPECT_EQ(AttachmentText::text(over), std::nullopt);
}

TEST_F(AttachmentTextTest, cachesByPathSizeAndTime)
{
    // "prima" and the later "dopo!" are both 5 bytes long, so the size in the key stays the same
    // and only the time can tell the two versions apart.
    const QString path = file(QStringLiteral("Note.TXT"), "prima");
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    setMtime(path, time);
    EXPECT_EQ(AttachmentText::text(path), QStringLiteral("prima"));

    const QString name = AttachmentText::cacheFileName(QFileInfo(path).absoluteFilePath(), 5, 1'700'000'000);
    EXPECT_EQ(AttachmentText::cacheFolder(), Storage::appSupportDirectory() + QStringLiteral("/attachment-text"));
    EXPECT_EQ(cacheEntries(), QStringList{name});
    // 32 hex digits and ".txt", whatever the attachment's own name and extension.
    EXPECT_EQ(name.size(), 36);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.txt$")).match(name).hasMatch());

    // a cached entry is used as it stands while the file keeps its size and time
    writeFile(AttachmentText::cacheFolder() + QLatin1Char('/') + name, "dalla cache");
    writeFile(path, "dopo!");
    // Writing has just changed the modification time. It is set back so that the key is the one of
    // the first read.
    setMtime(path, time);
    EXPECT_EQ(AttachmentText::text(path), QStringLiteral("dalla cache"));

    // an edit (new time) makes a new entry and parses again
    setMtime(path, time.addSecs(1));
    EXPECT_EQ(AttachmentText::text(path), QStringLiteral("dopo!"));
    // The entry for the older time stays where it is; nothing removes it when the file changes.
    EXPECT_EQ(cacheEntries().size(), 2);

    // an empty entry records "no text"
    writeFile(AttachmentText::cacheFolder() + QLatin1Char('/')
            + AttachmentText::cacheFileName(QFileInfo(path).absoluteFilePath(), 5, 1'700'000'001),
        "");
    EXPECT_EQ(AttachmentText::text(path), std::nullopt);
}

// Path, size and time in seconds are joined with "|" before hashing. A change to this form would
// leave the entries already on disk unreachable.
TEST_F(AttachmentTextTest, cacheNameIsTheDigestOfTheKey)
{
    // SHA-256("/a/b.pdf|10|20"), first 16 bytes in hex
    EXPECT_EQ(AttachmentText::cacheFileName(QStringLiteral("/a/b.pdf"), 10, 20),
        QString::fromLatin1(QCryptographicHash::hash("/a/b.pdf|10|20", QCryptographicHash::Sha256).toHex().left(32))
            + QStringLiteral(".txt"));
}

TEST_F(AttachmentTextTest, prunesTheOldestEntriesPast300)
{
    const QString cache = AttachmentText::cacheFolder();
    // The entries are written straight into the cache folder before AttachmentText has had a
    // reason to create it.
    QDir().mkpath(cache);
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    for (int i = 0; i < 300; ++i) {
        const QString entry = cache + QStringLiteral("/old%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        writeFile(entry, "x");
        // Entry 7 gets the oldest time although it is neither first by name nor first written, so
        // pruning has to go by modification time to pick it.
        setMtime(entry, base.addSecs(i == 7 ? -100 : i));
    }
    // This adds entry 301, with the present time against the others' from 2020, so exactly one old
    // entry has to go.
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("nuovo.txt"), "nuovo")), QStringLiteral("nuovo"));
    const QStringList entries = cacheEntries();
    EXPECT_EQ(entries.size(), 300);
    EXPECT_FALSE(entries.contains(QStringLiteral("old007.txt")));
    EXPECT_TRUE(entries.contains(QStringLiteral("old000.txt")));
}

TEST_F(AttachmentTextTest, readsPdfPageByPage)
{
    const std::optional<QString> text = AttachmentText::text(file(QStringLiteral("Slides.PDF"),
        makePdf({QStringLiteral("Prima pagina"), QStringLiteral("Seconda pagina")})));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(u"Prima pagina")) << text->toStdString();
    // Finding both strings is not enough: the pages must also come out in the document's order.
    EXPECT_LT(text->indexOf(u"Prima pagina"), text->indexOf(u"Seconda pagina"));

    // The header is right but no objects or cross-reference table follow, so there is nothing to
    // open.
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("rotto.pdf"), "%PDF-1.4 niente")), std::nullopt);
}

TEST_F(AttachmentTextTest, longPdfStopsOnceTheTextPassesTheLimit)
{
    QStringList pages;
    // A page holds 100 characters: "Pagina 001 " is 11 and 89 letters follow. After 120 pages the
    // text has 12,000 characters even without separators, so page 121 is never read. Separators
    // between pages can only bring the stop forward, and 117 leaves room for that.
    for (int i = 1; i <= 200; ++i)
        pages.append(QStringLiteral("Pagina %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(89, u'a'));
    const QByteArray pdf = makePdf(pages);

    // Called inside the test process, without the helper, to see the raw text before tidying and
    // capping.
    const std::optional<QString> raw = PdfText::extract(pdf);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->contains(u"Pagina 117"));
    EXPECT_FALSE(raw->contains(u"Pagina 121"));
    // the page that passed the limit was the last one read
    EXPECT_LE(TextKit::graphemeCount(raw->left(raw->lastIndexOf(u"Pagina "))), 11'999);
    // Together with the check above, this pins the stop to one page: without the last page the
    // text is within 11,999 characters, with it the text is past them.
    EXPECT_GT(TextKit::graphemeCount(*raw), 11'999);

    const std::optional<QString> text = AttachmentText::text(file(QStringLiteral("lungo.pdf"), pdf));
    ASSERT_TRUE(text);
    // The marker is 21 characters long, its newline included.
    EXPECT_EQ(TextKit::graphemeCount(*text), 12'000 + 21);
    EXPECT_TRUE(text->endsWith(u"\n[…allegato troncato]"));

    // a document with more pages than are looked at stops there
    PdfText::Limits limits;
    // Three pages are about 300 characters, far below the text limit, so the page limit must be
    // what stops the reading.
    limits.maxPages = 3;
    EXPECT_FALSE(PdfText::extract(pdf, limits)->contains(u"Pagina 004"));
}

TEST_F(AttachmentTextTest, pdfWithoutItsHelperGivesNoTextAndIsNotCached)
{
    const QString pdf = file(QStringLiteral("a.pdf"), makePdf({QStringLiteral("Testo")}));
    // The failure must not be remembered. An empty cache entry for this path, size and time would
    // make the next read of the same file return no text even with the helper in place.
    AttachmentText::setPdfReaderForTests(tempPath(QStringLiteral("no-such-helper")));
    EXPECT_EQ(AttachmentText::text(pdf), std::nullopt);
    EXPECT_TRUE(cacheEntries().isEmpty());
    // installing the helper helps at once
    AttachmentText::setPdfReaderForTests(QStringLiteral(NORVANE_PDFTEXT_HELPER));
    EXPECT_EQ(AttachmentText::text(pdf), QStringLiteral("Testo"));

    // without a helper beside the running program, the one on PATH
    const QString helper = QFileInfo(QStringLiteral(NORVANE_PDFTEXT_HELPER)).absoluteFilePath();
    // PATH belongs to the whole process, so its value is kept here and put back at the end. The
    // checks between are EXPECT ones, which do not leave the test early.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(QFileInfo(helper).absolutePath()) + ':' + path);
    EXPECT_EQ(PdfTextProcess::helper(), helper);
    qputenv("PATH", tempPath(QStringLiteral("empty")).toUtf8());
    // The override set above still names a working helper, yet the lookup finds nothing: helper()
    // searches for the program and does not consult the override.
    EXPECT_EQ(PdfTextProcess::helper(), QString());
    qputenv("PATH", path);
}

TEST_F(AttachmentTextTest, pdfHelperRunsUnderLimitsAndItsFailuresGiveNoText)
{
    // The space in the name shows that the path reaches the helper as one argument.
    const QString pdf = file(QStringLiteral("a b.pdf"), makePdf({QStringLiteral("Testo")}));
    PdfTextProcess::Options options;
    // Arguments are printed with a "|" after each, then the limits the script finds itself under:
    // 1,048,576 KiB (1 GiB) of address space, 20 seconds of processor time and no core file. The
    // "--" before the path keeps a name that starts with a dash from being taken for an option.
    options.program = script(QStringLiteral("limits"), "printf '%s|' \"$@\"; ulimit -v; ulimit -t; ulimit -c");
    EXPECT_EQ(PdfTextProcess::extract(pdf, options),
        QStringLiteral("--stop-after|11999|--|") + pdf + QStringLiteral("|1048576\n20\n0\n"));

    // Three of the scripts print text before they fail, so output received before a failure has to
    // be dropped, not returned. With exec, sleep and yes take the shell's place, and ending the
    // process leaves no child holding the pipe open.
    const std::pair<const char *, QByteArray> failures[] = {
        {"exits with an error", "echo Testo; exit 3"},
        {"crashes", "echo Testo; kill -SEGV $$"},
        {"prints too much", "exec yes"},
        {"hangs", "echo Testo; exec sleep 60"},
    };
    options.timeout = std::chrono::milliseconds(500);
    // 1 MiB, which yes passes almost at once.
    options.maxOutputBytes = 1 << 20;
    for (const auto &[name, body] : failures) {
        options.program = script(QString::fromLatin1(name).replace(u' ', u'-'), body);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(PdfTextProcess::extract(pdf, options), std::nullopt) << name;
        // Wide enough for a slow machine, yet far below the 60 seconds of the hanging script.
        EXPECT_LT(clock.elapsed(), 10'000) << name;
    }
}

TEST_F(AttachmentTextTest, hostilePdfIsStoppedByTheHelpersLimits)
{
    const QByteArray bytes = makeInflatingPdf();
    // The file itself is tiny, so its size on disk cannot be the reason it is refused.
    ASSERT_LT(bytes.size(), 64 * 1024);
    const QString bomb = file(QStringLiteral("bomba.pdf"), bytes);
    PdfTextProcess::Options options;
    options.program = QStringLiteral(NORVANE_PDFTEXT_HELPER);

    // memory: the helper runs out of its address space long before its time is up
    options.maxAddressSpace = 256 * 1024 * 1024;
    options.timeout = std::chrono::seconds(60);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(PdfTextProcess::extract(bomb, options), std::nullopt);
    EXPECT_LT(clock.elapsed(), 30'000);
    // while an ordinary document still fits
    EXPECT_EQ(PdfTextProcess::extract(file(QStringLiteral("ok.pdf"), makePdf({QStringLiteral("Ciao")})), options),
        QStringLiteral("Ciao\n"));

    // time: with room to grow, it is killed at the time-out
    options.maxAddressSpace = PdfTextProcess::Options().maxAddressSpace;
    options.timeout = std::chrono::milliseconds(500);
    clock.restart();
    EXPECT_EQ(PdfTextProcess::extract(bomb, options), std::nullopt);
    EXPECT_LT(clock.elapsed(), 10'000);
}

TEST_F(AttachmentTextTest, readsWordAndOpenDocumentText)
{
    // The w:tab inside w:tabs defines a tab stop and must give no character, while the one inside
    // a run gives a tab. Deleted text and field instructions are left out. The two empty
    // paragraphs make three line breaks, which tidying reduces to two.
    const QByteArray docx
        = docxWith("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                   "<w:r><w:t>Ordine</w:t></w:r><w:r><w:tab/><w:t xml:space=\"preserve\"> del </w:t></w:r>"
                   "<w:r><w:t>giorno</w:t><w:br/><w:t>caffè &amp; co</w:t></w:r></w:p>"
                   "<w:p/><w:p/><w:p><w:r><w:delText>tolto</w:delText><w:instrText>PAGE</w:instrText>"
                   "<w:t>Fine</w:t></w:r></w:p>");
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("verbale.docx"), docx)),
        QStringLiteral("Ordine\t del giorno\ncaffè & co\n\nFine"));

    // White space in the XML collapses, so "  uno", a newline and "   due" become "uno due", while
    // text:s with a count of 3 stands for three real spaces. The annotation's text is left out
    // although it sits inside the paragraph.
    const QByteArray odt
        = odtWith("<text:h>Titolo</text:h><text:p>  uno\n   due<text:s text:c=\"3\"/>tre<text:tab/>quattro"
                  "<office:annotation><text:p>commento</text:p></office:annotation></text:p>"
                  "<text:p>riga<text:line-break/>nuova</text:p>");
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("testo.odt"), odt)),
        QStringLiteral("Titolo\nuno due   tre\tquattro\nriga\nnuova"));

    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("finto.docx"), "not a zip")), std::nullopt);
    // A valid zip, but without word/document.xml.
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("vuoto.docx"), makeZip({{"a.txt", "x"}}))), std::nullopt);
    // The mismatched end tag refuses the whole document, instead of returning the "rotto" read
    // before it.
    EXPECT_EQ(OfficeText::docx(docxWith("<w:p><w:r><w:t>rotto</w:p>")), std::nullopt);
}

TEST_F(AttachmentTextTest, zipBombGivesNoTextQuickly)
{
    // 48 MiB of XML inflate from a few dozen KiB
    const QByteArray filler = QByteArray(48 * 1024 * 1024, ' ');
    // The paragraph is short and well formed, and the spaces come after it. Text already found
    // does not save a document whose XML is over the limit.
    const QByteArray bomb = docxWith("<w:p><w:r><w:t>x</w:t></w:r></w:p>" + filler);
    ASSERT_LT(bomb.size(), 1024 * 1024);
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("bomba.docx"), bomb)), std::nullopt);

    // the declared size is not trusted: a member that lies about it is cut off at the limit too
    const QByteArray small = docxWith("<w:p><w:r><w:t>" + QByteArray(4096, 'a') + "</w:t></w:r></w:p>");
    // The same archive passes with 1 MiB allowed and fails with 1024 bytes, since its text alone
    // is 4096 bytes long.
    EXPECT_TRUE(OfficeText::docx(small, 1 << 20));
    EXPECT_EQ(OfficeText::docx(small, 1024), std::nullopt);
    QByteArray lying = small;
    // Walks the central directory, whose records start with this signature. The member's name lies
    // 46 bytes in, and "word/document.xml" is 17 bytes long.
    for (qsizetype at = lying.indexOf("PK\x01\x02"); at >= 0; at = lying.indexOf("PK\x01\x02", at + 4)) {
        if (lying.mid(at + 46, 17) == "word/document.xml") {
            // The size is a little-endian 32-bit number at offset 24. The low byte is 10 and the
            // other three are zero, so the record claims 10 bytes, well within the 1024 allowed
            // below. A check of the claim alone would let the member through.
            lying[at + 24] = 10; // uncompressed size: 10 bytes
            lying[at + 25] = lying[at + 26] = lying[at + 27] = 0;
        }
    }
    EXPECT_EQ(OfficeText::docx(lying, 1024), std::nullopt);

    // entities that expand without end are refused by the XML reader
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY l0 \"ha\">";
    // Entity l0 is "ha", and the next eleven each name the one before ten times. Expanded, l11
    // would be 10^11 copies, or 200,000 million characters, from less than a kilobyte of
    // declarations.
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \""
            + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs
        += "]><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
           "<w:t>&l11;</w:t></w:r></w:p></w:body></w:document>";
    EXPECT_EQ(OfficeText::docx(makeZip({{"word/document.xml", laughs}})), std::nullopt);

    // A few bytes of OpenDocument XML stand for a thousand spaces: 23 MB of them would be a
    // thousand million characters. The text stops growing at its bound, and reading stops there.
    const QByteArray spaces = QByteArray("<text:s text:c=\"1000\"/>").repeated(1'000'000);
    const QByteArray odtBomb = odtWith("<text:p>inizio" + spaces + "fine</text:p>");
    ASSERT_LT(odtBomb.size(), 1024 * 1024);
    QElapsedTimer clock;
    clock.start();
    // Reading stops inside the run of spaces, so "fine" is never reached. Tidying then trims the
    // spaces, which leaves a text too short for the marker.
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("bomba.odt"), odtBomb)), QStringLiteral("inizio"));
    const std::optional<QString> spaced = OfficeText::odt(odtBomb);
    ASSERT_TRUE(spaced);
    // The raw text shows what the trimmed one hides: it grows to exactly the bound and no further.
    EXPECT_EQ(spaced->size(), OfficeText::defaultMaxTextLength);
    EXPECT_LT(clock.elapsed(), 20'000);

    // Both kinds give the text up to the bound, never half of a surrogate pair; an attachment
    // keeps its usual capped text.
    const QByteArray runs = "<w:p><w:r><w:t>" + QByteArray(200'000, 'a') + "</w:t></w:r></w:p>";
    EXPECT_EQ(OfficeText::docx(docxWith(runs), OfficeText::defaultMaxXmlBytes, 1000), QString(1000, u'a'));
    // The emoji takes two UTF-16 units. After "a" one unit is left of the two allowed, so it is
    // dropped whole.
    EXPECT_EQ(OfficeText::docx(docxWith("<w:p><w:r><w:t>a😀</w:t></w:r></w:p>"), OfficeText::defaultMaxXmlBytes, 2),
        QStringLiteral("a"));
    // Tabs and paragraph ends count towards the bound: "a", tab, "b" and the newline use up the
    // four, and "c" is left out.
    EXPECT_EQ(
        OfficeText::odt(odtWith("<text:p>a<text:tab/>b</text:p><text:p>c</text:p>"), OfficeText::defaultMaxXmlBytes, 4),
        QStringLiteral("a\tb\n"));
    // A document in UTF-7 whose "+2D0-" decodes to half of a pair: the text stays well formed.
    const std::optional<QString> halfPair = OfficeText::docx(makeZip({{"word/document.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-7\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>a+2D0-b</w:t></w:r></w:p></w:body></w:document>"}}));
    ASSERT_TRUE(halfPair);
    EXPECT_TRUE(halfPair->contains(QChar::ReplacementCharacter)) << qPrintable(*halfPair);
    // A high half followed by a low one is a pair, and the loop steps over both. A surrogate met
    // in any other place is a lone one and fails the check.
    for (qsizetype i = 0; i < halfPair->size(); ++i) {
        const bool pair
            = halfPair->at(i).isHighSurrogate() && i + 1 < halfPair->size() && halfPair->at(i + 1).isLowSurrogate();
        EXPECT_TRUE(pair || !halfPair->at(i).isSurrogate()) << i;
        i += pair ? 1 : 0;
    }
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("lungo.docx"), docxWith(runs))),
        QString(12'000, u'a') + QStringLiteral("\n[…allegato troncato]"));
}

TEST_F(AttachmentTextTest, readsRtf)
{
    const QByteArray rtf
        = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}"
          "{\\*\\generator Writer;}{\\info{\\title Nascosto}}\\f0\\fs24 Caff\\'e8 \\b forte\\b0\\par\n"
          "Prezzo \\'80 5\\tab ok\\line nuova\\par\\par\\par\n"
          "Emoji \\u-10179?\\u-8704? e \\uc0\\u8212 fine \\{graffe\\} \\\\ "
          "{\\pict\\pngblip 89504e47}{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}";
    // The raw text keeps the three paragraph ends in a row; the same file read through
    // AttachmentText below has two.
    EXPECT_EQ(RtfText::toPlain(rtf),
        QStringLiteral("Caffè forte\nPrezzo € 5\tok\nnuova\n\n\nEmoji 😀 e —fine {graffe} \\ link"));
    EXPECT_EQ(AttachmentText::text(file(QStringLiteral("a.rtf"), rtf)),
        QStringLiteral("Caffè forte\nPrezzo € 5\tok\nnuova\n\nEmoji 😀 e —fine {graffe} \\ link"));
    EXPECT_EQ(RtfText::toPlain("niente rtf"), std::nullopt);
    // A hundred thousand open groups are refused, so nesting cannot grow with the input.
    EXPECT_EQ(RtfText::toPlain("{\\rtf1 " + QByteArray(100'000, '{')), std::nullopt);
    // The announced binary length runs far past the end of the data. Reading ends there and keeps
    // the text found so far.
    EXPECT_EQ(RtfText::toPlain("{\\rtf1 a\\bin999999999 "), QStringLiteral("a"));
    // Halves of a pair are combined; a half left alone becomes U+FFFD, never a lone surrogate.
    const struct {
        QByteArray rtf;
        QString text;
    } halves[] = {
        {"{\\rtf\\u-9179", QStringLiteral("\uFFFD")},
        {"{\\rtf\\u-10179?", QStringLiteral("\uFFFD")},
        {"{\\rtf\\u-10179?x}", QStringLiteral("\uFFFDx")},
        {"{\\rtf\\u-10179?\\u-10179?\\u-8704?}", QStringLiteral("\uFFFD😀")},
        {"{\\rtf\\u-10179?\\par\\u-8704?}", QStringLiteral("\uFFFD\n\uFFFD")},
        {"{\\rtf\\uc0\\u55357\\u56832}", QStringLiteral("😀")},
    };
    // A lone low half, a high half at the end of the data and one before a letter are all
    // replaced. Of two high halves in a row the second still pairs with the low one after it. A
    // paragraph break between two halves keeps them apart, so both are replaced.
    for (const auto &h : halves) {
        SCOPED_TRACE(h.rtf.toStdString());
        EXPECT_EQ(RtfText::toPlain(h.rtf), h.text);
    }
}

TEST_F(AttachmentTextTest, legacyWordThroughTheExternalReader)
{
    // The reader is optional: without it a .doc gives no text and nothing is cached.
    AttachmentText::setDocReaderForTests(tempPath(QStringLiteral("no-such-reader")));
    // Plain text under a .doc name: the last step reads this same file again and expects its text,
    // which a cached failure would prevent.
    const QString doc = file(QStringLiteral("vecchio.doc"), "Testo del documento\n");
    EXPECT_EQ(AttachmentText::text(doc), std::nullopt);

    // A reader that hangs is stopped at its time-out.
    const QString hanging = tempPath(QStringLiteral("hanging-reader"));
    // With exec the sleep takes over the shell's process, so ending that process ends the sleep
    // too.
    writeFile(hanging, "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(hanging, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        LegacyDocText::Options options;
        options.program = hanging;
        options.timeout = std::chrono::milliseconds(300);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(LegacyDocText::extract(doc, options), std::nullopt);
        EXPECT_LT(clock.elapsed(), 30'000); // far below the reader's own 60 s
    }

    // It runs under the PDF helper's hard limits: address space, processor time, no core file.
    {
        LegacyDocText::Options options;
        // Address space is 1 GiB as for PDFs, but processor time is 15 seconds here against 20
        // there.
        options.program = script(QStringLiteral("limits"), "ulimit -v; ulimit -t; ulimit -c");
        EXPECT_EQ(LegacyDocText::extract(doc, options), QStringLiteral("1048576\n15\n0\n"));
    }

    // TearDown resets just the PDF reader, so this test removes its own override, and does so
    // before the check for catdoc.
    AttachmentText::setDocReaderForTests({});
    if (QStandardPaths::findExecutable(QStringLiteral("catdoc")).isEmpty())
        NORVANE_SKIP_WITHOUT("catdoc is not installed (scripts/setup installs it)");
    // catdoc prints files that are not Word documents as plain text
    EXPECT_EQ(AttachmentText::text(doc), QStringLiteral("Testo del documento"));
}

} // namespace
