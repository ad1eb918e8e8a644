/*
 * Checks how the stored settings for the app language and the transcription language are read,
 * resolved to codes and written back. The parameterized tests put one stored value into the shared
 * Defaults and compare what the reading functions return; an absent value is expressed by not
 * writing the key. Values that do not match exactly fall back to the system or automatic choice. A
 * last test covers the application version and its fallback.
 */
#include "Core/ai/AppLanguage.h"
#include "Core/ai/AppVersion.h"
#include "Core/ai/TranscriptionLanguage.h"
#include "Core/base/Defaults.h"
#include "tests/ai/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>

namespace {

struct StoredLanguage {
    QVariant stored; // invalid: absent
    AppLanguage expected;

    // GoogleTest calls this to print the parameter, so a failing case shows its stored value
    // instead of raw bytes.
    friend void PrintTo(const StoredLanguage &c, std::ostream *out) { *out << c.stored.toString().toStdString(); }
};

class AppLanguageCurrentTest : public NorvaneTest, public ::testing::WithParamInterface<StoredLanguage>
{
};

TEST_P(AppLanguageCurrentTest, MatchesRawValuesExactly)
{
    // An invalid variant leaves the key unset, which is the case of a first start without a
    // choice.
    if (GetParam().stored.isValid())
        Defaults::shared().set(QStringLiteral("appLanguage"), GetParam().stored);
    EXPECT_EQ(AppLanguages::current(), GetParam().expected);
}

// Matching is exact: "EN" in capitals, " en" with a leading space and the unsupported "de" all
// read as system. So do values of another type, such as a boolean or a list that contains "en".
INSTANTIATE_TEST_SUITE_P(Stored,
    AppLanguageCurrentTest,
    ::testing::Values(StoredLanguage{QVariant(), AppLanguage::system},
        StoredLanguage{QStringLiteral("it"), AppLanguage::it},
        StoredLanguage{QStringLiteral("en"), AppLanguage::en},
        StoredLanguage{QStringLiteral("system"), AppLanguage::system},
        StoredLanguage{QStringLiteral("EN"), AppLanguage::system},
        StoredLanguage{QStringLiteral("de"), AppLanguage::system},
        StoredLanguage{QStringLiteral(" en"), AppLanguage::system},
        StoredLanguage{true, AppLanguage::system},
        StoredLanguage{QVariantList{QStringLiteral("en")}, AppLanguage::system}));

// One combination of a stored choice and the list of preferred languages, with the code both
// should lead to.
struct Resolution {
    QString appLanguage; // empty: absent
    QStringList preferred;
    QString expected;

