/*
 * Holds the user's profile in memory and mirrors it to two places: text fields and lists go to the
 * defaults, the photo to a file in the support folder. The constructor fills the members straight
 * from both; afterwards the public setters funnel into setText(), setList() or setPhotoValue(),
 * which ignore an equal value, and otherwise store the new one and signal. The static aiContext()
 * bypasses the members and builds its Italian prompt text from the defaults, so it sees a change
 * once a setter has written it. Setting a photo needs a converter, handed over after construction.
 */
#include "Core/services/UserProfile.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/services/PhotoConverter.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

// The eight bytes that open every PNG file. loadPhoto() compares just this prefix, so a match does
// not prove that the rest decodes.
const QByteArray s_pngSignature("\x89PNG\r\n\x1a\n", 8);

std::optional<QString> defaultSupportFolder()
{
    // Storage's own folder function gives up the process without a data folder; the photo
    // then simply has no place (and never goes to the shared temporary folder).
    const std::optional<QString> base = Storage::userDataDirectory();
    if (!base)
        return std::nullopt;
    return *base + QStringLiteral("/Norvane");
}

// Shared by setAliasText() and splitList(): "a, ,b," splits into "a", " ", "b" and "", and leaves
// "a" and "b". Repeats stay; dropping them is left to splitList().
QStringList piecesOf(const QString &text)
{
    QStringList pieces;
    for (const QString &raw : text.split(QLatin1Char(','))) {
        const QString piece = TextKit::trimSpacesAndTabs(raw);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

} // namespace

UserProfile &UserProfile::shared()
{
    // Built on the first call and never deleted, so the borrowed pointer that
    // applicationStoreServices() hands out cannot dangle while statics are destroyed at exit.
    static UserProfile *profile = new UserProfile(Defaults::shared());
    return *profile;
}

UserProfile::UserProfile(Defaults &defaults, SupportFolder supportFolder, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_supportFolder(supportFolder ? std::move(supportFolder) : SupportFolder(defaultSupportFolder))
{
    // Assigned directly rather than through the setters, which would write the values just read
    // back to the defaults. A missing key reads as empty.
    m_name = m_defaults.string(nameKey).value_or(QString());
    m_role = m_defaults.string(roleKey).value_or(QString());
    m_company = m_defaults.string(companyKey).value_or(QString());
    m_bio = m_defaults.string(bioKey).value_or(QString());
    m_aliases = m_defaults.stringArray(aliasesKey).value_or(QStringList());
    m_avoidWords = m_defaults.stringArray(avoidWordsKey).value_or(QStringList());
    loadPhoto();
}

UserProfile::~UserProfile() = default;

void UserProfile::setText(QString &field, const QString &value, const QString &key, void (UserProfile::*changed)())
{
    // Stopping on an equal value spares a write and a signal, and ends loops in which a slot sets
    // the same value again.
    if (field == value)
        return;
    field = value;
    m_defaults.set(key, value);
    // Emitted last, so a slot finds the new value both in the field and in the defaults.
    Q_EMIT(this->*changed)();
}

void UserProfile::setList(
    QStringList &field, const QStringList &value, const QString &key, void (UserProfile::*changed)())
{
    // Lists compare element by element, so a new order or a change of letter case counts as a
    // change.
    if (field == value)
        return;
    field = value;
    m_defaults.set(key, value);
    Q_EMIT(this->*changed)();
}

void UserProfile::setName(const QString &name)
{
    setText(m_name, name, nameKey, &UserProfile::nameChanged);
}

void UserProfile::setRole(const QString &role)
{
    setText(m_role, role, roleKey, &UserProfile::roleChanged);
}

void UserProfile::setCompany(const QString &company)
{
    setText(m_company, company, companyKey, &UserProfile::companyChanged);
}

void UserProfile::setBio(const QString &bio)
{
    setText(m_bio, bio, bioKey, &UserProfile::bioChanged);
}

void UserProfile::setAliases(const QStringList &aliases)
{
    setList(m_aliases, aliases, aliasesKey, &UserProfile::aliasesChanged);
}

void UserProfile::setAvoidWords(const QStringList &avoidWords)
{
    setList(m_avoidWords, avoidWords, avoidWordsKey, &UserProfile::avoidWordsChanged);
}

void UserProfile::setPhotoValue(const QByteArray &png)
{
    if (m_photo == png)
        return;
    m_photo = png;
    Q_EMIT photoChanged();
}

QString UserProfile::aliasText() const
{
    return m_aliases.join(QStringLiteral(", "));
}

void UserProfile::setAliasText(const QString &text)
{
    setAliases(piecesOf(text));
}

std::optional<QString> UserProfile::firstName() const
{
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(m_name);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Both sides go through TextKit::fold() and must then be equal as a whole. With the name "Mia
// Stone", the candidates are "Mia Stone", "Mia" and each alias; "Stone" alone matches only if it
// is an alias.
bool UserProfile::matchesMe(const QString &person) const
{
    const QString wanted = TextKit::fold(person);
    // Without this, an empty person could equal a candidate that folds to nothing.
    if (wanted.isEmpty())
        return false;
    QStringList candidates;
    const QString trimmed = TextKit::trimSpacesAndTabs(m_name);
    if (!trimmed.isEmpty()) {
        candidates.append(trimmed);
        candidates.append(trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0));
    }
    candidates.append(m_aliases);
    for (const QString &candidate : std::as_const(candidates))
        if (!candidate.isEmpty() && TextKit::fold(candidate) == wanted)
            return true;
    return false;
}

QStringList UserProfile::splitList(const QString &text)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &piece : piecesOf(text)) {
        // Lower case serves only for the comparison: "Foo, foo, Bar" gives "Foo" and "Bar", in the
        // order typed.
        const QString lower = piece.toLower();
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        kept.append(piece);
    }
    return kept;
}

