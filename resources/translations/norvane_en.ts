<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="it">
<context>
    <name>FolderColor</name>
    <message>
        <source>Blu</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Rosso</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Arancio</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>Giallo</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Verde</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Rosa</source>
        <translation>Pink</translation>
    </message>
    <message>
        <source>Viola</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>Grigio</source>
        <translation>Grey</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Archivio delle registrazioni</source>
        <translation>Recordings folder</translation>
    </message>
</context>
<context>
    <name>ThemeSwatch</name>
    <message>
        <source>Aa</source>
        <translation>Aa</translation>
    </message>
</context>
<context>
    <name>AskInputBar</name>
    <message>
        <source>Scrivi una domanda…</source>
        <translation>Write a question…</translation>
    </message>
    <message>
        <source>Invia</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>DuePicker</name>
    <message>
        <source>Mese precedente</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>Mese successivo</source>
        <translation>Next month</translation>
    </message>
    <message>
        <source>Con orario (crea una notifica)</source>
        <translation>With a time (creates a notification)</translation>
    </message>
    <message>
        <source>Rimuovi</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Fatto</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>NewActionChips</name>
    <message>
        <source>Responsabile</source>
        <translation>Owner</translation>
    </message>
    <message>
        <source>Scadenza</source>
        <translation>Due</translation>
    </message>
</context>
<context>
    <name>NewActionMeetingChoice</name>
    <message>
        <source>Nota</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>NewActionSheet</name>
    <message>
        <source>Nuova azione</source>
        <translation>New action</translation>
    </message>
    <message>
        <source>Un&apos;azione che la call non ha colto. Compare subito in Azioni e Persone; nel riassunto della nota entra quando la &lt;b&gt;rigeneri&lt;/b&gt;.</source>
        <translation>An action the call did not catch. It shows up at once in Actions and People; it enters the note&apos;s summary when you &lt;b&gt;regenerate&lt;/b&gt; it.</translation>
    </message>
    <message>
        <source>Cosa c&apos;è da fare?</source>
        <translation>What needs doing?</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Aggiungi</source>
        <translation>Add</translation>
    </message>
</context>
<context>
    <name>NewActionSheetModel</name>
    <message>
        <source>Scegli una nota</source>
        <translation>Choose a note</translation>
    </message>
    <message>
        <source>Assegna</source>
        <translation>Assign</translation>
    </message>
    <message>
        <source>Nessuna</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>NoteExporter</name>
    <message>
        <source>Esportazione non riuscita</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>Il file non è stato scritto: disco pieno o destinazione non scrivibile. Scegli un&apos;altra cartella e riprova.</source>
        <translation>The file was not written: the disk is full or the destination is not writable. Choose another folder and try again.</translation>
    </message>
    <message>
        <source>Il file da condividere non è stato preparato: disco pieno o cartella temporanea non scrivibile. Riprova.</source>
        <translation>The file to share could not be prepared: the disk is full or the temporary folder is not writable. Try again.</translation>
    </message>
    <message>
        <source>Il PDF da condividere non è stato preparato: disco pieno o cartella temporanea non scrivibile. Riprova.</source>
        <translation>The PDF to share could not be prepared: the disk is full or the temporary folder is not writable. Try again.</translation>
    </message>
</context>
<context>
    <name>OwnerPicker</name>
    <message>
        <source>Chi se ne occupa?</source>
        <translation>Who takes care of it?</translation>
    </message>
    <message>
        <source>Nessun nome in questo progetto. Aggiungili nel «Dizionario del progetto».</source>
        <translation>No names in this project. Add them in the “Project dictionary”.</translation>
    </message>
    <message>
        <source>Togli il responsabile</source>
        <translation>Remove the owner</translation>
    </message>
</context>
</TS>
