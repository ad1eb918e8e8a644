/*
 * Checks how a user profile matches names, splits lists, builds the Italian paragraph for the AI,
 * stores its fields and keeps a photo on disk. A fixture helper ties new profiles to the shared
 * defaults and a fake image converter, so a second profile in a test reads what the first one
 * stored, as a later launch would. The paragraph test uses a defaults file of its own, and the
 * last test runs with no data folder at all.
 */
#include "Core/services/UserProfile.h"

#include "Core/base/Defaults.h"
#include "Core/services/PhotoConverter.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The eight-byte PNG signature. The fake converter puts it in front because a stored file that is
// not a PNG is read back as no photo.
const QByteArray s_png("\x89PNG\r\n\x1a\n", 8);

// Stands in for the application's image conversion: "img:" files are images, the rest is not.
class PrefixConverter final : public PhotoConverter
{
public:
    std::optional<QByteArray> pngData(const QByteArray &image) const override
    {
        if (!image.startsWith("img:"))
            return std::nullopt;
        // Drops the four prefix characters: "img:first" becomes the signature followed by "first",
        // so a test can tell which picture was stored.
        return s_png + image.mid(4);
    }
};

class UserProfileTest : public NorvaneTest
{
protected:
    Defaults &defaults() { return Defaults::shared(); }
    QString photoFile() const { return dataHome() + u"/Norvane/profile.png"_qs; }

    std::unique_ptr<UserProfile> profile()
    {
        auto made = std::make_unique<UserProfile>(defaults());
        made->setPhotoConverter(std::make_shared<PrefixConverter>());
        return made;
    }
};

