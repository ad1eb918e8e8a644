#include "tests/ui/screens/SidebarScreens.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/ManualTimers.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace SidebarScreens {

namespace {

// A recorder over the capture double, installed as the shared one for the screens' run.
struct Recorder {
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)};
    ManualTimers timers{clock};
    FakeRecorder fake{clock, timers};

    Recorder() { RecorderModel::setShared(fake.model.get()); }
};

void write(const QString &id, const QJsonObject &meta, const QString &notes)
{
    const QDir root(Storage::recordingsDirectory());
    root.mkpath(id);
    (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")),
        QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)));
    (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")), notes);
}

} // namespace

Recorder &recorder()
{
    static Recorder shared;
    return shared;
}

void sheets(const QString &error)
{
    // A returning user: the first-run guide would stand in front of the window.
    (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
    library(false);
    recorder().fake.model->setImportError(error);
    recorder().fake.model->setAskHowItsGoing(false);
}

void feedback()
{
    sheets({});
    recorder().fake.model->setAskHowItsGoing(true);
}

void library(bool recording)
{
    static bool made = false;
    Recorder &recorder = SidebarScreens::recorder();
    MeetingStore &store = MeetingStore::shared();
    if (!made) {
        made = true;
        const QStringList projects{QStringLiteral("Acme"),
            QStringLiteral("Beta lancio"),
            QStringLiteral("Clienti Nord"),
            QStringLiteral("Fornitori"),
            QStringLiteral("Marketing"),
            QStringLiteral("Personale"),
            QStringLiteral("R&D / 2026"),
            QStringLiteral("Vuoto")};
        for (const QString &name : projects)
            (void)store.createFolder(name);
        const QStringList colors{QStringLiteral("blu"),
            QStringLiteral("verde"),
            {},
            QStringLiteral("arancio"),
            QStringLiteral("rosa"),
            QStringLiteral("viola"),
            QStringLiteral("grigio"),
            {}};
        for (qsizetype i = 0; i < projects.size(); ++i)
            if (!colors.at(i).isEmpty())
                (void)store.setFolderColor(projects.at(i), colors.at(i));
        const QStringList titles{QStringLiteral("Riunione budget Q2"),
            QStringLiteral("Sincronizzazione settimanale del team prodotto con i responsabili di tutte le aree"),
            QStringLiteral("Debrief con Nicolò"),
            QStringLiteral("Revisione contratto <fornitore>"),
            QStringLiteral("Piano editoriale 🚀"),
            QStringLiteral("Colloquio"),
            QStringLiteral("Demo al cliente")};
        for (int i = 0; i < 16; ++i) {
            const QString id = QStringLiteral("2026-03-%1_09-30-00").arg(16 - i, 2, 10, QLatin1Char('0'));
            QJsonObject meta{{QStringLiteral("title"), titles.at(i % titles.size())}};
            if (i % 5 != 4)
                meta.insert(QStringLiteral("folder"), projects.at(i % 7));
            if (i == 2)
                meta.insert(QStringLiteral("publishedURL"), QStringLiteral("https://share.example/p/1#k"));
            write(id,
                meta,
                QStringLiteral("# %1\n\nSi discute il budget del trimestre e i rischi <b>principali</b>.\n")
                    .arg(titles.at(i % titles.size())));
        }
        store.reload();
        MeetingIndex::shared().waitForIdle();
    }
    RecorderModel &model = *recorder.fake.model;
    model.setActiveMeetingID(recording ? QStringLiteral("2026-03-14_09-30-00") : QString());
    model.setIsLiveSession(recording);
    model.setIsRecording(recording);
    model.setElapsed(recording ? 3725 : 0);
}

} // namespace SidebarScreens
