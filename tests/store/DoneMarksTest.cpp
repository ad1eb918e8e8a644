/*
 * Checks the two text steps that keep action checkboxes consistent when a note is written anew.
 * mergeDoneState() takes the new text and the path of the old note, ticks the new actions that
 * match done ones and adds the done ones left without a match. normalizeActionCheckboxes() works
 * on text alone and turns plain bullets under an Azioni heading into open actions. Both results
 * are compared character by character, so spacing, blank lines and the final line break count as
 * well.
 */
#include "Core/store/MeetingStore.h"
#include "tests/support/TestEnv.h"

#include <QDate>

namespace {

class DoneMarksTest : public NorvaneTest
{
protected:
    // The merge of `newText` over an old note holding `oldText` (none: no old file).
    QString merged(const QString &newText, const std::optional<QByteArray> &oldText)
    {
        const QString file = tempPath(u"notes.md"_qs);
        // The file name is the same for every case, so an old note from the previous one has to go
        // first; otherwise the case without an old note would merge against it.
        QFile::remove(file);
        if (oldText)
            writeFile(file, *oldText);
        return MeetingStore::mergeDoneState(newText, file);
    }
};

TEST_F(DoneMarksTest, DoneActionsTickTheirBestMatchOrAreCarried)
{
    // 15/03 is written without a year and the expected date takes the current one, so it is worked
    // out at run time.
    const QString year = QString::number(QDate::currentDate().year());
    struct Case {
        const char *what;
        // Raw bytes, because one case holds 0xff, which is not UTF-8 and makes the merge leave the
        // new text as it is.
        std::optional<QByteArray> old;
        QString newText;
        QString expected;
    };
    // Equal keys go before shared words: Inviare verbale cliente claims its identical line
    // although the longer action stands first in the old note, and the longer one is carried.
    // Sharing inviare and verbale is enough for a three-word action, but sharing preparare and
    // budget is not for a five-word one. A new line pairs with one old action at most, so of two
    // equal done actions the second is carried.
    const Case cases[] = {
        {"no previous note", std::nullopt, u"# T\n- [ ] A  b\n\n"_qs, u"# T\n- [ ] A  b\n\n"_qs},
        {"old note not UTF-8", QByteArray("- [x] Inviare \xff"), u"- [ ] Inviare"_qs, u"- [ ] Inviare"_qs},
        {"open actions are never carried", QByteArray("- [ ] Chiamare Rossi\n"), u"# T"_qs, u"# T"_qs},
        {"upper-case X is done; equal keys ignore owner and time labels",
            QByteArray("  - [X] **Anna** – Inviare il verbale al cliente [03:12]\n"),
            u"## Azioni\n  - [ ] **Didar** – Inviare il verbale al cliente"_qs,
            u"## Azioni\n  - [x] **Didar** – Inviare il verbale al cliente"_qs},
        {"a placeholder owner is ignored and the new line's date wins",
            QByteArray("- [x] Da definire: Preparare il budget 📅 2025-01-01"),
            u"- [ ] Preparare il budget 📅 2025-03-20"_qs,
            u"- [x] Preparare il budget 📅 2025-03-20"_qs},
        {"the ticked line is written in the standard form",
            QByteArray("- [x] Testo"),
            u"- [ ] Testo entro il 15/03 ⏳"_qs,
            u"- [x] Testo ⏳ 📅 "_qs + year + u"-03-15"_qs},
        {"two shared words cover a short action",
            QByteArray("- [x] Inviare verbale cliente"),
            u"- [ ] Inviare il verbale entro venerdì"_qs,
            u"- [x] Inviare il verbale entro venerdì"_qs},
        {"two shared words are too few for long actions",
            QByteArray("- [x] Preparare budget marketing trimestre vendite"),
            u"## Azioni\n- [ ] Preparare budget nuovo progetto annuale campagna"_qs,
            u"## Azioni\n- [ ] Preparare budget nuovo progetto annuale campagna\n"
            u"- [x] Preparare budget marketing trimestre vendite"_qs},
        {"one shared word is never enough",
            QByteArray("- [x] Rivedere budget"),
            u"## Azioni\n- [ ] Approvare budget"_qs,
            u"## Azioni\n- [ ] Approvare budget\n- [x] Rivedere budget"_qs},
        {"a key without tokens only matches itself",
            QByteArray("- [x] Fai la PR\n- [x] Fai il PR"),
            u"## Azioni\n- [ ] fai la pr"_qs,
            u"## Azioni\n- [x] fai la pr\n- [x] Fai il PR"_qs},
        {"two identical done actions, one new line",
            QByteArray("- [x] Chiamare Rossi\n- [x] Chiamare Rossi"),
            u"## Azioni\n- [ ] Chiamare Rossi"_qs,
            u"## Azioni\n- [x] Chiamare Rossi\n- [x] Chiamare Rossi"_qs},
        {"equal keys win over any overlap",
            QByteArray("- [x] Inviare verbale cliente Rossi\n- [x] Inviare verbale cliente"),
            u"## Azioni\n- [ ] Inviare verbale cliente"_qs,
            u"## Azioni\n- [x] Inviare verbale cliente\n- [x] Inviare verbale cliente Rossi"_qs},
        {"an already done match stays as written and uses up its partner",
            QByteArray("- [x] Chiamare Rossi 📅 2025-01-01"),
            u"- [X]   Chiamare Rossi"_qs,
            u"- [X]   Chiamare Rossi"_qs},
        {"carried lines go above the blank lines ending the section, without indentation",
            QByteArray("# Vecchia\n   - [x] **Anna** – Ordinare carta ⏳ 📅 2025-02-02\n"),
            u"# T\n## Azioni\n- [ ] Altro\n\n  \n## Note\ntesto"_qs,
            u"# T\n## Azioni\n- [ ] Altro\n- [x] **Anna** – Ordinare carta ⏳ 📅 2025-02-02\n\n  \n## Note\ntesto"_qs},
        {"a repeated Azioni heading does not end the section",
            QByteArray("- [x] Ordinare carta"),
            u"## Azioni\n- [ ] Uno\n### Azioni\n- [ ] Due\n\n## Fine"_qs,
            u"## Azioni\n- [ ] Uno\n### Azioni\n- [ ] Due\n- [x] Ordinare carta\n\n## Fine"_qs},
        {"an empty section takes the lines right after its heading",
            QByteArray("- [x] Ordinare carta"),
            u"### Azioni\n\n\n## Fine"_qs,
            u"### Azioni\n- [x] Ordinare carta\n\n\n## Fine"_qs},
        {"without an Azioni heading a section is added at the end",
            QByteArray("- [x] Ordinare carta"),
            u"## Azioni e prossimi passi\n- [ ] Altro"_qs,
            u"## Azioni e prossimi passi\n- [ ] Altro\n\n## Azioni\n- [x] Ordinare carta"_qs},
        {"a text ending in a line break gets no second blank line",
            QByteArray("- [x] Ordinare carta"),
            u"# T\n"_qs,
            u"# T\n\n## Azioni\n- [x] Ordinare carta"_qs},
        {"an indented or lower-case heading is no Azioni heading",
            QByteArray("- [x] Ordinare carta"),
            u" ## Azioni\n## azioni"_qs,
            u" ## Azioni\n## azioni\n\n## Azioni\n- [x] Ordinare carta"_qs},
    };
    // Carried lines go to the end of the Azioni section, before its trailing blank lines. Where no
    // such heading exists, one is added after a single blank line: a text without a final line
    // break gets two breaks, a text ending in one gets one more.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(merged(c.newText, c.old), c.expected);
    }
}

