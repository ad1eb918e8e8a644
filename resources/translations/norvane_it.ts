<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="it_IT">
<context>
    <name>HomeToday</name>
    <message numerus="yes">
        <source>+ altre %n</source>
        <translation>
            <numerusform>+ altre %n</numerusform>
            <numerusform>+ altre %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MeetingDossier</name>
    <message numerus="yes">
        <source>%n allegati</source>
        <translation>
            <numerusform>%n allegato</numerusform>
            <numerusform>%n allegati</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n riunioni precedenti</source>
        <translation>
            <numerusform>%n riunione precedente</numerusform>
            <numerusform>%n riunioni precedenti</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MemoryLine</name>
    <message numerus="yes">
        <source>Oggi ci torni: l&apos;ultima riunione è di %n giorni fa.</source>
        <translation>
            <numerusform>Oggi ci torni: l&apos;ultima riunione è di %n giorno fa.</numerusform>
            <numerusform>Oggi ci torni: l&apos;ultima riunione è di %n giorni fa.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SectionPage</name>
    <message numerus="yes">
        <source>%n elementi</source>
        <translation>
            <numerusform>%n elemento</numerusform>
            <numerusform>%n elementi</numerusform>
        </translation>
    </message>
</context>
</TS>
