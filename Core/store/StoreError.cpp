/*
 * Shows save failures to the user and returns them as errors.
 */
#include "Core/store/StoreError.h"

#include "Core/files/LocalNotice.h"

StoreError StoreError::shown(const QString &title, const QString &body)
{
    LocalNotice::show(title, body);
    return StoreError{.kind = Kind::notSaved, .title = title, .body = body};
}

StoreResult withNotice(StoreResult result, const QString &title, const QString &body)
{
    // A title means a notice was already shown, so that error passes through unchanged.
    if (!result && result.error().kind == StoreError::Kind::notSaved && result.error().title.isEmpty())
        return std::unexpected(StoreError::shown(title, body));
    return result;
}