QString UserProfile::aiContext(bool addressByName)
{
    return aiContext(addressByName, Defaults::shared());
}

QString UserProfile::aiContext(bool addressByName, const Defaults &defaults)
{
    // Trimming makes a blank field count as absent, so it adds no sentence.
    const auto text = [&](const QString &key) {
        return TextKit::trimWhitespaceAndNewlines(defaults.string(key).value_or(QString()));
    };
    const QString name = text(nameKey);
    const QString role = text(roleKey);
    const QString company = text(companyKey);
    const QString description = text(bioKey);
    const QStringList avoid = defaults.stringArray(avoidWordsKey).value_or(QStringList());

    QStringList sentences;
    if (!name.isEmpty())
        sentences.append(QStringLiteral("L'utente si chiama ") + name + QStringLiteral("."));
    // Role and company share one sentence when both are set; either one alone gets its own
    // wording, and neither gives none.
    if (!role.isEmpty() && !company.isEmpty())
        sentences.append(QStringLiteral("Ruolo: ") + role + QStringLiteral(" presso ") + company + QStringLiteral("."));
    else if (!role.isEmpty())
        sentences.append(QStringLiteral("Ruolo: ") + role + QStringLiteral("."));
    else if (!company.isEmpty())
        sentences.append(QStringLiteral("Azienda: ") + company + QStringLiteral("."));
    if (!description.isEmpty())
        sentences.append(QStringLiteral("Contesto dell'attività: ") + description);
    if (addressByName && !name.isEmpty())
        sentences.append(QStringLiteral("Quando ti rivolgi all'utente, chiamalo per nome."));
    if (!avoid.isEmpty()) {
        QStringList quoted;
        for (const QString &word : avoid)
            quoted.append(QStringLiteral("«") + word + QStringLiteral("»"));
        sentences.append(QStringLiteral("L'utente non vuole queste parole nei testi che scrivi: ")
            + quoted.join(QStringLiteral(", "))
            + QStringLiteral(". Usa al loro posto un'espressione con lo stesso significato. Restano solo ")
            + QStringLiteral("dentro una citazione fra virgolette di ciò che qualcuno ha detto."));
    }
    return sentences.join(QLatin1Char(' '));
}

// Goes through the setters, so a field that differs is also written back and signalled; a key that
// has vanished empties its field. The photo is not read again.
void UserProfile::reloadFromDefaults()
{
    setName(m_defaults.string(nameKey).value_or(QString()));
    setRole(m_defaults.string(roleKey).value_or(QString()));
    setCompany(m_defaults.string(companyKey).value_or(QString()));
    setBio(m_defaults.string(bioKey).value_or(QString()));
    setAliases(m_defaults.stringArray(aliasesKey).value_or(QStringList()));
    setAvoidWords(m_defaults.stringArray(avoidWordsKey).value_or(QStringList()));
}

void UserProfile::setPhotoConverter(std::shared_ptr<PhotoConverter> converter)
{
    m_converter = std::move(converter);
}

std::optional<QString> UserProfile::photoPath() const
{
    const std::optional<QString> folder = m_supportFolder();
    // An empty folder would otherwise give "/profile.png", at the root of the file system.
    if (!folder || folder->isEmpty())
        return std::nullopt;
    QDir().mkpath(*folder); // a failure shows in the write
    return *folder + QLatin1Char('/') + photoFileName;
}

void UserProfile::loadPhoto()
{
    // Stays empty when there is no folder, the read fails or the signature is missing; each of
    // these then shows as no photo.
    QByteArray png;
    if (const std::optional<QString> path = photoPath()) {
        const FileIO::DataRead read = FileIO::readData(*path);
        if (read.ok() && read.data.startsWith(s_pngSignature))
            png = read.data;
    }
    setPhotoValue(png);
}

bool UserProfile::setPhoto(const std::optional<QByteArray> &image)
{
    // Asking for the path also creates the folder, which the write below relies on.
    const std::optional<QString> path = photoPath();
    if (!image) {
        // The shown photo is cleared even when there is no folder, and no converter is needed for
        // a removal.
        setPhotoValue({});
        if (path)
            QFile::remove(*path);
        return true;
    }
    // An image that cannot be converted keeps the photo the user had.
    if (!path || !m_converter)
        return false;
    const std::optional<QByteArray> png = m_converter->pngData(*image);
    // Checked before anything changes, since an empty result stored in m_photo would read as
    // having no photo.
    if (!png || png->isEmpty())
        return false;
    setPhotoValue(*png);
    (void)FileIO::writeData(*path, *png); // a failed write keeps the old file; the photo shows until relaunch
    return true;
}

bool UserProfile::setPhotoFromFile(const QString &path)
{
    const FileIO::DataRead read = FileIO::readData(path);
    if (!read.ok())
        return false;
    // The bytes arrive as a present optional, so even an empty file goes to the converter and is
    // not taken as a request to remove the photo.
    return setPhoto(read.data);
}
