// The settings file, which the user may edit by hand: whatever the store makes of it is
// written back on the next change and reads again as the same values.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <cstddef>
#include <cstdint>

namespace {

QString s_path;

QVariantMap valuesOf(const Defaults &store)
{
    QVariantMap values;
    for (const QString &key : store.keys())
        values.insert(key, store.value(key));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_path = Fuzz::isolate() + QStringLiteral("/settings/defaults.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = QFileInfo(s_path).absolutePath();
    QDir(folder).removeRecursively(); // damaged files are kept aside: one input must not see another's
    QDir().mkpath(folder);
    (void)FileIO::writeData(s_path, Fuzz::bytes(data, size));

    QVariantMap first;
    {
        Defaults store(s_path);
        for (const QString &key : store.keys()) {
            const QVariant value = store.value(key);
            if (!value.isValid())
                Fuzz::fail("settings", "a key without a value", key);
            if (value.typeId() == QMetaType::QDateTime && !value.toDateTime().isValid())
                Fuzz::fail("settings", "a date that is none", key);
        }
        first = valuesOf(store);
        store.set(QStringLiteral("fuzz.written"), true); // rewrites the whole file
    }
    Defaults again(s_path);
    QVariantMap second = valuesOf(again);
    second.remove(QStringLiteral("fuzz.written"));
    first.remove(QStringLiteral("fuzz.written"));
    if (second != first)
        Fuzz::fail("settings", "the rewritten file reads back differently", QString::fromUtf8(Fuzz::bytes(data, size)));
    return 0;
}
