#include "Core/files/documents/OfficeText.h"

#include <QList>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace OfficeText {

namespace {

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
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip.get(), name, 0, &stat) != 0)
        return std::nullopt;
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
        return std::nullopt;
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
        if (data.size() + read > maxBytes)
            return std::nullopt;
        data.append(buffer, qsizetype(read));
    }
    return data;
}

// The text being gathered, up to a length; what does not fit is dropped and ends the read.
class BoundedText
{
public:
    explicit BoundedText(qsizetype maxLength)
        : m_max(std::max<qsizetype>(0, maxLength))
    {
    }

    void append(QStringView text) { m_text += text.first(std::min(text.size(), room())); }
    void append(QChar c, qsizetype count = 1) { m_text += QString(std::min(count, room()), c); }
    [[nodiscard]] bool isFull() const { return room() == 0; }
    [[nodiscard]] QString take()
    {
        // A cut never leaves half of a surrogate pair.
        if (isFull() && !m_text.isEmpty() && m_text.back().isHighSurrogate())
            m_text.chop(1);
        // A declared encoding can decode to half of a pair (UTF-7 does): it reads as the
        // replacement character.
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            if (m_text.at(i).isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate())
                ++i;
            else if (m_text.at(i).isSurrogate())
                m_text[i] = QChar::ReplacementCharacter;
        }
        return std::move(m_text);
    }

private:
    [[nodiscard]] qsizetype room() const { return m_max - m_text.size(); }

    qsizetype m_max;
    QString m_text;
};

// docx: text runs of the body; tabs and breaks inside runs; a line feed after each paragraph.
std::optional<QString> wordText(const QByteArray &xml, qsizetype maxLength)
{
    QXmlStreamReader reader(xml);
    BoundedText out(maxLength);
    QList<QString> stack; // element names are copied: the reader's views die at the next token
    int inText = 0;
    while (!reader.atEnd() && !out.isFull()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            const QString parent = stack.isEmpty() ? QString() : stack.last();
            if (name == u"t")
                ++inText;
            else if (parent == u"r" && name == u"tab")
                out.append(QLatin1Char('\t'));
            else if (parent == u"r" && (name == u"br" || name == u"cr"))
                out.append(QLatin1Char('\n'));
            else if (parent == u"r" && name == u"noBreakHyphen")
                out.append(QChar(0x2011));
            stack.append(name.toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            if (reader.name() == u"t")
                --inText;
            else if (reader.name() == u"p")
                out.append(QLatin1Char('\n'));
            if (!stack.isEmpty())
                stack.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (inText > 0)
                out.append(reader.text());
            break;
        default:
            break;
        }
    }
    // A full text ends the read early: the rest of the XML is never looked at.
    if (!out.isFull() && reader.hasError())
        return std::nullopt;
    return out.take();
}

// odt: paragraphs and headings of the body; runs of white space collapse as the format says;
// <text:s text:c="n"/> stands for n spaces.
std::optional<QString> openDocumentText(const QByteArray &xml, qsizetype maxLength)
{
    QXmlStreamReader reader(xml);
    BoundedText out(maxLength);
    int inParagraph = 0;
    int skipped = 0; // inside comments or recorded deletions
    bool lastWasSpace = false;
    const auto isSkipped = [](QStringView name) { return name == u"annotation" || name == u"tracked-changes"; };
    while (!reader.atEnd() && !out.isFull()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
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
                        if (ok)
                            count = qBound(1, value, 1000);
                    }
                    out.append(QLatin1Char(' '), count);
                    lastWasSpace = false;
                } else if (inParagraph > 0 && name == u"tab") {
                    out.append(QLatin1Char('\t'));
                    lastWasSpace = false;
                } else if (inParagraph > 0 && name == u"line-break") {
                    out.append(QLatin1Char('\n'));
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
                out.append(QLatin1Char('\n'));
                lastWasSpace = true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inParagraph > 0 && skipped == 0) {
                for (QChar c : reader.text()) {
                    if (out.isFull())
                        break;
                    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                        if (!lastWasSpace)
                            out.append(QLatin1Char(' '));
                        lastWasSpace = true;
                    } else {
                        out.append(c);
                        lastWasSpace = false;
                    }
                }
            }
            break;
        default:
            break;
        }
    }
    if (!out.isFull() && reader.hasError())
        return std::nullopt;
    return out.take();
}

} // namespace

std::optional<QString> docx(const QByteArray &archive, qint64 maxXmlBytes, qsizetype maxTextLength)
{
    const std::optional<QByteArray> xml = readMember(archive, "word/document.xml", maxXmlBytes);
    if (!xml)
        return std::nullopt;
    return wordText(*xml, maxTextLength);
}

std::optional<QString> odt(const QByteArray &archive, qint64 maxXmlBytes, qsizetype maxTextLength)
{
    const std::optional<QByteArray> xml = readMember(archive, "content.xml", maxXmlBytes);
    if (!xml)
        return std::nullopt;
    return openDocumentText(*xml, maxTextLength);
}

} // namespace OfficeText
