#pragma once

#include "Core/store/ProfileView.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Defaults;
class PhotoConverter;

// Who the user is: name, role, company, what the company does, a photo, other names and
// words the AI must not use. The text fields live in the user defaults (written on every
// change), the photo in "profile.png" in the application-support folder. Main thread only,
// but for aiContext().
class UserProfile : public QObject, public ProfileView
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY companyChanged)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY bioChanged)
    Q_PROPERTY(QByteArray photo READ photo WRITE setPhotoValue NOTIFY photoChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY photoChanged)
    Q_PROPERTY(QStringList aliases READ aliases WRITE setAliases NOTIFY aliasesChanged)
    Q_PROPERTY(QStringList avoidWords READ avoidWords WRITE setAvoidWords NOTIFY avoidWordsChanged)
    Q_PROPERTY(QString aliasText READ aliasText WRITE setAliasText NOTIFY aliasesChanged)
    Q_PROPERTY(QString firstName READ firstNameText NOTIFY nameChanged)

public:
    static inline const QString nameKey = QStringLiteral("userName");
    static inline const QString roleKey = QStringLiteral("userRole");
    static inline const QString companyKey = QStringLiteral("userCompany");
    static inline const QString bioKey = QStringLiteral("userCompanyDescription");
    static inline const QString aliasesKey = QStringLiteral("userAliases");
    static inline const QString avoidWordsKey = QStringLiteral("userAvoidWords");
    static inline const QString photoFileName = QStringLiteral("profile.png");

    // The folder that holds the photo, or none when the system gives no per-user data folder.
    using SupportFolder = std::function<std::optional<QString>()>;

    static UserProfile &shared();

    // Reads the defaults and the photo file. Without a folder function, the application-support
    // folder ($XDG_DATA_HOME/Norvane).
    explicit UserProfile(Defaults &defaults, SupportFolder supportFolder = {}, QObject *parent = nullptr);
    ~UserProfile() override;

    QString name() const override { return m_name; }
    QString role() const { return m_role; }
    QString company() const { return m_company; }
    QString bio() const { return m_bio; }
    QByteArray photo() const { return m_photo; } // PNG bytes; empty when there is none
    bool hasPhoto() const { return !m_photo.isEmpty(); }
    QStringList aliases() const { return m_aliases; }
    QStringList avoidWords() const { return m_avoidWords; }

    void setName(const QString &name);
    void setRole(const QString &role);
    void setCompany(const QString &company);
    void setBio(const QString &bio);
    void setAliases(const QStringList &aliases);
    void setAvoidWords(const QStringList &avoidWords);
    // Changes only the value shown; the file is written by setPhoto().
    void setPhotoValue(const QByteArray &png);

    // The aliases joined with ", "; assigning splits at "," and keeps the trimmed non-empty pieces.
    QString aliasText() const;
    void setAliasText(const QString &text);

    // The name trimmed of white space and line breaks; none when that is empty.
    std::optional<QString> firstName() const;
    QString firstNameText() const { return firstName().value_or(QString()); }

    bool matchesMe(const QString &person) const override;

    // Pieces between commas, trimmed of spaces and tabs, without empty pieces and without
    // repeats regardless of letter case (the first spelling wins).
    static QStringList splitList(const QString &text);

    // The profile paragraph for AI prompts, read from the defaults alone; safe on any thread.
    static QString aiContext(bool addressByName);
    static QString aiContext(bool addressByName, const Defaults &defaults);

    // Reads the defaults again; only fields whose value differs change.
    void reloadFromDefaults();

    // The photo converter of the application; without one, no photo can be set.
    void setPhotoConverter(std::shared_ptr<PhotoConverter> converter);

    // With an image (file bytes of any format): writes its PNG form to "profile.png" and shows
    // it. An image that cannot be converted, or no folder to write in, changes nothing and
    // gives false. With none: removes the file and the photo.
    [[nodiscard]] bool setPhoto(const std::optional<QByteArray> &image);
    // The photo chosen in the open panel; false when the file cannot be read or converted.
    [[nodiscard]] bool setPhotoFromFile(const QString &path);

    // Where the photo lives; none without a per-user data folder (never the temporary folder).
    std::optional<QString> photoPath() const;

Q_SIGNALS:
    void nameChanged();
    void roleChanged();
    void companyChanged();
    void bioChanged();
    void photoChanged();
    void aliasesChanged();
    void avoidWordsChanged();

private:
    void setText(QString &field, const QString &value, const QString &key, void (UserProfile::*changed)());
    void setList(QStringList &field, const QStringList &value, const QString &key, void (UserProfile::*changed)());
    void loadPhoto();

    Defaults &m_defaults;
    SupportFolder m_supportFolder;
    std::shared_ptr<PhotoConverter> m_converter;
    QString m_name;
    QString m_role;
    QString m_company;
    QString m_bio;
    QByteArray m_photo;
    QStringList m_aliases;
    QStringList m_avoidWords;
};
