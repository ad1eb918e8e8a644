/*
 * Checks how files are copied into a meeting's attachments folder, listed there and removed, using
 * real files. The fixture makes one meeting folder and collects the log lines of the sync area, so
 * a test can compare the returned result with what was logged. The final test looks at file names
 * alone and needs no fixture.
 */
#include "Core/files/documents/AttachmentFolder.h"
#include "Core/files/documents/Attachment.h"

#include "Core/base/Log.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class AttachmentFolderTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so the meeting folder and the log
        // sink are set up and released between the two.
        NorvaneTest::SetUp();
        meeting = makeMeetingFolder(tempPath(QStringLiteral("root")), QStringLiteral("2025-03-03_10-00-00"));
        Log::setSinkForTests([this](Log::Area area, const QString &text) {
            if (area == Log::Area::sync)
                lines.append(text);
        });
    }
    void TearDown() override
    {
        // The sink captures a pointer to this fixture, so it is removed before the fixture goes
        // away; a later log line would otherwise append to a destroyed list.
        Log::setSinkForTests({});
        NorvaneTest::TearDown();
    }

    // Writes at most three bytes and then stretches the file to the wanted size, which makes files
    // of many megabytes cheap. The smaller value is taken in 64 bits before the cast to int, so a
    // large size cannot overflow. Calling it again with the same name reuses the same path.
    QString source(const QString &name, qint64 size = 3)
    {
        const QString path = tempPath(QStringLiteral("source/") + name);
        writeFile(path, QByteArray("abc").left(int(qMin<qint64>(size, 3))));
        if (size > 3) {
            EXPECT_TRUE(QFile::resize(path, size)); // sparse: no real bytes needed
        }
        return path;
    }

    // Keeps the order of the paths, so the tests can check sorting as well as names.
    static QStringList names(const QStringList &paths)
    {
        QStringList result;
        for (const QString &path : paths)
            result.append(QFileInfo(path).fileName());
        return result;
    }

    QString meeting;
    QStringList lines;
};

using Kind = AttachmentFolder::AddResult::Kind;

TEST_F(AttachmentFolderTest, copiesUnderFreeNamesAndLogsEachCopy)
{
    // A taken name gets the first free number, starting from 1, placed before the last extension:
    // "Relazione 1.pdf", "dati.tar 1.gz". Without an extension it goes at the end, as in "Note 1".
    const QString pdf = source(QStringLiteral("Relazione.pdf"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AttachmentFolder::add(pdf, meeting).kind, Kind::added);
    EXPECT_EQ(AttachmentFolder::add(source(QStringLiteral("Note")), meeting).kind, Kind::added);
    EXPECT_EQ(AttachmentFolder::add(source(QStringLiteral("Note")), meeting).kind, Kind::added);
    EXPECT_EQ(AttachmentFolder::add(source(QStringLiteral("dati.tar.gz")), meeting).kind, Kind::added);
    EXPECT_EQ(AttachmentFolder::add(source(QStringLiteral("dati.tar.gz")), meeting).kind, Kind::added);

    // The sorting ignores case, which puts "dati" before "Note", and a space sorts before a dot,
    // which puts "dati.tar 1.gz" before "dati.tar.gz".
    EXPECT_EQ(names(AttachmentFolder::list(meeting)),
        QStringList({QStringLiteral("dati.tar 1.gz"),
            QStringLiteral("dati.tar.gz"),
            QStringLiteral("Note"),
            QStringLiteral("Note 1"),
            QStringLiteral("Relazione 1.pdf"),
            QStringLiteral("Relazione 2.pdf"),
            QStringLiteral("Relazione.pdf")}));
    EXPECT_EQ(readFile(AttachmentFolder::folder(meeting) + QStringLiteral("/Relazione 2.pdf")), "abc");
    // Three copies of the PDF and two of each other file make seven calls, with one line logged
    // for each.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.first(), QStringLiteral("allegato «Relazione.pdf»: scoped=true reached=true coord=- copy=-"));
}

TEST_F(AttachmentFolderTest, marksCopiesTooBigForTheCloud)
{
    // 26'214'400 bytes is 25 × 1024 × 1024, the largest size reported as plainly added. One byte
    // more is still copied in full, as the size check below shows, but is reported as addedTooBig.
    EXPECT_EQ(AttachmentFolder::add(source(QStringLiteral("a.mov"), 26'214'400), meeting).kind, Kind::added);
    EXPECT_EQ(AttachmentFolder::add(source(QStringLiteral("b.mov"), 26'214'401), meeting).kind, Kind::addedTooBig);
    EXPECT_EQ(QFileInfo(AttachmentFolder::folder(meeting) + QStringLiteral("/b.mov")).size(), 26'214'401);
}

TEST_F(AttachmentFolderTest, failedCopiesSayWhy)
{
    const auto missing = AttachmentFolder::add(tempPath(QStringLiteral("nowhere.pdf")), meeting);
    EXPECT_EQ(missing.kind, Kind::failed);
    EXPECT_FALSE(missing.message.isEmpty());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"allegato «nowhere.pdf»: scoped=true reached=true coord=- copy="));
    // A successful copy logs "copy=-", so a failed one must end with something else.
    EXPECT_FALSE(lines[0].endsWith(u"copy=-"));

    // a pipe would never finish copying
    const QString fifo = tempPath(QStringLiteral("pipe.txt"));
    // Nothing ever writes to this pipe, so opening it for a normal read would wait forever; add()
    // has to fail without trying that.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(AttachmentFolder::add(fifo, meeting).kind, Kind::failed);
    EXPECT_FALSE(AttachmentFolder::hasAny(meeting));
}

