/*
 * Sorts record names by prefix and checks that the rest has the shape its kind demands. kind()
 * looks at the beginning alone, so its answer does not mean the name is valid; isValid() uses it
 * to pick the check. checked() adds a log line for a refused name, and its caller must act on the
 * result.
 */
#include "Core/sync/records/SyncRecordName.h"

#include "Core/base/PathComponent.h"
#include "Core/sync/SyncEngine.h"

namespace {

constexpr qsizetype kMaxBytes = 255;

bool hasControl(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}

// Not empty, one component, no control character, well-formed UTF-16 within the byte limit.
bool isComponent(const QString &name)
{
    // The limit counts UTF-8 bytes, not characters: 200 letters "é" take 400 bytes and are
    // refused. Broken surrogates are refused too, since conversion would replace them and
    // different names could end up with the same bytes.
    return PathComponent::isValid(name) && !hasControl(name) && QStringView(name).isValidUtf16()
        && name.toUtf8().size() <= kMaxBytes;
}

bool isHex(QStringView text, bool upper)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool digit = u >= '0' && u <= '9';
        const bool letter = upper ? (u >= 'A' && u <= 'F') : (u >= 'a' && u <= 'f');
        if (!digit && !letter)
            return false;
    }
    return true;
}

// 8-4-4-4-12 upper-case hex, as stableProjectID writes it.
bool isStableID(QStringView id)
{
    // 32 digits and 4 dashes. Checked first, as the fixed positions read below need this length.
    if (id.size() != 36)
        return false;
    for (const qsizetype dash : {8, 13, 18, 23}) {
        if (id.at(dash) != u'-')
            return false;
    }
    return isHex(id.sliced(0, 8), true) && isHex(id.sliced(9, 4), true) && isHex(id.sliced(14, 4), true)
        && isHex(id.sliced(19, 4), true) && isHex(id.sliced(24, 12), true);
}

bool isDigest(QStringView hex)
{
    // The length must be tested here: isHex() accepts an empty text.
    return hex.size() == 32 && isHex(hex, false);
}

} // namespace

namespace SyncRecordName {

Kind kind(const QString &name)
{
    if (name == settings)
        return Kind::settings;
    if (name.startsWith(projectPrefix))
        return Kind::project;
    // Must come before the "per-" test, which would take these names as persons.
    if (name.startsWith(attachmentPrefix))
        return Kind::attachment;
    if (name.startsWith(audioPrefix))
        return Kind::audio;
    if (name.startsWith(personPrefix))
        return Kind::person;
    return Kind::meeting;
}

bool isValid(const QString &name)
{
    // A view copies nothing, and the prefix matched by kind() keeps each sliced() below within the
    // name.
    const QStringView view(name);
    switch (kind(name)) {
    case Kind::settings:
        return true;
    case Kind::project:
        return isStableID(view.sliced(projectPrefix.size()));
    case Kind::attachment:
        return isDigest(view.sliced(attachmentPrefix.size()));
    case Kind::audio:
        return isDigest(view.sliced(audioPrefix.size()));
    case Kind::person:
        return isStableID(view.sliced(personPrefix.size()));
    case Kind::meeting:
        return isMeetingID(name);
    }
    return false;
}

bool isMeetingID(const QString &id)
{
    // A name such as "prj-x" is a good file name but reads as a project, so it cannot be a meeting
    // id.
    return isFileName(id) && !id.startsWith(u'_') && kind(id) == Kind::meeting;
}

bool isFileName(const QString &name)
{
    return isComponent(name) && !name.startsWith(u'.');
}

bool isStoreComponent(const QString &name)
{
    return isComponent(name);
}

QString forLog(const QString &name)
{
    QString out;
    for (const QChar c : name) {
        if (out.size() >= 80) {
            out += QStringLiteral("…");
            break;
        }
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\u{%1}").arg(u, 0, 16);
        else
            out += c;
    }
    return out;
}

bool checked(const QString &name, const QString &what)
{
    if (isValid(name))
        return true;
    SyncEngine::log(QStringLiteral("⚠️ ") + what + QStringLiteral(": nome di record non valido «") + forLog(name)
        + QStringLiteral("», lo scarto"));
    return false;
}

} // namespace SyncRecordName
