#include "app/shell/DesktopEntry.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class DesktopEntryTest : public NorvaneTest
{
protected:
    // An unpacked package's own entry and icon, as its install rules lay them out.
    QString installation(const QString &name, bool withEntry = true)
    {
        const QString root = home() + u"/.local/opt/"_qs + name + u"/Norvane"_qs;
        writeFile(root + u"/bin/norvane"_qs, "#!/bin/sh\n");
        if (withEntry)
            writeFile(root + u"/share/applications/norvane.desktop"_qs,
                readFile(QStringLiteral(NORVANE_SOURCE_DIR "/resources/norvane.desktop")));
        writeFile(root + u"/share/icons/hicolor/scalable/apps/norvane.svg"_qs, "<svg/>");
        writeFile(root + u"/share/icons/hicolor/symbolic/apps/norvane-recording-symbolic.svg"_qs, "<svg id='r'/>");
        return root;
    }
    QString iconPath() const { return dataHome() + u"/icons/hicolor/scalable/apps/norvane.svg"_qs; }
};

// The application writes the Exec line as the developers' script does, for every kind of path.
TEST_F(DesktopEntryTest, TheExecLineIsTheOneTheScriptWrites)
{
    const QString templateText
        = QString::fromUtf8(readFile(QStringLiteral(NORVANE_SOURCE_DIR "/resources/norvane.desktop")));
    for (const QString &program : {u"/home/anna/.local/opt/Norvane/bin/norvane"_qs,
             u"/home/anna/My Apps/Norvane/bin/norvane"_qs,
             u"/opt/a\"b$c`d\\e/norvane"_qs,
             u"/opt/100%/norvane"_qs,
             u"/opt/~x/it's/norvane"_qs}) {
        const QString out = tempPath(u"script.desktop"_qs);
        QProcess script;
        script.start(u"bash"_qs, {QStringLiteral(NORVANE_SOURCE_DIR "/scripts/desktop-entry"), program, out});
        ASSERT_TRUE(script.waitForFinished(10000));
        ASSERT_EQ(script.exitCode(), 0) << qPrintable(program);
        const std::optional<QString> text = DesktopEntry::entryText(templateText, program);
        ASSERT_TRUE(text) << qPrintable(program);
        EXPECT_EQ(*text, QString::fromUtf8(readFile(out))) << qPrintable(program);
    }
    EXPECT_FALSE(DesktopEntry::entryText(templateText, u"/opt/a\nExec=evil/norvane"_qs));
    EXPECT_FALSE(DesktopEntry::entryText(u"[Desktop Entry]\nName=Norvane\n"_qs, u"/opt/norvane"_qs));
}

// The entry the desktop lists passes its validator without a word: one main category, so menus
// list it once.
TEST_F(DesktopEntryTest, TheEntryValidatesWithoutHints)
{
    if (QStandardPaths::findExecutable(u"desktop-file-validate"_qs).isEmpty()) {
        NORVANE_SKIP_WITHOUT("desktop-file-validate is not installed (desktop-file-utils)");
    }
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(u"desktop-file-validate"_qs, {QStringLiteral(NORVANE_SOURCE_DIR "/resources/norvane.desktop")});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAll().trimmed(), QByteArray());
}

TEST_F(DesktopEntryTest, EachStartPointsTheEntryAndTheIconAtTheInstallation)
{
    // A build tree's entry, as scripts/run leaves it, goes over to the unpacked package.
    writeFile(DesktopEntry::entryPath(), "[Desktop Entry]\nName=Norvane\nExec=/work/build/app/app/norvane %u\n");
    const QString first = installation(u"a"_qs);
    ASSERT_TRUE(DesktopEntry::pointAt(first));
    EXPECT_TRUE(DesktopEntry::entryPath().startsWith(dataHome() + u"/applications/"_qs));
    const QByteArray entry = readFile(DesktopEntry::entryPath());
    EXPECT_TRUE(entry.contains(QByteArray("\nExec=" + QFile::encodeName(first) + "/bin/norvane %u\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/norvane;\n"));
    EXPECT_EQ(readFile(iconPath()), "<svg/>");
    // The status item's symbolic icons go along, for the panel to find by name.
    EXPECT_EQ(readFile(dataHome() + u"/icons/hicolor/symbolic/apps/norvane-recording-symbolic.svg"_qs),
        "<svg id='r'/>");

    // An unchanged entry is left as it is.
    const QDateTime written = QFileInfo(DesktopEntry::entryPath()).lastModified();
    {
        QFile file(DesktopEntry::entryPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(DesktopEntry::pointAt(first));
    EXPECT_EQ(QFileInfo(DesktopEntry::entryPath()).lastModified(), written.addSecs(-60));

    // Another installation, with a path the format must quote, takes the entry over.
    const QString second = installation(u"b c"_qs);
    ASSERT_TRUE(DesktopEntry::pointAt(second));
    EXPECT_TRUE(readFile(DesktopEntry::entryPath())
                    .contains(QByteArray("\nExec=\"" + QFile::encodeName(second) + "/bin/norvane\" %u\n")));

    // An installation without its own entry changes nothing.
    const QByteArray before = readFile(DesktopEntry::entryPath());
    EXPECT_FALSE(DesktopEntry::pointAt(installation(u"bare"_qs, false)));
    EXPECT_EQ(readFile(DesktopEntry::entryPath()), before);
}

} // namespace