TEST_F(AttachmentFolderTest, aMeetingFolderThatWentAwayIsNotMadeAgain)
{
    // Trashed while its page was open: the file fails with a reason, and no stub appears.
    const QString gone = tempPath(QStringLiteral("root/2025-03-04_10-00-00"));
    // The path in gone is never created, so add() must fail on the missing meeting folder even
    // though the source file is there.
    const auto result = AttachmentFolder::add(source(QStringLiteral("Relazione.pdf")), gone);
    EXPECT_EQ(result.kind, Kind::failed);
    EXPECT_EQ(result.message, u"la cartella della riunione non c'è più"_qs);
    EXPECT_FALSE(QFileInfo::exists(gone));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(u"reached=false"_qs));

    // A file where "attachments" should be is no folder to copy into.
    writeFile(meeting + QStringLiteral("/attachments"), "x");
    EXPECT_EQ(AttachmentFolder::add(source(QStringLiteral("Relazione.pdf")), meeting).kind, Kind::failed);
}

TEST_F(AttachmentFolderTest, listsVisibleEntriesSorted)
{
    EXPECT_TRUE(AttachmentFolder::list(meeting).isEmpty());
    EXPECT_FALSE(AttachmentFolder::hasAny(meeting));
    const QString folder = AttachmentFolder::folder(meeting);
    // A hidden file does not count as an attachment: hasAny() stays false and list() leaves it out
    // below.
    writeFile(folder + QStringLiteral("/.DS_Store"), "x");
    EXPECT_FALSE(AttachmentFolder::hasAny(meeting));
    writeFile(folder + QStringLiteral("/b.pdf"), "x");
    writeFile(folder + QStringLiteral("/A.txt"), "x");
    EXPECT_TRUE(AttachmentFolder::hasAny(meeting));
    EXPECT_EQ(AttachmentFolder::list(meeting),
        QStringList({folder + QStringLiteral("/A.txt"), folder + QStringLiteral("/b.pdf")}));
}

TEST_F(AttachmentFolderTest, removesOnlyAttachments)
{
    const QString folder = AttachmentFolder::folder(meeting);
    writeFile(folder + QStringLiteral("/a.pdf"), "x");
    writeFile(meeting + QStringLiteral("/notes.md"), "nota");
    using Removal = AttachmentFolder::Removal;
    EXPECT_EQ(AttachmentFolder::remove(folder + QStringLiteral("/a.pdf")), Removal::removed);
    // Already gone: nothing happens.
    EXPECT_EQ(AttachmentFolder::remove(folder + QStringLiteral("/a.pdf")), Removal::missing);
    // This file exists but lies directly in the meeting folder, so it is refused because of where
    // it is.
    EXPECT_EQ(AttachmentFolder::remove(meeting + QStringLiteral("/notes.md")), Removal::refused);
    // The path starts with the attachments folder but leads to the meeting folder itself, so
    // comparing the beginning of the path would not be enough to refuse it.
    EXPECT_EQ(AttachmentFolder::remove(folder + QStringLiteral("/..")), Removal::refused);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.pdf")));
    EXPECT_TRUE(QFile::exists(meeting + QStringLiteral("/notes.md")));
    // Removing the last attachment leaves the empty folder in place.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(Attachment, iconsAndNames)
{
    // The icon follows the last extension, whatever its case: "FOTO.JPG" is a photo, while
    // "archivio.tar.gz" counts as gz and gets the general "doc". In ".png" the leading dot starts
    // the name, so there is no extension.
    const std::pair<const char *, const char *> cases[] = {{"FOTO.JPG", "photo"},
        {"a.webp", "photo"},
        {"x.pdf", "doc.richtext"},
        {"v.M4A", "waveform"},
        {"clip.mov", "film"},
        {"a.zip", "doc.zipper"},
        {"archivio.tar.gz", "doc"},
        {"LEGGIMI", "doc"},
        {".png", "doc"}};
    // No file is created at these paths, so the icon has to come from the name alone.
    for (const auto &[name, icon] : cases)
        EXPECT_EQ(Attachment::icon(QStringLiteral("/x/") + QLatin1String(name)), QLatin1String(icon)) << name;
    EXPECT_EQ(Attachment::extension(QStringLiteral("dati.tar.gz")), QStringLiteral("gz"));
    EXPECT_EQ(Attachment::nameWithoutExtension(QStringLiteral("dati.tar.gz")), QStringLiteral("dati.tar"));
    EXPECT_EQ(Attachment::nameWithoutExtension(QStringLiteral(".bashrc")), QStringLiteral(".bashrc"));
}

} // namespace
