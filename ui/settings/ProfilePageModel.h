#pragma once

#include "Core/services/UserProfile.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the profile page adds to the shared profile: the words to avoid as one text and the
// photo chooser.
class ProfilePageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsViewModel")
    Q_PROPERTY(UserProfile *profile READ profile CONSTANT)
    Q_PROPERTY(QString avoidWordsText READ avoidWordsText WRITE setAvoidWordsText NOTIFY avoidWordsChanged)

public:
    explicit ProfilePageModel(QObject *parent = nullptr);

    // The profile it edits: the shared one unless another was installed (tests).
    [[nodiscard]] UserProfile *profile() const { return m_profile; }
    // The words joined with ", "; assigning stores the split, de-duplicated list.
    [[nodiscard]] QString avoidWordsText() const;
    void setAvoidWordsText(const QString &text);

    // Asks for one image file; a chosen file becomes the photo (an unreadable one changes nothing).
    Q_INVOKABLE void choosePhoto();
    Q_INVOKABLE void removePhoto();

    // The open panel: the chosen file's path, or empty when cancelled.
    using ImagePicker = std::function<QString()>;
    static void setImagePicker(ImagePicker picker);
    static void setProfileForTesting(UserProfile *profile);

Q_SIGNALS:
    void avoidWordsChanged();

private:
    UserProfile *m_profile = nullptr;
};
