// norvane-pdftext: prints the text of a PDF document as UTF-8 on standard output.
//
//     norvane-pdftext [--stop-after CHARACTERS] [--] FILE
//
// The application runs it as a child process under limits of address space and processor time,
// so that a hostile document can cost it no more than "no text". Exit status 0: the text was
// written (it may be empty); 1: the document could not be read; 2: wrong arguments.

#include "tools/pdftext/PdfText.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

int usage()
{
    std::fputs("usage: norvane-pdftext [--stop-after CHARACTERS] [--] FILE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    PdfText::Limits limits;
    const char *path = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (options && std::strcmp(argv[i], "--stop-after") == 0 && i + 1 < argc) {
            bool ok = false;
            limits.stopAfterCharacters = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || limits.stopAfterCharacters < 0)
                return usage();
        } else if (options && argv[i][0] == '-') {
            return usage();
        } else if (!path) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path)
        return usage();

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return 1;
    file.close();

    const std::optional<QString> text = PdfText::extract(data, limits);
    if (!text)
        return 1;
    const QByteArray utf8 = text->toUtf8();
    if (std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout) != size_t(utf8.size()))
        return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
