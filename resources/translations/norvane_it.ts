<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="it_IT">
<context>
    <name>AIService</name>
    <message numerus="yes">
        <source>%n minuti</source>
        <translation>
            <numerusform>%n minuto</numerusform>
            <numerusform>%n minuti</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n secondi</source>
        <translation>
            <numerusform>%n secondo</numerusform>
            <numerusform>%n secondi</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ActionsViewModel</name>
    <message numerus="yes">
        <source>%n selezionate</source>
        <comment>selected_count</comment>
        <translation>
            <numerusform>%n selezionata</numerusform>
            <numerusform>%n selezionate</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Eliminare %n azioni?</source>
        <comment>delete_actions_count</comment>
        <translation>
            <numerusform>Eliminare %n azione?</numerusform>
            <numerusform>Eliminare %n azioni?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AttachmentsTab</name>
    <message numerus="yes">
        <source>%n allegati aggiunti</source>
        <translation>
            <numerusform>%n allegato aggiunto</numerusform>
            <numerusform>%n allegati aggiunti</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n allegati non riusciti</source>
        <translation>
            <numerusform>%n allegato non riuscito</numerusform>
            <numerusform>%n allegati non riusciti</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> — %n troppo grandi per il server di sincronizzazione: restano solo su questo computer</source>
        <translation>
            <numerusform> — %n troppo grande per il server di sincronizzazione: resta solo su questo computer</numerusform>
            <numerusform> — %n troppo grandi per il server di sincronizzazione: restano solo su questo computer</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AudioSpaceModel</name>
    <message numerus="yes">
        <source>%n registrazioni più vecchie di 90 giorni si possono comprimere: liberi circa %1.</source>
        <comment>recordings_older_count</comment>
        <translation>
            <numerusform>%n registrazione più vecchia di 90 giorni si può comprimere: liberi circa %1.</numerusform>
            <numerusform>%n registrazioni più vecchie di 90 giorni si possono comprimere: liberi circa %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HomeToday</name>
    <message numerus="yes">
        <source>+ altre %n</source>
        <translation>
            <numerusform>+ altra %n</numerusform>
            <numerusform>+ altre %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LibraryExport</name>
    <message numerus="yes">
        <source>%n note esportate in %1.</source>
        <translation>
            <numerusform>%n nota esportata in %1.</numerusform>
            <numerusform>%n note esportate in %1.</numerusform>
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
    <name>MeetingStore</name>
    <message numerus="yes">
        <source>%n azioni sono rimaste nelle loro note: non sono riuscito a scriverle (disco pieno o cartella non scrivibile) o sono cambiate nel frattempo. Riprova.</source>
        <translation>
            <numerusform>%n azione è rimasta nella sua nota: non sono riuscito a scriverla (disco pieno o cartella non scrivibile) o è cambiata nel frattempo. Riprova.</numerusform>
            <numerusform>%n azioni sono rimaste nelle loro note: non sono riuscito a scriverle (disco pieno o cartella non scrivibile) o sono cambiate nel frattempo. Riprova.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MemoryLine</name>
    <message numerus="yes">
        <source>Oggi ci torni: l'ultima riunione è di %n giorni fa.</source>
        <translation>
            <numerusform>Oggi ci torni: l'ultima riunione è di %n giorno fa.</numerusform>
            <numerusform>Oggi ci torni: l'ultima riunione è di %n giorni fa.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MergePersonModel</name>
    <message numerus="yes">
        <source>%n azioni aperte</source>
        <comment>unmerge_actions_count</comment>
        <translation>
            <numerusform>%n azione aperta</numerusform>
            <numerusform>%n azioni aperte</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PeopleViewModel</name>
    <message numerus="yes">
        <source>+ %n altre</source>
        <translation>
            <numerusform>+ %n altra</numerusform>
            <numerusform>+ %n altre</numerusform>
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
<context>
    <name>SelectionBarModel</name>
    <message numerus="yes">
        <source>%n selezionate</source>
        <translation>
            <numerusform>%n selezionata</numerusform>
            <numerusform>%n selezionate</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Spostare %n note nel cestino?</source>
        <translation>
            <numerusform>Spostare %n nota nel cestino?</numerusform>
            <numerusform>Spostare %n note nel cestino?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n selezionata</source>
        <translation>
            <numerusform>%n selezionata</numerusform>
            <numerusform>%n selezionate</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Spostare %n nota nel cestino?</source>
        <translation>
            <numerusform>Spostare %n nota nel cestino?</numerusform>
            <numerusform>Spostare %n note nel cestino?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message numerus="yes">
        <source>%n elementi non inviati: riproverò al prossimo giro.</source>
        <translation>
            <numerusform>%n elemento non inviato: riproverò al prossimo giro.</numerusform>
            <numerusform>%n elementi non inviati: riproverò al prossimo giro.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n nota non si può sincronizzare: la copia sul server è danneggiata</source>
        <translation>
            <numerusform>%n nota non si può sincronizzare: la copia sul server è danneggiata</numerusform>
            <numerusform>%n note non si possono sincronizzare: la copia sul server è danneggiata</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n elemento non si può sincronizzare: la copia sul server è danneggiata</source>
        <translation>
            <numerusform>%n elemento non si può sincronizzare: la copia sul server è danneggiata</numerusform>
            <numerusform>%n elementi non si possono sincronizzare: la copia sul server è danneggiata</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Il server ha proposto %n modifica che nessun tuo computer ha fatto: l'ho rifiutata e ho rimandato la copia di questo computer.</source>
        <translation>
            <numerusform>Il server ha proposto %n modifica che nessun tuo computer ha fatto: l'ho rifiutata e ho rimandato la copia di questo computer.</numerusform>
            <numerusform>Il server ha proposto %n modifiche che nessun tuo computer ha fatto: le ho rifiutate e ho rimandato la copia di questo computer.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncSectionModel</name>
    <message numerus="yes">
        <source>%n da inviare</source>
        <translation>
            <numerusform>%n da inviare</numerusform>
            <numerusform>%n da inviare</numerusform>
        </translation>
    </message>
</context>
</TS>