TEST_F(UserProfileTest, MatchesTheNameItsFirstWordAndTheAliases)
{
    auto me = profile();
    EXPECT_FALSE(me->matchesMe(QString())); // even with an empty profile
    me->setName(u"  Lucía Bianchi\t "_qs);
    me->setAliases({u"Lu"_qs, QString(), u"Dott.ssa Bianchi"_qs});
    // Case and accents are ignored, so "lù" meets the alias "Lu". The stored name is trimmed
    // first: its first word matches alone, but the surname or a part such as "Luc" does not. The
    // empty alias must not make an empty name match.
    const QList<std::pair<QString, bool>> cases{
        {QString(), false},
        {u"lucia bianchi"_qs, true},
        {u"LUCÍA BIANCHI"_qs, true},
        {u"Lucia"_qs, true},
        {u"lucía"_qs, true},
        {u" Lucia"_qs, false}, // the given name is not trimmed
        {u"Lucia "_qs, false},
        {u"Bianchi"_qs, false},
        {u"Luc"_qs, false},
        {u"lù"_qs, true},
        {u"dott.ssa bianchi"_qs, true},
        {u"Marco"_qs, false},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(me->matchesMe(name), expected) << name.toStdString();
}

TEST_F(UserProfileTest, ListsAreSplitAtCommas)
{
    auto me = profile();
    const QString text = u" Lu ,\tLulu, ,Lu,lu , Dottoressa\t,"_qs;
    me->setAliasText(text);
    // Aliases lose only their padding and the empty entries; "Lu" and "lu" both stay, in the order
    // typed.
    EXPECT_EQ(me->aliases(), (QStringList{u"Lu"_qs, u"Lulu"_qs, u"Lu"_qs, u"lu"_qs, u"Dottoressa"_qs}));
    EXPECT_EQ(me->aliasText(), u"Lu, Lulu, Lu, lu, Dottoressa");
    // splitList also drops repeats without regard to case and keeps the first spelling, so the
    // later "Lu" and "lu" go.
    EXPECT_EQ(UserProfile::splitList(text), (QStringList{u"Lu"_qs, u"Lulu"_qs, u"Dottoressa"_qs}));
    EXPECT_EQ(UserProfile::splitList(u"Sinergia,SINERGIA,sinergia"_qs), QStringList{u"Sinergia"_qs});
    EXPECT_EQ(UserProfile::splitList(u" , ,"_qs), QStringList());
    // Line breaks are not trimmed: only spaces and tabs are.
    me->setAliasText(u"a\n, b"_qs);
    EXPECT_EQ(me->aliases(), (QStringList{u"a\n"_qs, u"b"_qs}));
}

TEST_F(UserProfileTest, TheAIParagraphIsBuiltFromTheDefaults)
{
    struct Case {
        QVariantMap values;
        bool addressByName;
        QString expected;
    };
    const QString avoid
        = u"L'utente non vuole queste parole nei testi che scrivi: «sinergia», «resiliente». Usa al loro "
          u"posto un'espressione con lo stesso significato. Restano solo dentro una citazione fra "
          u"virgolette di ciò che qualcuno ha detto."_qs;
    // A missing or blank field drops its sentence. A role of just a line break counts as blank, so
    // the company moves from "presso Acme" to its own "Azienda:" form. The description keeps its
    // own ending: "Robot" gets no full stop. Without a name, the flag to address the user by name
    // has no effect. The words to avoid come last.
    const QList<Case> cases{
        {{}, true, QString()},
        {{{u"userCompany"_qs, u" Acme "_qs}}, true, u"Azienda: Acme."_qs},
        {{{u"userRole"_qs, u"CTO"_qs}}, false, u"Ruolo: CTO."_qs},
        {{{u"userRole"_qs, u"CTO"_qs}, {u"userCompany"_qs, u"Acme"_qs}}, false, u"Ruolo: CTO presso Acme."_qs},
        {{{u"userRole"_qs, u"\n"_qs}, {u"userCompany"_qs, u"Acme"_qs}}, false, u"Azienda: Acme."_qs},
        {{{u"userCompanyDescription"_qs, u"Facciamo robot."_qs}}, true, u"Contesto dell'attività: Facciamo robot."_qs},
        {{{u"userCompanyDescription"_qs, u"Robot"_qs}}, true, u"Contesto dell'attività: Robot"_qs},
        {{{u"userName"_qs, u" Lucia \n"_qs}}, false, u"L'utente si chiama Lucia."_qs},
        {{{u"userName"_qs, u"Lucia"_qs}},
            true,
            u"L'utente si chiama Lucia. Quando ti rivolgi all'utente, chiamalo per nome."_qs},
        {{{u"userName"_qs, u"  "_qs}, {u"userRole"_qs, u"CTO"_qs}}, true, u"Ruolo: CTO."_qs},
        {{{u"userAvoidWords"_qs, QStringList{u"sinergia"_qs, u"resiliente"_qs}}}, false, avoid},
        {{{u"userName"_qs, u"Lucia"_qs},
             {u"userRole"_qs, u"CTO"_qs},
             {u"userCompany"_qs, u"Acme"_qs},
             {u"userCompanyDescription"_qs, u"Robot."_qs},
             {u"userAvoidWords"_qs, QStringList{u"sinergia"_qs, u"resiliente"_qs}}},
            true,
            u"L'utente si chiama Lucia. Ruolo: CTO presso Acme. Contesto dell'attività: Robot. Quando ti rivolgi "
            u"all'utente, chiamalo per nome. "_qs
                + avoid},
    };
    for (const Case &c : cases) {
        // Each case opens the same file, so keys left by the case before are removed first;
        // otherwise a company set earlier could turn up in a later paragraph.
        Defaults store(tempPath(u"ai.json"_qs));
        for (const QString &key : store.keys())
            store.remove(key);
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            store.set(it.key(), it.value());
        EXPECT_EQ(UserProfile::aiContext(c.addressByName, store), c.expected) << c.expected.toStdString();
    }
}

TEST_F(UserProfileTest, FieldsLiveInTheDefaultsAndReloadOnlyWhatChanged)
{
    auto me = profile();
    EXPECT_EQ(me->name(), QString());
    EXPECT_FALSE(me->firstName());
    me->setName(u" \n "_qs);
    EXPECT_FALSE(me->firstName());
    me->setName(u"  Lucia Bianchi\n"_qs);
    // The outer spaces and the line break are trimmed here, and both words stay.
    EXPECT_EQ(me->firstName(), u"Lucia Bianchi");
    me->setRole(u"CTO"_qs);
    me->setCompany(u"Acme"_qs);
    me->setBio(u"Robot"_qs);
    me->setAliasText(u"Lu, Lulu"_qs);
    me->setAvoidWords(UserProfile::splitList(u"sinergia"_qs));

    EXPECT_EQ(defaults().value(u"userName"_qs), QVariant(u"  Lucia Bianchi\n"_qs)); // as typed
    EXPECT_EQ(defaults().string(u"userRole"_qs), u"CTO");
    EXPECT_EQ(defaults().string(u"userCompany"_qs), u"Acme");
    // The bio is stored under the company description key, the one aiContext() reads.
    EXPECT_EQ(defaults().string(u"userCompanyDescription"_qs), u"Robot");
    EXPECT_EQ(defaults().stringArray(u"userAliases"_qs), (QStringList{u"Lu"_qs, u"Lulu"_qs}));
    EXPECT_EQ(defaults().stringArray(u"userAvoidWords"_qs), QStringList{u"sinergia"_qs});

    auto again = profile();
    EXPECT_EQ(again->name(), me->name());
    EXPECT_EQ(again->aliases(), me->aliases());
    EXPECT_EQ(again->avoidWords(), me->avoidWords());

    // The spies start after the setters above, so they count only what the reloads report.
    QSignalSpy names(me.get(), &UserProfile::nameChanged);
    QSignalSpy roles(me.get(), &UserProfile::roleChanged);
    QSignalSpy aliases(me.get(), &UserProfile::aliasesChanged);
    QSignalSpy words(me.get(), &UserProfile::avoidWordsChanged);
    me->reloadFromDefaults();
    EXPECT_EQ(names.count() + roles.count() + aliases.count() + words.count(), 0);

    // Sync wrote other values; a wrongly typed one reads as missing.
    defaults().set(u"userRole"_qs, u"CEO"_qs);
    // One number among the strings spoils the entire list: aliases() becomes empty rather than
    // keeping "Lu".
    defaults().set(u"userAliases"_qs, QVariantList{u"Lu"_qs, 3});
    me->reloadFromDefaults();
    EXPECT_EQ(roles.count(), 1);
    EXPECT_EQ(me->role(), u"CEO");
    EXPECT_EQ(aliases.count(), 1);
    EXPECT_EQ(me->aliases(), QStringList());
    EXPECT_EQ(names.count() + words.count(), 0);
}

TEST_F(UserProfileTest, ThePhotoIsAPngInTheSupportFolder)
{
    auto me = profile();
    EXPECT_FALSE(me->hasPhoto());
    ASSERT_TRUE(me->setPhoto(QByteArray("img:first")));
    EXPECT_EQ(readFile(photoFile()), s_png + "first");
    EXPECT_EQ(me->photo(), s_png + "first");
    EXPECT_EQ(profile()->photo(), s_png + "first"); // the next launch

    // What cannot be converted changes nothing: neither the file nor the photo shown.
    QSignalSpy changes(me.get(), &UserProfile::photoChanged);
    // These bytes lack the "img:" prefix, so the converter returns nothing and setPhoto() fails.
    EXPECT_FALSE(me->setPhoto(QByteArray("GIF89a not really")));
    writeFile(tempPath(u"broken.jpg"_qs), "\xff\xd8 broken");
    EXPECT_FALSE(me->setPhotoFromFile(tempPath(u"broken.jpg"_qs)));
    EXPECT_FALSE(me->setPhotoFromFile(tempPath(u"missing.jpg"_qs)));
    EXPECT_EQ(readFile(photoFile()), s_png + "first");
    EXPECT_EQ(me->photo(), s_png + "first");
    EXPECT_EQ(changes.count(), 0);

    // The converter sees only the bytes, so the prefix and not the .png ending makes this an
    // image.
    writeFile(tempPath(u"chosen.png"_qs), "img:chosen");
    ASSERT_TRUE(me->setPhotoFromFile(tempPath(u"chosen.png"_qs)));
    EXPECT_EQ(readFile(photoFile()), s_png + "chosen");

    // "Rimuovi": the file goes, and the next launch shows no photo.
    ASSERT_TRUE(me->setPhoto(std::nullopt));
    EXPECT_FALSE(me->hasPhoto());
    EXPECT_FALSE(QFileInfo::exists(photoFile()));
    EXPECT_FALSE(profile()->hasPhoto());

    // A file that is not a PNG is no photo.
    writeFile(photoFile(), "not an image");
    EXPECT_FALSE(profile()->hasPhoto());
}

TEST_F(UserProfileTest, WithoutADataFolderThePhotoHasNoPlace)
{
    // Where the photo could land if a missing folder were taken for the temp folder. A file may
    // already be there for other reasons, so the test compares before and after instead of
    // requiring its absence.
    const QString shared = QDir::tempPath() + u"/profile.png"_qs;
    const bool existedBefore = QFileInfo::exists(shared);
    // The second argument supplies the data folder; an empty optional means there is none, so
    // photoPath() has no value and even a convertible image is refused.
    UserProfile me(defaults(), [] { return std::optional<QString>(); });
    me.setPhotoConverter(std::make_shared<PrefixConverter>());
    EXPECT_FALSE(me.photoPath());
    EXPECT_FALSE(me.setPhoto(QByteArray("img:x")));
    EXPECT_FALSE(me.hasPhoto());
    EXPECT_EQ(QFileInfo::exists(shared), existedBefore);
}

} // namespace
