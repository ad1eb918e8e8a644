/*
 * Turns the bytes of a zipped text document into plain text in two steps: a shared reader inflates
 * the one XML member that holds the body, then a parser for the given format collects its text.
 * Both parsers walk the XML as a stream, tracking their place with counters instead of building a
 * tree, and match element names without namespace prefixes. A failure in either step, from an
 * archive that does not open to malformed XML, gives none rather than partial text.
 */
#include "Core/files/OfficeText.h"

#include <QList>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace OfficeText {

namespace {

// Discarding suits an archive that is only read: there are no changes to write back, and so no
// failing close to handle.
struct ArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// One member of the archive, inflated at most to `maxBytes`; none when it is missing, damaged,
// encrypted or larger (the declared size is not trusted: the bytes read are counted).
std::optional<QByteArray> readMember(const QByteArray &archive, const char *name, qint64 maxBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The zero leaves the buffer's ownership with the caller. The source reads the bytes in place,
    // so `archive` must outlive the zip handle, as it does within this function.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        // A successful open hands the source to the archive, which frees it; only after a failed
        // one is it still ours to free.
        zip_source_free(source);
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip.get(), name, 0, &stat) != 0)
        return std::nullopt;
    // Refuses a member that declares itself too large before inflating anything.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
        return std::nullopt;
    // Declared after `zip` and so destroyed before it: the entry must be closed while its archive
    // still exists.
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen(zip.get(), name, 0));
    if (!file)
        return std::nullopt;

    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(file.get(), buffer, sizeof buffer);
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        // Tested before appending, so `data` never grows past the limit; a member of exactly
        // `maxBytes` still passes.
        if (data.size() + read > maxBytes)
            return std::nullopt;
        data.append(buffer, qsizetype(read));
    }
    return data;
}

// docx: text runs of the body; tabs and breaks inside runs; a line feed after each paragraph.
std::optional<QString> wordText(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QString out;
    QList<QString> stack; // element names are copied: the reader's views die at the next token
    int inText = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            // Taken before this element is pushed. The parent matters because a "tab" outside a
            // run, in paragraph properties, defines a tab stop and is not a character.
            const QString parent = stack.isEmpty() ? QString() : stack.last();
            if (name == u"t")
                ++inText;
            else if (parent == u"r" && name == u"tab")
                out += QLatin1Char('\t');
            else if (parent == u"r" && (name == u"br" || name == u"cr"))
                out += QLatin1Char('\n');
            else if (parent == u"r" && name == u"noBreakHyphen")
                out += QChar(0x2011);
            stack.append(name.toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            if (reader.name() == u"t")
                --inText;
            else if (reader.name() == u"p")
                out += QLatin1Char('\n');
            // Undoes the push of the matching start tag, so that the last entry is again the
            // parent of whatever comes next.
            if (!stack.isEmpty())
                stack.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Leaves out characters outside "t" elements, such as indentation between tags, field
            // instructions and deleted text.
            if (inText > 0)
                out += reader.text();
            break;
        default:
            break;
        }
    }
    // The loop also ends on an XML error, so this check is what tells a cut-off document from a
    // finished one.
    if (reader.hasError())
        return std::nullopt;
    return out;
}

// odt: paragraphs and headings of the body; runs of white space collapse as the format says;
// <text:s text:c="n"/> stands for n spaces.
std::optional<QString> openDocumentText(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QString out;
    // A count and not a flag, because a paragraph can hold a text box with paragraphs of its own;
    // when those end, the outer one goes on.
    int inParagraph = 0;
    int skipped = 0; // inside comments or recorded deletions
    bool lastWasSpace = false;
    const auto isSkipped = [](QStringView name) { return name == u"annotation" || name == u"tracked-changes"; };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            // Paragraphs inside a skipped element are ignored at both their start and end tags,
            // which keeps `inParagraph` balanced.
            if (isSkipped(name)) {
                ++skipped;
            } else if (skipped == 0) {
                if (name == u"p" || name == u"h") {
                    ++inParagraph;
                    lastWasSpace = true; // leading white space of a paragraph is dropped
                } else if (inParagraph > 0 && name == u"s") {
                    int count = 1;
                    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                        bool ok = false;
                        const int value = attribute.name() == u"c" ? attribute.value().toInt(&ok) : 0;
                        // Without a readable count the element stands for one space; "0" also
                        // gives 1, and "5000" gives 1000.
                        if (ok)
                            count = qBound(1, value, 1000); // a hostile count must not blow up the text
                    }
                    out += QString(count, QLatin1Char(' '));
                    // These spaces are explicit, so ordinary white space after them still adds one
                    // of its own.
                    lastWasSpace = false;
                } else if (inParagraph > 0 && name == u"tab") {
                    out += QLatin1Char('\t');
                    lastWasSpace = false;
                } else if (inParagraph > 0 && name == u"line-break") {
                    out += QLatin1Char('\n');
                    // White space right after the break is dropped, as at the start of a
                    // paragraph.
                    lastWasSpace = true;
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = reader.name();
            if (isSkipped(name)) {
                --skipped;
            } else if (skipped == 0 && (name == u"p" || name == u"h") && inParagraph > 0) {
                --inParagraph;
                out += QLatin1Char('\n');
                lastWasSpace = true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inParagraph > 0 && skipped == 0) {
                for (QChar c : reader.text()) {
                    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                        // "a", a line feed, two spaces and "b" come out as "a b". The flag
                        // outlives the token, so a run of white space split between neighbouring
                        // elements collapses too.
                        if (!lastWasSpace)
                            out += QLatin1Char(' ');
                        lastWasSpace = true;
                    } else {
                        out += c;
                        lastWasSpace = false;
                    }
                }
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QString> docx(const QByteArray &archive, qint64 maxXmlBytes)
{
    // This member holds the main body; headers, footers and footnotes are stored in others and do
    // not appear in the text.
    const std::optional<QByteArray> xml = readMember(archive, "word/document.xml", maxXmlBytes);
    if (!xml)
        return std::nullopt;
    return wordText(*xml);
}

std::optional<QString> odt(const QByteArray &archive, qint64 maxXmlBytes)
{
    // Holds the body of an OpenDocument text; page headers and footers belong to the styles member
    // and are not read.
    const std::optional<QByteArray> xml = readMember(archive, "content.xml", maxXmlBytes);
    if (!xml)
        return std::nullopt;
    return openDocumentText(*xml);
}

} // namespace OfficeText
