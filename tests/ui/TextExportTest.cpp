#include "ui/theme/TextExport.h"
#include "ui/theme/FilePanel.h"
#include "ui/theme/NoteExporter.h"

#include "Core/base/FileIO.h"

#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class TextExportTest : public NorvaneTest
{
protected:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

} // namespace

// What each item gets from a title and a body: the Markdown file's bytes and the copied text.
TEST_F(TextExportTest, TitleAndBodyBecomeFileBytesAndCopiedText)
{
    struct Case {
        const char *title;
        const char *body;
        const char *file;
        const char *copied;
    };
    const Case cases[] = {
        {"Domanda", "Una riga.", "# Domanda\n\nUna riga.", "Domanda\n\nUna riga."},
        // Line breaks stay: only spaces and tabs are trimmed.
        {"Solo titolo", "", "# Solo titolo\n\n", "Solo titolo\n\n"},
        // A lone heading mark; the copy starts with the body.
        {"", "Corpo", "# \n\nCorpo", "Corpo"},
        // Bold and links lose their marks; a later heading keeps its own.
        {"Q",
            "Un **punto** e [il sito](https://x.example).\n## Dopo\nfine",
            "# Q\n\nUn **punto** e [il sito](https://x.example).\n## Dopo\nfine",
            "Q\n\nUn punto e il sito.\n## Dopo\nfine"},
        {"  spazi  ", " corpo ", "#   spazi  \n\n corpo ", "spazi  \n\n corpo"},
    };
    NoteExporter exporter;
    TextExportModel model;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        model.setTitle(QString::fromUtf8(c.title));
        model.setText(QString::fromUtf8(c.body));
        const QString file = path(QStringLiteral("a.md"));
        EXPECT_EQ(exporter.exportMarkdown(model.document(), QUrl::fromLocalFile(file)), QString());
        EXPECT_EQ(FileIO::readData(file).data, QByteArray(c.file));
        model.copyText();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.copied));
    }
}

TEST_F(TextExportTest, ProposedNamesAddOnlyTheExtension)
{
    EXPECT_EQ(TextExport::proposedName(QStringLiteral("Quali decisioni?"), QStringLiteral("md")),
        QStringLiteral("Quali decisioni?.md"));
    EXPECT_EQ(TextExport::proposedName(QStringLiteral("Nota"), QStringLiteral("rtf")), QStringLiteral("Nota.rtf"));
}

TEST_F(TextExportTest, TheRtfStartsWithTheTitleInBold)
{
    const QString title = QStringLiteral("Decisioni con ACME");
    const QString file = path(QStringLiteral("a.rtf"));
    NoteExporter exporter;
    EXPECT_EQ(exporter.exportWord(TextExport::document(title, QStringLiteral("Il budget è approvato.")),
                  title,
                  QString(),
                  QUrl::fromLocalFile(file)),
        QString());
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), file});
    ASSERT_TRUE(unrtf.waitForFinished(30000));
    const QString html = QString::fromUtf8(unrtf.readAllStandardOutput());
    const qsizetype body = html.indexOf(QStringLiteral("<body>"));
    ASSERT_GE(body, 0) << html.toStdString();
    const QString content = html.mid(body + 6);
    // Before the first bold run there are only tags: the bold title opens the document.
    const qsizetype bold = content.indexOf(QStringLiteral("<b>") + title + QStringLiteral("</b>"));
    ASSERT_GE(bold, 0) << content.toStdString();
    EXPECT_EQ(content.indexOf(QStringLiteral("<b>")), bold);
    EXPECT_TRUE(QString(content.left(bold)).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed().isEmpty());
    // The document's own "# " heading is its title: said once, then the body.
    EXPECT_EQ(content.indexOf(title, bold + 3 + title.size()), -1) << content.toStdString();
    EXPECT_GT(content.indexOf(QStringLiteral("approvato")), bold) << content.toStdString();
}

// A folder that cannot be written: the failure text, and the exporter still answers later.
TEST_F(TextExportTest, AnUnwritablePlaceGivesTheFailureText)
{
    const QString blocked = path(QStringLiteral("blocked"));
    ASSERT_TRUE(FileIO::writeText(blocked, QStringLiteral("a file, not a folder")));
    NoteExporter exporter;
    const QString document = TextExport::document(QStringLiteral("T"), QStringLiteral("x"));
    for (const QString &ext : {u"md"_qs, u"pdf"_qs, u"rtf"_qs}) {
        SCOPED_TRACE(ext.toStdString());
        const QUrl target = QUrl::fromLocalFile(blocked + QStringLiteral("/t.") + ext);
        const QString alert = ext == u"md"_qs ? exporter.exportMarkdown(document, target)
            : ext == u"pdf"_qs                ? exporter.exportPdf(document, QStringLiteral("T"), QString(), target)
                                              : exporter.exportWord(document, QStringLiteral("T"), QString(), target);
        EXPECT_EQ(alert,
            QStringLiteral("%1 non è una cartella: scegline un'altra e riprova.").arg(NoteExporter::shownPath(blocked)))
            << alert.toStdString();
    }
    EXPECT_EQ(exporter.exportMarkdown(document, QUrl::fromLocalFile(path(QStringLiteral("ok.md")))), QString());
}

namespace {

class FilePanelTest : public NorvaneTest
{
};

} // namespace

// The import's panel opens a file that is there, in the documents folder (never the working
// folder the application started in), with every label in the interface's language.
TEST_F(FilePanelTest, TheImportPanelOpensAFileWhereThePersonKeepsThem)
{
    FilePanel panel;
    panel.setTitle(QStringLiteral("Importa audio o video"));
    panel.setOpenExisting(true);
    panel.setNameFilters({QStringLiteral("Audio e video (*.m4a *.mp4)")});
    QSignalSpy rejected(&panel, &FilePanel::rejected);
    panel.open();
    QFileDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<QFileDialog *>(widget); found && found->isVisible())
            dialog = found;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(panel.startFolder()).absolutePath());
    EXPECT_NE(QDir(dialog->directory()).absolutePath(), QDir::currentPath());
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Apri"));
    EXPECT_EQ(dialog->labelText(QFileDialog::FileType), QStringLiteral("Tipo di file:"));
    EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), QStringLiteral("Cerca in:"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Audio e video (*.m4a *.mp4)")});
    dialog->reject();
    EXPECT_TRUE(rejected.count() == 1 || rejected.wait(5000));
}
