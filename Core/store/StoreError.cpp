#include "Core/store/StoreError.h"

#include "Core/files/LocalNotice.h"

StoreError StoreError::shown(const QString &title, const QString &body)
{
    LocalNotice::show(title, body);
    return StoreError{.kind = Kind::notSaved, .title = title, .body = body};
}
