/*
 * Checks the per-project term lists and syntheses through the two files that hold them on disk. A
 * case saves entries or plants raw bytes, runs one operation and reads the result back, so
 * cleaning, merging and writing are tested together. A flag in Defaults governs the import of old
 * syntheses: once it is set the import does nothing more, so it must stay unset while the target
 * file is unreadable. The same caution holds for saves and moves, which leave damaged bytes alone
 * and log one message.
 */
#include "Core/store/ProjectFiles.h"
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QJsonObject>

#include <functional>

namespace {

using ProjectFiles::ProjectSynthesis;

class ProjectFilesTest : public NorvaneTest
{
};

TEST_F(ProjectFilesTest, TermsAreTrimmedMeasuredAndFoldedOnce)
{
    const QString long41 = QString(41, u'x');
    const QString long40 = QString(40, u'y');
    // Only one of the four survives: "acme" folds to the same term as "ACME" and the first
    // spelling is kept, "X" is a single character, and 41 characters is one over the limit.
    EXPECT_EQ(ProjectFiles::cleanTerms({u"ACME"_qs, u"acme"_qs, u"X"_qs, long41}), QStringList{u"ACME"_qs});
    // Trimming and folding work together here: "Réné" loses its blanks but keeps its accents, and
    // "rene" then counts as a repeat of it. The term of 40 characters is the longest accepted. The
    // two emoji take four UTF-16 units but count as two characters, which is just enough.
    EXPECT_EQ(ProjectFiles::cleanTerms({u"  Réné \n"_qs, u"rene"_qs, long40, u"\U0001F600\U0001F600"_qs}),
        QStringList({u"Réné"_qs, long40, u"\U0001F600\U0001F600"_qs}));
    // One emoji with a skin tone is one character: too short.
    EXPECT_TRUE(ProjectFiles::cleanTerms({u"\U0001F44D\U0001F3FD"_qs}).isEmpty());

    QStringList seventy;
    for (int i = 0; i < 70; ++i)
        seventy.append(QStringLiteral("term%1").arg(i));
    // The cap keeps the first 60 terms in the order given, so the last one kept is "term59" and
    // the ten after it are dropped.
    const QStringList kept = ProjectFiles::cleanTerms(seventy);
    ASSERT_EQ(kept.size(), 60);
    EXPECT_EQ(kept.last(), u"term59");
}

TEST_F(ProjectFilesTest, SavingNoValidTermRemovesTheProject)
{
    (void)ProjectFiles::saveDictionary(u"Alpha"_qs, {u"ACME"_qs, u"Globex"_qs});
    (void)ProjectFiles::saveDictionary(u"Beta"_qs, {u"Initech"_qs});
    EXPECT_EQ(ProjectFiles::readDictionary().value(u"Alpha"_qs), QStringList({u"ACME"_qs, u"Globex"_qs}));

    (void)ProjectFiles::saveDictionary(u"Alpha"_qs, {u"X"_qs, u" "_qs});
    // "X" is too short and the blank trims to nothing, so the cleaned list is empty and the entry
    // goes instead of staying with no terms. Both projects live in one file, so Beta must come
    // through the rewrite intact.
    const ProjectFiles::Dictionary after = ProjectFiles::readDictionary();
    EXPECT_FALSE(after.contains(u"Alpha"_qs));
    EXPECT_EQ(after.value(u"Beta"_qs), QStringList{u"Initech"_qs});
}

TEST_F(ProjectFilesTest, MovingProjectFilesMergesTermsAndReplacesTheSynthesis)
{
    ProjectFiles::Dictionary dictionary;
    dictionary.insert(u"Old"_qs, {u"x"_qs, u"y"_qs});
    dictionary.insert(u"New"_qs, {u"y"_qs, u"z"_qs});
    // Written directly because saveDictionary would clean away these one-letter terms.
    ASSERT_TRUE(ProjectFiles::writeDictionary(dictionary));
    ProjectFiles::saveSynthesis(u"Old"_qs, u"old text"_qs, u"sig-old"_qs);
    ProjectFiles::saveSynthesis(u"New"_qs, u"new text"_qs, u"sig-new"_qs);

    ProjectFiles::moveProjectFiles(u"Old"_qs, u"New"_qs);
    const ProjectFiles::Dictionary moved = ProjectFiles::readDictionary();
    EXPECT_FALSE(moved.contains(u"Old"_qs));
    // The target's own terms come first in their order, then those of the source it lacks: y, z
    // from "New", then x from "Old", whose y is already there.
    EXPECT_EQ(moved.value(u"New"_qs), QStringList({u"y"_qs, u"z"_qs, u"x"_qs}));
    const ProjectFiles::Syntheses syntheses = ProjectFiles::readSyntheses();
    EXPECT_FALSE(syntheses.contains(u"Old"_qs));
    // Two texts cannot be merged, so the moved synthesis wins over the one already under "New".
    // The struct takes the signature first, while saveSynthesis takes the text first.
    EXPECT_EQ(syntheses.value(u"New"_qs), (ProjectSynthesis{u"sig-old"_qs, u"old text"_qs}));
}

TEST_F(ProjectFilesTest, MovingWithoutEntriesWritesNothing)
{
    ProjectFiles::moveProjectFiles(u"Old"_qs, u"New"_qs);
    EXPECT_FALSE(QFile::exists(ProjectFiles::dictionaryPath()));
    EXPECT_FALSE(QFile::exists(ProjectFiles::synthesisPath()));

    // An undecodable file counts as empty and is left as it is.
    writeFile(ProjectFiles::synthesisPath(), R"({"Old":{"sig":"s"}})");
    ProjectFiles::moveProjectFiles(u"Old"_qs, u"New"_qs);
    // The entry has a signature but no text, so it does not decode as a synthesis. Comparing the
    // raw bytes would also catch a rewrite that only changed the formatting.
    EXPECT_EQ(readFile(ProjectFiles::synthesisPath()), QByteArray(R"({"Old":{"sig":"s"}})"));
}

TEST_F(ProjectFilesTest, OldSynthesesMoveIntoTheFileOnce)
{
    Defaults &defaults = Defaults::shared();
    const auto synthesisData = [](const char *sig, const char *text) {
        return Json::write(QJsonObject{{u"sig"_qs, QString::fromUtf8(sig)}, {u"text"_qs, QString::fromUtf8(text)}});
    };
    // Project names with "/" and "." stay whole inside the flat keys.
    defaults.set(u"proj.syn.Clienti/Nord"_qs, synthesisData("s1", "nord"));
    defaults.set(u"proj.syn.v1.2"_qs, synthesisData("s2", "versione"));
    defaults.set(u"proj.syn.Kept"_qs, synthesisData("s3", "from defaults"));
    // This value is text where JSON bytes are expected, and the next one lacks its "text" key.
    // Both must be skipped without stopping the import of the others.
    defaults.set(u"proj.syn.Text"_qs, u"not data"_qs);
    defaults.set(u"proj.syn.Broken"_qs, QByteArray(R"({"sig":"only"})"));
    // Saved before the import runs, so "Kept" exists in both places and the entry in the file must
    // win over the one in Defaults.
    ProjectFiles::saveSynthesis(u"Kept"_qs, u"from file"_qs, u"file-sig"_qs);

    ProjectFiles::migrateSynthesisToFileIfNeeded();
    const ProjectFiles::Syntheses syntheses = ProjectFiles::readSyntheses();
    // Five old keys give three entries: "Clienti/Nord", "v1.2" and "Kept". "Text" and "Broken" add
    // nothing.
    EXPECT_EQ(syntheses.size(), 3);
    EXPECT_EQ(syntheses.value(u"Clienti/Nord"_qs), (ProjectSynthesis{u"s1"_qs, u"nord"_qs}));
    EXPECT_EQ(syntheses.value(u"v1.2"_qs), (ProjectSynthesis{u"s2"_qs, u"versione"_qs}));
    EXPECT_EQ(syntheses.value(u"Kept"_qs), (ProjectSynthesis{u"file-sig"_qs, u"from file"_qs}));
    EXPECT_EQ(defaults.boolean(u"synthesisSyncedOnce"_qs), true);
    EXPECT_TRUE(defaults.contains(u"proj.syn.Clienti/Nord"_qs)); // the old keys stay

    // After the first run nothing is read or written.
    QFile::remove(ProjectFiles::synthesisPath());
    // The old keys are still in Defaults, so only the flag keeps this second run from creating the
    // file again.
    ProjectFiles::migrateSynthesisToFileIfNeeded();
    EXPECT_FALSE(QFile::exists(ProjectFiles::synthesisPath()));
}

TEST_F(ProjectFilesTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    QStringList log;
    Log::setSinkForTests([&log](Log::Area area, const QString &text) { log.append(Log::prefix(area) + text); });
    const QByteArray notJson("{\"Alpha\": [\"ACME\"");
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 cannot continue it, so the text fails to
    // decode although the JSON around it is well formed.
    const QByteArray notUtf8("{\"Alpha\": [\"\xC3\x28\"]}");
    // Valid JSON of the wrong shape for both files: a project holds a plain string, not a list of
    // terms or a synthesis object.
    const QByteArray wrongShape(R"({"Alpha":"ACME"})");

    struct Case {
        const char *name;
        QString (*path)();
        std::function<void()> write;
    };
    const QList<Case> cases{
        {"save terms",
            ProjectFiles::dictionaryPath,
            [] { (void)ProjectFiles::saveDictionary(u"Beta"_qs, {u"Initech"_qs}); }},
        {"move terms", ProjectFiles::dictionaryPath, [] { ProjectFiles::moveProjectFiles(u"Alpha"_qs, u"Beta"_qs); }},
        {"save synthesis",
            ProjectFiles::synthesisPath,
            [] { ProjectFiles::saveSynthesis(u"Beta"_qs, u"testo"_qs, u"sig"_qs); }},
        {"move synthesis",
            ProjectFiles::synthesisPath,
            [] { ProjectFiles::moveProjectFiles(u"Alpha"_qs, u"Beta"_qs); }},
    };
    for (const Case &c : cases) {
        for (const QByteArray &damaged : {notJson, notUtf8, wrongShape}) {
            SCOPED_TRACE(std::string(c.name) + ": " + damaged.toStdString());
            writeFile(c.path(), damaged);
            log.clear();
            c.write();
            EXPECT_EQ(readFile(c.path()), damaged);
            // The move looks at both files: only the damaged one says so.
            EXPECT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
            // A move reads both files, so a damaged one left behind would add a second message to
            // a later case.
            QFile::remove(c.path());
        }
    }

    // The one-time move of old syntheses waits for a readable file, then runs.
    Defaults::shared().set(u"proj.syn.Alpha"_qs,
        Json::write(QJsonObject{{u"sig"_qs, u"s"_qs}, {u"text"_qs, u"vecchia"_qs}}));
    writeFile(ProjectFiles::synthesisPath(), notJson);
    ProjectFiles::migrateSynthesisToFileIfNeeded();
    EXPECT_EQ(readFile(ProjectFiles::synthesisPath()), notJson);
    // Setting the flag after a failed read would lose the old synthesis for good, since later runs
    // would stop at the flag.
    EXPECT_FALSE(Defaults::shared().contains(u"synthesisSyncedOnce"_qs));
    QFile::remove(ProjectFiles::synthesisPath());
    ProjectFiles::migrateSynthesisToFileIfNeeded();
    EXPECT_EQ(ProjectFiles::readSyntheses().value(u"Alpha"_qs), (ProjectSynthesis{u"s"_qs, u"vecchia"_qs}));

    // The sink holds a reference to the local list, so it must be taken out before the list is
    // destroyed.
    Log::setSinkForTests({});
}

} // namespace
