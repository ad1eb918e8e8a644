/*
 * Builds selections and turns their kinds to and from text through Qt's enum metadata, so the
 * names are the enumerators' own spelling and follow the enum when it changes.
 */
#include "ui/window/Selection.h"

#include <QMetaEnum>

Selection::Selection(Kind kind, QString payload)
    : m_kind(kind)
    , m_payload(std::move(payload))
{
}

Selection Selection::section(Kind kind)
{
    if (hasPayload(kind))
        return {};
    return {kind, QString()};
}

Selection Selection::folder(const QString &name)
{
    return {Kind::folder, name};
}

Selection Selection::meeting(const QString &id)
{
    return {Kind::meeting, id};
}

QString Selection::kindName(Kind kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(static_cast<int>(kind)));
}

std::optional<Selection::Kind> Selection::kindNamed(const QString &name)
{
    bool ok = false;
    // An unknown key gives -1, which is no kind, so the flag is checked before the cast.
    const int value = QMetaEnum::fromType<Kind>().keyToValue(name.toLatin1().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<Kind>(value);
}

QString Selection::debugText() const
{
    const QString name = kindName(m_kind);
    return hasPayload(m_kind) ? name + u'(' + m_payload + u')' : name;
}

size_t qHash(const Selection &selection, size_t seed) noexcept
{
    // Hashes the same two fields that equality compares: equal selections must hash alike.
    return qHashMulti(seed, static_cast<int>(selection.kind()), selection.payload());
}
