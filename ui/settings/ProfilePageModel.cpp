/*
 * Connects the profile page to a UserProfile and keeps no copy of its data: edits go straight to
 * the profile, and its avoidWordsChanged signal is passed on as the page's own. Two process-wide
 * slots can replace the image dialog and the profile.
 */
#include "ui/settings/ProfilePageModel.h"

#include "Core/services/UserProfile.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace {

ProfilePageModel::ImagePicker &imagePicker()
{
    static ProfilePageModel::ImagePicker picker;
    return picker;
}

// Returns a reference to the pointer itself, so setProfileForTesting can assign through it.
UserProfile *&profileOverride()
{
    static UserProfile *profile = nullptr;
    return profile;
}

QString pickImage()
{
    QFileDialog dialog(nullptr, ProfilePageModel::tr("Scegli foto"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(ProfilePageModel::tr("Immagini (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic)"));
    dialog.setLabelText(QFileDialog::Accept, ProfilePageModel::tr("Scegli"));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Cancelling and an empty selection both end as an empty path, which choosePhoto takes as no
    // change.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// The profile is picked once, here: a replacement installed later reaches only models made after
// it.
ProfilePageModel::ProfilePageModel(QObject *parent)
    : QObject(parent)
    , m_profile(profileOverride() ? profileOverride() : &UserProfile::shared())
{
    connect(m_profile, &UserProfile::avoidWordsChanged, this, &ProfilePageModel::avoidWordsChanged);
}

QString ProfilePageModel::avoidWordsText() const
{
    return m_profile->avoidWords().join(u", "_qs);
}

// Nothing is emitted here; the view hears of the change through the signal forwarded from the
// profile.
void ProfilePageModel::setAvoidWordsText(const QString &text)
{
    m_profile->setAvoidWords(UserProfile::splitList(text));
}

void ProfilePageModel::choosePhoto()
{
    // An installed picker is called in place of the dialog, so no window opens.
    const QString path = imagePicker() ? imagePicker()() : pickImage();
    if (path.isEmpty())
        return;
    // A file that is no image leaves the photo as it was.
    (void)m_profile->setPhotoFromFile(path);
}

void ProfilePageModel::removePhoto()
{
    (void)m_profile->setPhoto(std::nullopt);
}

void ProfilePageModel::setImagePicker(ImagePicker picker)
{
    imagePicker() = std::move(picker);
}

void ProfilePageModel::setProfileForTesting(UserProfile *profile)
{
    profileOverride() = profile;
}