    friend void PrintTo(const Resolution &c, std::ostream *out)
    {
        *out << c.appLanguage.toStdString() << '|' << c.preferred.join(QLatin1Char(',')).toStdString();
    }
};

class ResolvedCodeTest : public NorvaneTest, public ::testing::WithParamInterface<Resolution>
{
};

TEST_P(ResolvedCodeTest, FollowsTheChoiceThenTheFirstPreferredLanguage)
{
    const Resolution &c = GetParam();
    // The key is left unset for an empty choice, so that case tests absence and not an empty
    // stored string.
    if (!c.appLanguage.isEmpty())
        Defaults::shared().set(QStringLiteral("appLanguage"), c.appLanguage);
    Defaults::shared().set(QStringLiteral("AppleLanguages"), QVariant(c.preferred));
    const AppLanguage current = AppLanguages::current();
    // A stored "it" or "en" decides by itself. With system, only the first preferred language
    // counts: English in any region gives "en" and everything else "it". So "de-DE" followed by
    // "en-US" gives "it", although English is in the list.
    EXPECT_EQ(AppLanguages::resolvedCode(current), c.expected);
    // Whisper gets the same code as the interface, including the fallback to Italian.
    EXPECT_EQ(AppLanguages::whisperCode(current), c.expected);
}

// In the last case "EN" is no valid choice and reads as system, and French then leads to "it". Had
// it been taken as English, the result would be "en".
INSTANTIATE_TEST_SUITE_P(Cases,
    ResolvedCodeTest,
    ::testing::Values(Resolution{{}, {QStringLiteral("en-GB"), QStringLiteral("it-IT")}, QStringLiteral("en")},
        Resolution{{}, {QStringLiteral("en")}, QStringLiteral("en")},
        Resolution{{}, {QStringLiteral("de-DE"), QStringLiteral("en-US")}, QStringLiteral("it")},
        Resolution{{}, {QStringLiteral("it-IT")}, QStringLiteral("it")},
        Resolution{QStringLiteral("system"), {QStringLiteral("en-US")}, QStringLiteral("en")},
        Resolution{QStringLiteral("it"), {QStringLiteral("en-US")}, QStringLiteral("it")},
        Resolution{QStringLiteral("en"), {QStringLiteral("it-IT")}, QStringLiteral("en")},
        Resolution{QStringLiteral("EN"), {QStringLiteral("fr-FR")}, QStringLiteral("it")}));

class AppLanguageTest : public NorvaneTest
{
};

TEST_F(AppLanguageTest, ResolvingAnotherChoiceThanTheStoredOneUsesTheSameRule)
{
    // The stored choice is Italian, but system is passed in. The result "en" for "en-AU" shows
    // that the argument counts and not the stored value, and "es-ES" then takes the fallback to
    // "it".
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("it"));
    Defaults::shared().set(QStringLiteral("AppleLanguages"), QVariant(QStringList{QStringLiteral("en-AU")}));
    EXPECT_EQ(AppLanguages::resolvedCode(AppLanguage::system), QStringLiteral("en"));
    Defaults::shared().set(QStringLiteral("AppleLanguages"), QVariant(QStringList{QStringLiteral("es-ES")}));
    EXPECT_EQ(AppLanguages::resolvedCode(AppLanguage::system), QStringLiteral("it"));
}

TEST_F(AppLanguageTest, SetStoresTheChoiceAndTheInterfaceLanguages)
{
    // An explicit language is stored twice: as the choice itself and as the only entry of the
    // preferred languages.
    AppLanguages::set(AppLanguage::en);
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("appLanguage")), QStringLiteral("en"));
    EXPECT_EQ(Defaults::shared().stringArray(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("en")});

    AppLanguages::set(AppLanguage::it);
    EXPECT_EQ(Defaults::shared().stringArray(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("it")});

    AppLanguages::set(AppLanguage::system);
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("appLanguage")), QStringLiteral("system"));
    // Returning to system has to remove the list written for the earlier choice. If it stayed,
    // resolving system would still find that language in first place.
    EXPECT_FALSE(Defaults::shared().contains(QStringLiteral("AppleLanguages")));
    EXPECT_EQ(AppLanguages::current(), AppLanguage::system);
}

TEST_F(AppLanguageTest, RawValuesRoundTripInOrder)
{
    const QList<AppLanguage> all = AppLanguages::allCases();
    // The order is part of the check, not just the set of values.
    ASSERT_EQ(all, (QList<AppLanguage>{AppLanguage::system, AppLanguage::it, AppLanguage::en}));
    for (AppLanguage language : all)
        EXPECT_EQ(AppLanguages::fromRaw(AppLanguages::rawValue(language)), language);
    // An unknown raw value gives no language here; the fallback to system belongs to current().
    EXPECT_FALSE(AppLanguages::fromRaw(QStringLiteral("fr")));
}

// A stored value with everything derived from it: the language, the code for Whisper, the speech
// locale and the label. The two codes are optional because the automatic choice has neither.
struct TranscriptionCase {
    QVariant stored;
    TranscriptionLanguage expected;
    std::optional<QString> whisper;
    std::optional<QString> locale;
    QString label;

    friend void PrintTo(const TranscriptionCase &c, std::ostream *out) { *out << c.stored.toString().toStdString(); }
};

class TranscriptionLanguageTest : public NorvaneTest, public ::testing::WithParamInterface<TranscriptionCase>
{
};

