// The people's name variants under merges, detaches and reloads in any order, from no file or
// from one written elsewhere: every folded spelling belongs to one person, a merge joins the name
// to the target's person or changes nothing, a detach leaves the name a person of its own, and the
// file reads back as the groups.
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/store/PeopleDirectory.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QHash>

#include <cstddef>
#include <cstdint>

namespace {

QString s_file;

class Recipe
{
public:
    Recipe(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool done() const { return m_at >= m_size; }
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint8_t peek() const { return m_at < m_size ? m_data[m_at] : 0; }

    // Spellings that fold together and apart; past them, a short name of letters that fold
    // in unusual ways.
    QString name()
    {
        static const QStringList names = {u"Marco"_qs,
            u"marco"_qs,
            u"MARCO"_qs,
            u"Márco"_qs,
            u"Marchino"_qs,
            u"marchino"_qs,
            u"Luca"_qs,
            u"luca"_qs,
            u"Lu"_qs,
            u"Élodie"_qs,
            u"elodie"_qs,
            u"Anna Bianchi"_qs,
            u"anna bianchi"_qs,
            u"Anna"_qs};
        const uint8_t pick = next();
        if (pick < 0xf0)
            return names.at(pick % names.size());
        static const QString letters = u"aAeEéÉ .ßſkK\u212Ass"_qs;
        QString out;
        const int length = 1 + next() % 6;
        for (int i = 0; i < length; ++i)
            out += letters.at(next() % letters.size());
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

QString describe(const PeopleDirectory::Groups &groups)
{
    QString out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        out += it.key() + u": "_qs + it.value().join(u", "_qs) + u"; "_qs;
    return out;
}

// Each folded spelling, key or variant, is one person's, once.
void checkOwnership(const PeopleDirectory &people, const QString &step)
{
    QHash<QString, QString> owner;
    const PeopleDirectory::Groups &groups = people.groups();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        QStringList spellings{it.key()};
        spellings += it.value();
        for (const QString &spelling : std::as_const(spellings)) {
            const QString folded = TextKit::fold(spelling);
            if (owner.contains(folded))
                Fuzz::fail("people-merge", "a spelling belongs to two people", step + u" → "_qs + describe(groups));
            owner.insert(folded, it.key());
        }
        if (it.value().isEmpty())
            Fuzz::fail("people-merge", "a person kept with no variants", step + u" → "_qs + describe(groups));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::isolate();
    s_file = Storage::recordingsDirectory() + u"/_people.json"_qs;
    return 0;
}

// A file written elsewhere (another computer's sync, a hand edit): any groups, a spelling
// possibly under two people or a person's own name listed under another.
void plantFile(Recipe &recipe)
{
    PersonGroupsFile::Groups planted;
    const int people = recipe.next() % 5;
    for (int i = 0; i < people; ++i) {
        QStringList variants;
        const int count = recipe.next() % 4;
        for (int v = 0; v < count; ++v)
            variants.append(recipe.name());
        planted.insert(recipe.name(), variants);
    }
    QFile file(s_file);
    if (file.open(QIODevice::WriteOnly))
        file.write(PersonGroupsFile::bytes(planted));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile::remove(s_file);
    Recipe recipe(data, size);
    // Marked by a first byte of its own, so that inputs without one mean what they did before.
    if (recipe.peek() == 0xfe) {
        recipe.next();
        plantFile(recipe);
    }
    PeopleDirectory people({}, {});
    people.load();
    checkOwnership(people, u"load"_qs);
    for (int steps = 0; steps < 64 && !recipe.done(); ++steps) {
        const PeopleDirectory::Groups before = people.groups();
        switch (recipe.next() % 4) {
        case 0:
        case 1: {
            const QString name = recipe.name();
            const QString into = recipe.name();
            const QString step = u"merge "_qs + name + u" into "_qs + into;
            const QString target = people.canonicalName(into);
            const StoreResult result = people.merge(name, into);
            checkOwnership(people, step);
            if (!result && people.groups() != before)
                Fuzz::fail("people-merge", "a refused merge changed the groups", step);
            if (result && !TextKit::foldedEquals(people.canonicalName(name), target))
                Fuzz::fail("people-merge",
                    "a merge left the name with another person",
                    step + u" → "_qs + describe(people.groups()));
            // The variants the name's own group had go with it.
            for (auto it = before.cbegin(); result && it != before.cend(); ++it) {
                if (!TextKit::foldedEquals(it.key(), name))
                    continue;
                for (const QString &variant : it.value())
                    if (!TextKit::foldedEquals(people.canonicalName(variant), target))
                        Fuzz::fail("people-merge",
                            "a merge split a person",
                            step + u" → "_qs + describe(people.groups()));
            }
            break;
        }
        case 2: {
            const QString alias = recipe.name();
            const QString step = u"detach "_qs + alias;
            (void)people.unmerge(alias);
            checkOwnership(people, step);
            if (people.aliasMap().contains(TextKit::fold(alias)))
                Fuzz::fail("people-merge",
                    "a detached name still has a person",
                    step + u" → "_qs + describe(people.groups()));
            break;
        }
        default: {
            PeopleDirectory again({}, {});
            again.load();
            if (again.groups() != people.groups())
                Fuzz::fail("people-merge",
                    "the file reads back as other groups",
                    describe(people.groups()) + u" ≠ "_qs + describe(again.groups()));
        }
        }
    }
    return 0;
}