TEST_F(DoneMarksTest, PlainBulletsOfAzioniSectionsBecomeOpenActions)
{
    // Converted bullets keep their indentation but get a dash and one space, so a star or extra
    // spaces are normalized. Existing boxes, numbered lines and empty bullets stay as they are.
    // [y] is no checkbox, hence it becomes the text of a new open action. The indented #Non titolo
    // is no heading and leaves the section open for Ancora, while Azioni e altro is another
    // heading and ends it.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"## Azioni\n* Chiamare il fornitore\n  - Verificare i costi\n- [x] Fatto\n- [ ] Aperta\n1. Primo punto\n- \n"_qs,
            u"## Azioni\n- [ ] Chiamare il fornitore\n  - [ ] Verificare i costi\n- [x] Fatto\n- [ ] Aperta\n"
            u"1. Primo punto\n- \n"_qs},
        {u"- Fuori\n## Decisioni\n- Resta\n### Azioni\n-   Spazi\n## Azioni e altro\n- Resta"_qs,
            u"- Fuori\n## Decisioni\n- Resta\n### Azioni\n- [ ] Spazi\n## Azioni e altro\n- Resta"_qs},
        {u"## Azioni\n- [X] Fatta\n- [y] Quadre\n-[ ] Attaccata\n #Non titolo\n- Ancora"_qs,
            u"## Azioni\n- [X] Fatta\n- [ ] [y] Quadre\n-[ ] Attaccata\n #Non titolo\n- [ ] Ancora"_qs},
        {u""_qs, u""_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(MeetingStore::normalizeActionCheckboxes(c.text), c.expected);
    }
}

} // namespace