TEST_P(TranscriptionLanguageTest, ReadsTheStoredLanguageAndItsCodes)
{
    const TranscriptionCase &c = GetParam();
    if (c.stored.isValid())
        Defaults::shared().set(QStringLiteral("transcriptionLanguage"), c.stored);
    // The value is read once, and the codes and the label are then derived from that result, so a
    // wrong reading shows up in all of them.
    const TranscriptionLanguage language = TranscriptionLanguages::current();
    EXPECT_EQ(language, c.expected);
    EXPECT_EQ(TranscriptionLanguages::whisperCode(language), c.whisper);
    EXPECT_EQ(TranscriptionLanguages::speechLocale(language), c.locale);
    EXPECT_EQ(TranscriptionLanguages::label(language), c.label);
}

const QString automatic = QStringLiteral("Automatica (lingua dell'app)");

// The first five cases end in the automatic choice: absent, "auto", the unsupported "br", "PT" in
// capitals and a number. The others pair each language with one fixed region, such as "en" with
// "en-US" and "pt" with "pt-PT".
INSTANTIATE_TEST_SUITE_P(Stored,
    TranscriptionLanguageTest,
    ::testing::Values(TranscriptionCase{QVariant(), TranscriptionLanguage::auto_, {}, {}, automatic},
        TranscriptionCase{QStringLiteral("auto"), TranscriptionLanguage::auto_, {}, {}, automatic},
        TranscriptionCase{QStringLiteral("br"), TranscriptionLanguage::auto_, {}, {}, automatic},
        TranscriptionCase{QStringLiteral("PT"), TranscriptionLanguage::auto_, {}, {}, automatic},
        TranscriptionCase{qint64(3), TranscriptionLanguage::auto_, {}, {}, automatic},
        TranscriptionCase{QStringLiteral("it"),
            TranscriptionLanguage::it,
            QStringLiteral("it"),
            QStringLiteral("it-IT"),
            QStringLiteral("Italiano")},
        TranscriptionCase{QStringLiteral("en"),
            TranscriptionLanguage::en,
            QStringLiteral("en"),
            QStringLiteral("en-US"),
            QStringLiteral("English")},
        TranscriptionCase{QStringLiteral("es"),
            TranscriptionLanguage::es,
            QStringLiteral("es"),
            QStringLiteral("es-ES"),
            QStringLiteral("Español")},
        TranscriptionCase{QStringLiteral("fr"),
            TranscriptionLanguage::fr,
            QStringLiteral("fr"),
            QStringLiteral("fr-FR"),
            QStringLiteral("Français")},
        TranscriptionCase{QStringLiteral("de"),
            TranscriptionLanguage::de,
            QStringLiteral("de"),
            QStringLiteral("de-DE"),
            QStringLiteral("Deutsch")},
        TranscriptionCase{QStringLiteral("pt"),
            TranscriptionLanguage::pt,
            QStringLiteral("pt"),
            QStringLiteral("pt-PT"),
            QStringLiteral("Português")}));

TEST(TranscriptionLanguages, RawValuesInOrder)
{
    QStringList raws;
    for (TranscriptionLanguage language : TranscriptionLanguages::allCases())
        raws.append(TranscriptionLanguages::rawValue(language));
    // The enumerator auto_ has an underscore because auto is a C++ keyword; its stored value is
    // plain "auto".
    EXPECT_EQ(raws.join(QLatin1Char(',')), QStringLiteral("auto,it,en,es,fr,de,pt"));
}

TEST(AppVersionTest, FallsBackToZeroWithoutAVersion)
{
    // The version belongs to the whole process, so it is saved here and put back below for the
    // tests that run afterwards.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    // An empty version is reported as "0", so callers never receive an empty string from this
    // state.
    EXPECT_EQ(AppVersion::current(), QStringLiteral("0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    EXPECT_EQ(AppVersion::current(), QStringLiteral("1.4.2"));
    QCoreApplication::setApplicationVersion(saved);
    EXPECT_FALSE(AppVersion::osDescription().isEmpty());
}

} // namespace
