/*
 * Starts the built application as a child process with diagnostic options and compares its
 * standard output and exit code with the expected report. The fixture lays two meeting folders in
 * the test's data home, and the child inherits this process's environment with a few changes.
 * launch() turns a run into lines plus a status, while archive() captures the notes and their
 * history so that a probe can be checked for side effects. The version test builds its own
 * process, because it needs a different environment and also examines standard error.
 */
#include "tests/support/TestEnv.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The real application started with a diagnostic option, over a small archive in a home of
// its own.
class DiagnosticBinaryTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, because the folders below go under its dataHome().
        NorvaneTest::SetUp();
        m_root = dataHome() + u"/Norvane/Recordings"_qs;
        makeMeetingFolder(m_root,
            u"2026-03-03_10-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Budget Q2"})"},
                {u"notes.md"_qs, "# Budget Q2\n- [ ] Chiamare Anna\n- [X] Fatto\n"},
                {u"attachments/offerta.txt"_qs, "offerta"}});
        makeMeetingFolder(m_root,
            u"2026-03-01_09-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Debrief"})"}, {u"mynotes.md"_qs, "appunti"}});
    }

    struct Run {
        QStringList lines;
        int status = -1;
    };

    // Runs the binary to its end and returns its printed lines and exit code. A run longer than 60
    // seconds is recorded as a failure without stopping the test: gtest's fatal ASSERT macros need
    // a void function, and this one returns a value.
    Run launch(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets windows be created on a machine without a display.
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(NORVANE_BINARY));
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        (void)process.readAllStandardError();
        // Standard output is the report alone, so a script can read it as it stands.
        QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        // Output that ends in a newline splits into one extra empty entry: "a\n" gives "a" and "".
        // Only that last entry is dropped, so blank lines inside the report still count in the
        // comparison.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return {lines, process.exitCode()};
    }

    // Maps absolute path to content, hidden files included. Comparing two such maps reveals a file
    // that was added, removed or changed.
    QMap<QString, QByteArray> archive() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(dataHome() + u"/Norvane"_qs, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(u"/Recordings/"_qs) && !path.contains(u"/History/"_qs))
                continue; // the launch's own caches and locks
            files.insert(path, readFile(path));
        }
        return files;
    }

    QString m_root;
};

} // namespace

TEST_F(DiagnosticBinaryTest, ModesPrintTheirReportAndEndTheProcess)
{
    // The listing is expected newest first, with an attachment count only on the meeting that has
    // one. In the last case -noteDump stands first on the command line, yet the dossier's message
    // is the one printed.
    const struct {
        QStringList arguments;
        int status;
        QStringList lines;
    } cases[] = {
        {{u"-dossierDump"_qs, u"elenco"_qs},
            0,
            {u"Note (2):"_qs,
                u"  2026-03-03_10-00-00  Budget Q2  [1 allegati]"_qs,
                u"  2026-03-01_09-00-00  Debrief"_qs}},
        {{u"-noteDump"_qs, u"budget"_qs},
            1,
            // This build has no hosted service: no provider is chosen, and the dump says so.
            {u"════════ NOTA — Budget Q2 ════════"_qs,
                u"trascrizione: 0 caratteri · materiale di contesto: 42"_qs,
                u"momenti evidenziati: 0"_qs,
                u"AI non configurata."_qs}},
        {{u"-briefDump"_qs, u"nessuna"_qs}, 1, {u"Nessuna nota per «nessuna»."_qs}},
        {{u"-transcribeProbe"_qs, u"~/manca.wav"_qs}, 1, {u"File non trovato: "_qs + home() + u"/manca.wav"_qs}},
        // Several modes: the first in the start-up's order ends the process for all.
        {{u"-noteDump"_qs, u"nessuna"_qs, u"-dossierDump"_qs, u"zzz"_qs},
            1,
            {u"Nessuna nota trovata per «zzz». Prova: -dossierDump elenco"_qs}},
    };
    for (const auto &c : cases) {
        const Run run = launch(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.lines, c.lines) << c.arguments.join(u' ').toStdString() << "\n"
                                      << run.lines.join(u'\n').toStdString();
    }
}

TEST_F(DiagnosticBinaryTest, TheMomentsProbeLeavesTheLiveArchiveByteForByte)
{
    // A first launch writes the library's own files (the project manifest and the like).
    (void)launch({u"-momentsProbe"_qs, u"memoria"_qs});
    const QMap<QString, QByteArray> before = archive();
    for (const QString &value : {u"history"_qs, u"owner"_qs, u"roundtrip"_qs, u"scrivi"_qs}) {
        const Run run = launch({u"-momentsProbe"_qs, value});
        ASSERT_FALSE(run.lines.isEmpty()) << value.toStdString();
        EXPECT_EQ(run.lines.first(), u"════════ SONDA MOMENTI ════════"_qs);
        EXPECT_EQ(archive(), before) << value.toStdString() << "\n" << run.lines.join(u'\n').toStdString();
    }
}

TEST_F(DiagnosticBinaryTest, TheQuickBarProbeFindsThePanelReadyForTyping)
{
    const Run run = launch({u"-momentsProbe"_qs, u"barra"_qs});
    EXPECT_EQ(run.status, 0);
    // The panel's five lines close the report. With fewer lines, the start index size - 5 below
    // would be negative.
    ASSERT_GE(run.lines.size(), 5) << run.lines.join(u'\n').toStdString();
    EXPECT_EQ(run.lines.mid(run.lines.size() - 5),
        (QStringList{u"app in primo piano PRIMA: ?"_qs,
            u"app in primo piano DOPO:  Norvane   ← deve NON essere Norvane"_qs,
            u"pannello visibile: true"_qs,
            u"pannello key (riceve i tasti): true"_qs,
            u"first responder è il campo: true"_qs}))
        << run.lines.join(u'\n').toStdString();
}

TEST_F(DiagnosticBinaryTest, TheVersionModeAnswersWithoutADisplayOrABus)
{
    // With neither a display nor a session bus, anything past the version would fail the launch.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_qs);
    environment.remove(u"WAYLAND_DISPLAY"_qs);
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + home() + u"/no-bus"_qs);
    // The second list puts --version after another mode and its value, and the version must still
    // be the whole answer.
    for (const QStringList &arguments :
        {QStringList{u"--version"_qs}, QStringList{u"-noteDump"_qs, u"budget"_qs, u"--version"_qs}}) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(NORVANE_BINARY));
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(u' ').toStdString();
        // An exit code is meaningful only after a normal exit, so a crash is ruled out first.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray("Norvane " NORVANE_VERSION "\n"));
        EXPECT_EQ(process.readAllStandardError(), QByteArray());
    }
}
