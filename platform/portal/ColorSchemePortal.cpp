#include "platform/portal/ColorSchemePortal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadTimeoutMs = 2000;

// Read() answers with the value wrapped in one variant more than SettingChanged carries.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

ColorSchemePortal::ColorSchemePortal(const QDBusConnection &bus, QObject *parent)
    : ColorSchemeSource(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected()) {
        m_settled = true;
        return;
    }
    // Naming the service makes the bus deliver the signal only from the portal's current
    // owner, not from any peer that sends one.
    // The string-based connect finds the slot's argument type by name, which needs it registered.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(kService,
        kPath,
        kInterface,
        QStringLiteral("SettingChanged"),
        this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            apply(isDark(reply.value().variant()));
        m_settled = true;
        Q_EMIT settledChanged();
    });
}

bool ColorSchemePortal::isDark(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    return ok && scheme == 1;
}

void ColorSchemePortal::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != kNamespace || key != kKey)
        return;
    apply(isDark(value.variant()));
}

void ColorSchemePortal::apply(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT prefersDarkChanged();
}
