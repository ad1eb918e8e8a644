#include "tests/ui/screens/MaintenanceScreens.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"

#include <QDir>

namespace MaintenanceScreens {

void decisions()
{
    MeetingStore &store = MeetingStore::shared();
    for (const QString &project : {u"Café Milano"_qs, u"Lancio primavera"_qs, u"Fornitori"_qs})
        (void)store.createFolder(project);
    (void)store.setFolderColor(u"Lancio primavera"_qs, u"verde"_qs);
    const QDir root(Storage::recordingsDirectory());
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        int daysAgo;
        const char *project;
        const char *title;
        QStringList decisions;
    } meetings[] = {
        {3,
            "Lancio primavera",
            "Revisione del piano di lancio",
            {u"Il lancio resta fissato al 14 aprile"_qs,
                u"Marco prepara la demo per i rivenditori"_qs,
                u"Il budget della campagna sale a 40.000 euro, con la parte digitale raddoppiata rispetto al piano"_qs}},
        {9, "Café Milano", "Menu d'autunno", {u"Il menu cambia dal primo ottobre"_qs}},
        {40, "", "Riunione del lunedì", {u"Le riunioni del lunedì passano alle 9:30"_qs}},
        {200, "Fornitori", "Contratto trasporti", {u"Rinnovo del contratto per due anni"_qs}},
    };
    for (const auto &m : meetings) {
        root.mkpath(now.addDays(-m.daysAgo).toString(u"yyyy-MM-dd_HH-mm-ss"_qs));
        const QString id = now.addDays(-m.daysAgo).toString(u"yyyy-MM-dd_HH-mm-ss"_qs);
        const QString folder = id;
        if (*m.project) {
            (void)FileIO::writeText(root.filePath(folder + u"/meta.json"_qs),
                u"{\"folder\":\""_qs + QString::fromUtf8(m.project) + u"\"}"_qs);
        }
        QString note = u"# "_qs + QString::fromUtf8(m.title) + u"\n\n## Decisioni\n"_qs;
        for (const QString &d : m.decisions)
            note += u"- "_qs + d + u'\n';
        (void)FileIO::writeText(root.filePath(folder + u"/notes.md"_qs), note);
    }
    store.reload();
}

void noDecisions()
{
    QDir(Storage::recordingsDirectory()).removeRecursively();
    QDir().mkpath(Storage::recordingsDirectory());
    MeetingStore::shared().reload();
    MeetingStore::shared().reloadDecisions();
}

void updater(Updater::Phase phase, double fraction, const QString &message)
{
    Updater &shared = Updater::shared();
    shared.setVersionForTests(u"1.8.0"_qs);
    shared.setPhaseForTests(phase, fraction, u"/home/utente/Scaricati/Norvane.tar.xz"_qs, message);
}

void whatsNew()
{
    (void)Defaults::shared().set(u"lastSeenVersion"_qs, u"1.50.2"_qs);
}

void onboarding()
{
    (void)Defaults::shared().set(u"noteTemplate"_qs, u"riunione"_qs);
}

} // namespace MaintenanceScreens
