<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="it_IT">
<context>
    <name>AIService</name>
    <message>
        <source>risposta non valida</source>
        <translation>invalid response</translation>
    </message>
    <message>
        <source>Chiave API non valida (%1).</source>
        <translation>Invalid API key (%1).</translation>
    </message>
    <message>
        <source>Errore dall&apos;AI</source>
        <translation>AI error</translation>
    </message>
    <message>
        <source>Errore di connessione</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>Errore Norvane AI</source>
        <translation>Norvane AI error</translation>
    </message>
    <message>
        <source>Chiave API mancante per il provider scelto (Impostazioni).</source>
        <translation>No API key for the chosen provider (Settings).</translation>
    </message>
    <message>
        <source>L&apos;AI ha restituito una risposta vuota.</source>
        <translation>The AI returned an empty response.</translation>
    </message>
    <message>
        <source>La formattazione non è stata completata: un tratto della trascrizione usciva incompleto. La trascrizione originale resta intatta.</source>
        <translation>Formatting was not completed: part of the transcript came back incomplete. The original transcript is untouched.</translation>
    </message>
    <message>
        <source>servizio non disponibile in questa versione.</source>
        <translation>service not available in this version.</translation>
    </message>
    <message>
        <source>risposta non valida dal server.</source>
        <translation>invalid response from the server.</translation>
    </message>
    <message>
        <source>troppe richieste, riprova tra poco.</source>
        <translation>too many requests, try again shortly.</translation>
    </message>
    <message>
        <source>la trascrizione è troppo lunga.</source>
        <translation>the transcript is too long.</translation>
    </message>
    <message>
        <source>modello non valido</source>
        <translation>invalid model</translation>
    </message>
</context>
<context>
    <name>ActionState</name>
    <message>
        <source>Nessuno stato</source>
        <translation>No Status</translation>
    </message>
    <message>
        <source>In attesa</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Delegata</source>
        <translation>Delegated</translation>
    </message>
</context>
<context>
    <name>AnalyticsDigest</name>
    <message>
        <source>Senza progetto</source>
        <translation>No project</translation>
    </message>
    <message>
        <source>Altri</source>
        <translation>Other</translation>
    </message>
</context>
<context>
    <name>AppMenuBar</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Avvia / ferma registrazione</source>
        <translation>Start / Stop Recording</translation>
    </message>
    <message>
        <source>Impostazioni…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>Controlla aggiornamenti…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>&amp;Modifica</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>Cerca</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>&amp;Aiuto</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Aiuto di Norvane</source>
        <translation>Norvane Help</translation>
    </message>
</context>
<context>
    <name>AskAllContext</name>
    <message>
        <source>in presenza</source>
        <translation>in person</translation>
    </message>
    <message>
        <source>Prossimi impegni dal calendario:</source>
        <translation>Upcoming calendar events:</translation>
    </message>
</context>
<context>
    <name>AskAllModel</name>
    <message>
        <source>Chiave API mancante (Impostazioni).</source>
        <translation>API key missing (Settings).</translation>
    </message>
    <message>
        <source>Non ho trovato note su cui rispondere.</source>
        <translation>I found no notes to answer from.</translation>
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
    <name>AttachmentFolder</name>
    <message>
        <source>nome di file non valido</source>
        <translation>invalid file name</translation>
    </message>
    <message>
        <source>non è un file regolare</source>
        <translation>not a regular file</translation>
    </message>
</context>
<context>
    <name>AudioCompressor</name>
    <message>
        <source>Il file non contiene audio.</source>
        <translation>The file contains no audio.</translation>
    </message>
    <message>
        <source>Compressione non riuscita.</source>
        <translation>Compression failed.</translation>
    </message>
</context>
<context>
    <name>AudioMixer</name>
    <message>
        <source>Nessun audio registrato.</source>
        <translation>No audio recorded.</translation>
    </message>
    <message>
        <source>Formato output non valido.</source>
        <translation>Invalid output format.</translation>
    </message>
</context>
<context>
    <name>AudioRecorder</name>
    <message>
        <source>Il microfono è cambiato e la registrazione si è fermata. Quello che hai registrato fino a ora è salvo.</source>
        <translation>The microphone changed and the recording stopped. What you recorded so far is saved.</translation>
    </message>
    <message>
        <source>Scrittura audio non riuscita: la registrazione si è fermata. Controlla lo spazio libero sul computer — quello che hai registrato fino a ora è salvo.</source>
        <translation>Couldn&apos;t write the audio, so the recording stopped. Check the free space on your computer — what you recorded so far is saved.</translation>
    </message>
    <message>
        <source>La registrazione si è interrotta e non è ripartita.</source>
        <translation>The recording stopped and did not restart.</translation>
    </message>
    <message>
        <source>Microfono non disponibile.</source>
        <translation>Microphone not available.</translation>
    </message>
    <message>
        <source>L&apos;audio non è stato unito.</source>
        <translation>The audio was not merged.</translation>
    </message>
    <message>
        <source>Il microfono non viene più registrato: continua solo l&apos;audio dell&apos;interlocutore. Ferma la registrazione e riavviala per riprenderlo.</source>
        <translation>Your microphone is no longer being recorded; only the other side&apos;s audio continues. Stop and restart the recording to get it back.</translation>
    </message>
    <message>
        <source>L&apos;audio dell&apos;interlocutore non viene più registrato: continua solo il tuo microfono. Ferma la registrazione e riavviala per riprenderlo.</source>
        <translation>The other side&apos;s audio is no longer being recorded; only your microphone continues. Stop and restart the recording to get it back.</translation>
    </message>
</context>
<context>
    <name>CalendarStore</name>
    <message>
        <source>Norvane · Calendari non trovati</source>
        <translation>Norvane · Calendars not found</translation>
    </message>
    <message>
        <source>I calendari scelti non esistono più su questo dispositivo: per ora vengono mostrati tutti. Scegli di nuovo quali seguire in Impostazioni.</source>
        <translation>The calendars you chose no longer exist on this device, so all of them are shown for now. Choose again which ones to follow in Settings.</translation>
    </message>
    <message>
        <source>(senza titolo)</source>
        <translation>(untitled)</translation>
    </message>
</context>
<context>
    <name>CallJoiner</name>
    <message>
        <source>Avviare anche la registrazione?</source>
        <translation>Start recording too?</translation>
    </message>
    <message>
        <source>Apro la call. Vuoi che Norvane registri e prepari le note di questo incontro?</source>
        <translation>Opening the call. Do you want Norvane to record it and prepare the notes of this meeting?</translation>
    </message>
</context>
<context>
    <name>CommandLineModes</name>
    <message>
        <source>Copia di prova dell&apos;archivio non riuscita.</source>
        <translation>The scratch copy of the archive could not be made.</translation>
    </message>
    <message>
        <source>Nessun motore di trascrizione disponibile.</source>
        <translation>No transcription engine available.</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ContentViewModel</name>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Chiedi a Norvane</source>
        <translation>Ask Norvane</translation>
    </message>
    <message>
        <source>Taccuino</source>
        <translation>Notebook</translation>
    </message>
    <message>
        <source>Azioni</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Decisioni</source>
        <translation>Decisions</translation>
    </message>
    <message>
        <source>Persone</source>
        <translation>People</translation>
    </message>
    <message>
        <source>Condivise</source>
        <translation>Shared</translation>
    </message>
    <message>
        <source>Andamento</source>
        <translation>Trends</translation>
    </message>
    <message>
        <source>Cestino</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>Confronta incontri</source>
        <translation>Compare meetings</translation>
    </message>
</context>
<context>
    <name>DateEditorPopup</name>
    <message>
        <source>Data dell&apos;incontro</source>
        <translation>Meeting date</translation>
    </message>
    <message>
        <source>Utile per un audio importato: metti la data in cui è stato registrato.</source>
        <translation>Useful for imported audio: set the date it was recorded.</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>DraftCache</name>
    <message>
        <source>Norvane · Modifica non salvata</source>
        <translation>Norvane · Change not saved</translation>
    </message>
    <message>
        <source>Non sono riuscito a salvare i tuoi appunti (disco pieno o cartella non scrivibile). Copia il testo altrove per non perderlo.</source>
        <translation>Couldn&apos;t save your notes (disk full or folder not writable). Copy the text somewhere else so you don&apos;t lose it.</translation>
    </message>
    <message>
        <source>Una copia delle note non salvate è in %1.</source>
        <translation>A copy of the unsaved notes is in %1.</translation>
    </message>
</context>
<context>
    <name>DraftRecordBanner</name>
    <message>
        <source>Nota pronta. Scrivi qui gli appunti e avvia quando inizia la call.</source>
        <translation>Note ready. Write your notes here and start when the call begins.</translation>
    </message>
    <message>
        <source>Una registrazione è già in corso.</source>
        <translation>A recording is already running.</translation>
    </message>
    <message>
        <source>Avvia registrazione</source>
        <translation>Start recording</translation>
    </message>
</context>
<context>
    <name>DuePicker</name>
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
    <message>
        <source>Ora</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>DuePickerModel</name>
    <message>
        <source>Il promemoria di Apple ti avviserà a quell&apos;ora.</source>
        <translation>The reminder will alert you at that time.</translation>
    </message>
    <message>
        <source>Solo data: compare in Promemoria e nel raggruppamento, senza avviso a un orario.</source>
        <translation>Date only: it shows in Reminders and in the grouping, with no alert at a set time.</translation>
    </message>
</context>
<context>
    <name>DuePickerMonth</name>
    <message>
        <source>Mese precedente</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>Mese successivo</source>
        <translation>Next month</translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Seleziona un incontro o vai sulla Home.</source>
        <translation>Select a meeting or go to Home.</translation>
    </message>
</context>
<context>
    <name>ExportMenu</name>
    <message>
        <source>Markdown (.md)</source>
        <translation>Markdown (.md)</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Word (.rtf)</source>
        <translation>Word (.rtf)</translation>
    </message>
    <message>
        <source>Stampa…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>Copia testo</source>
        <translation>Copy text</translation>
    </message>
</context>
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
        <translation>Gray</translation>
    </message>
</context>
<context>
    <name>FollowUpKind</name>
    <message>
        <source>Prepara email</source>
        <translation>Draft Email</translation>
    </message>
    <message>
        <source>Aiutami a decidere</source>
        <translation>Help Me Decide</translation>
    </message>
    <message>
        <source>Controlla cosa manca</source>
        <translation>Check What&apos;s Missing</translation>
    </message>
    <message>
        <source>Bozza pronta da rivedere e copiare. Controlla sempre prima di inviare.</source>
        <translation>A draft ready to review and copy. Always check it before sending.</translation>
    </message>
    <message>
        <source>Un ragionamento sulle opzioni. Norvane aiuta, la scelta resta tua.</source>
        <translation>A look at the options. Norvane helps; the choice is yours.</translation>
    </message>
    <message>
        <source>Cosa conviene chiarire prima di considerare chiusa la riunione.</source>
        <translation>What to clear up before you call the meeting done.</translation>
    </message>
</context>
<context>
    <name>FormattingToolbar</name>
    <message>
        <source>Titolo</source>
        <translation>Heading</translation>
    </message>
    <message>
        <source>Grassetto</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>grassetto</source>
        <translation>bold</translation>
    </message>
    <message>
        <source>Corsivo</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>corsivo</source>
        <translation>italic</translation>
    </message>
    <message>
        <source>Elenco puntato</source>
        <translation>Bulleted list</translation>
    </message>
    <message>
        <source>Elenco</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Casella da spuntare</source>
        <translation>Checkbox</translation>
    </message>
    <message>
        <source>Azione</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
</context>
<context>
    <name>JoinCallAlert</name>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Entra senza registrare</source>
        <translation>Join without recording</translation>
    </message>
    <message>
        <source>Entra e registra</source>
        <translation>Join and record</translation>
    </message>
</context>
<context>
    <name>LibraryLock</name>
    <message>
        <source>Norvane · Archivio in uso</source>
        <translation>Norvane · Recordings folder in use</translation>
    </message>
    <message>
        <source>Un&apos;altra copia di Norvane sta già scrivendo in questo archivio: le modifiche di questa copia non vengono salvate. Chiudi l&apos;altra copia.</source>
        <translation>Another copy of Norvane is already writing to this recordings folder: changes made in this copy are not saved. Close the other copy.</translation>
    </message>
</context>
<context>
    <name>LiveNotesEditor</name>
    <message>
        <source>I tuoi appunti (mentre registri)</source>
        <translation>Your notes (while recording)</translation>
    </message>
</context>
<context>
    <name>LiveOutputPaneBar</name>
    <message>
        <source>Vista</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Riassunto</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>Trascrizione</source>
        <translation>Transcript</translation>
    </message>
    <message>
        <source>Trascrizione in tempo reale</source>
        <translation>Live transcript</translation>
    </message>
    <message>
        <source>Copia</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>LiveOutputPaneContent</name>
    <message>
        <source>In ascolto…</source>
        <translation>Listening…</translation>
    </message>
    <message>
        <source>La trascrizione comparirà qui mentre parlate.</source>
        <translation>The transcript will appear here as you speak.</translation>
    </message>
</context>
<context>
    <name>LivePaneModel</name>
    <message>
        <source>In pausa</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>Registrazione in corso</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Elaborazione…</source>
        <translation>Processing…</translation>
    </message>
    <message>
        <source>In presenza — solo microfono</source>
        <translation>In person — microphone only</translation>
    </message>
    <message>
        <source>Solo microfono</source>
        <translation>Microphone only</translation>
    </message>
    <message>
        <source>Tuo audio</source>
        <translation>Your audio</translation>
    </message>
    <message>
        <source>Interlocutore</source>
        <translation>Other party</translation>
    </message>
</context>
<context>
    <name>LivePauseButton</name>
    <message>
        <source>Riprendi</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Pausa</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Metti in pausa quando ti allontani: l&apos;audio non viene registrato, ma la call resta un solo file e un&apos;unica trascrizione — invece di spezzarsi in più registrazioni da ricucire.</source>
        <translation>Pause when you step away: the audio is not recorded, but the call stays one file and one transcript — instead of breaking into several recordings to stitch together.</translation>
    </message>
</context>
<context>
    <name>LiveShortcutsHint</name>
    <message>
        <source>⌃⌥⌘M  segna questo momento</source>
        <translation>⌃⌥⌘M  mark this moment</translation>
    </message>
    <message>
        <source>⌃⌥⌘N  appunto rapido</source>
        <translation>⌃⌥⌘N  quick note</translation>
    </message>
    <message>
        <source>Funzionano da qualsiasi app, anche con Norvane dietro</source>
        <translation>They work from any app, even with Norvane in the background</translation>
    </message>
</context>
<context>
    <name>LiveSourceCapsule</name>
    <message>
        <source>rilevato</source>
        <translation>detected</translation>
    </message>
    <message>
        <source>in attesa…</source>
        <translation>waiting…</translation>
    </message>
</context>
<context>
    <name>LiveStatusPill</name>
    <message>
        <source>Vai alla nota in registrazione</source>
        <translation>Go to the note being recorded</translation>
    </message>
</context>
<context>
    <name>LiveStopButton</name>
    <message>
        <source>Ferma e trascrivi</source>
        <translation>Stop and transcribe</translation>
    </message>
    <message>
        <source>Anche da qualsiasi app: ⌃⌥⌘R</source>
        <translation>Also from any app: ⌃⌥⌘R</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Norvane</source>
        <translation>Norvane</translation>
    </message>
</context>
<context>
    <name>MarkdownEditorController</name>
    <message>
        <source>testo</source>
        <translation>text</translation>
    </message>
</context>
<context>
    <name>MarkdownNotes</name>
    <message>
        <source>Elimina azione</source>
        <translation>Delete action</translation>
    </message>
</context>
<context>
    <name>MediaAudio</name>
    <message>
        <source>Impossibile estrarre l&apos;audio da questo video.</source>
        <translation>Couldn&apos;t extract the audio from this video.</translation>
    </message>
</context>
<context>
    <name>MediaLink</name>
    <message>
        <source>impossibile creare la cartella dei download</source>
        <translation>couldn&apos;t create the downloads folder</translation>
    </message>
    <message>
        <source>impossibile creare la cartella del download</source>
        <translation>couldn&apos;t create the download&apos;s folder</translation>
    </message>
    <message>
        <source>Questo link porta a una pagina di %1, non a un file. Vanno bene i link di condivisione di Drive e Dropbox, o l&apos;indirizzo diretto di un file (mp3, m4a, mp4…).</source>
        <translation>This link leads to a %1 page, not to a file. Drive and Dropbox sharing links work, as does the direct address of a file (mp3, m4a, mp4…).</translation>
    </message>
    <message>
        <source>Il file non è raggiungibile (errore %1). Controlla che il link sia pubblico e non scaduto.</source>
        <translation>The file can&apos;t be reached (error %1). Check that the link is public and hasn&apos;t expired.</translation>
    </message>
    <message>
        <source>Il file è troppo grande (%1 MB). Scaricalo a mano e importalo dal disco.</source>
        <translation>The file is too large (%1 MB). Download it yourself and import it from disk.</translation>
    </message>
    <message>
        <source>Questo non sembra un indirizzo web. Incolla il link diretto a un file audio o video.</source>
        <translation>This doesn&apos;t look like a web address. Paste the direct link to an audio or video file.</translation>
    </message>
    <message>
        <source>Questo file non è pubblico: il servizio chiede di accedere. Nelle sue impostazioni di condivisione scegli «Chiunque abbia il link», poi riprova.</source>
        <translation>This file isn&apos;t public: the service asks you to sign in. In its sharing settings choose “Anyone with the link”, then try again.</translation>
    </message>
    <message>
        <source>Da YouTube non si può: un video non è un file che si possa scaricare. Se hai la registrazione come file, importala da Drive, Dropbox o dal disco.</source>
        <translation>YouTube won&apos;t work: a video there isn&apos;t a file that can be downloaded. If you have the recording as a file, import it from Drive, Dropbox or your disk.</translation>
    </message>
</context>
<context>
    <name>MeetingDetailViewModel</name>
    <message>
        <source>Le mie note</source>
        <translation>My notes</translation>
    </message>
    <message>
        <source>Riassunto</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>Trascrizione</source>
        <translation>Transcript</translation>
    </message>
    <message>
        <source>Chiedi</source>
        <translation>Ask</translation>
    </message>
    <message>
        <source> - trascrizione</source>
        <translation> - transcript</translation>
    </message>
    <message>
        <source>Riepilogo copiato</source>
        <translation>Summary copied</translation>
    </message>
</context>
<context>
    <name>MeetingDossier</name>
    <message>
        <source>la sintesi del progetto</source>
        <translation>the project summary</translation>
    </message>
    <message>
        <source>1 allegato</source>
        <translation>1 attachment</translation>
    </message>
    <message numerus="yes">
        <source>%n allegati</source>
        <translation>
            <numerusform>%n attachment</numerusform>
            <numerusform>%n attachments</numerusform>
        </translation>
    </message>
    <message>
        <source>1 riunione precedente</source>
        <translation>1 earlier meeting</translation>
    </message>
    <message numerus="yes">
        <source>%n riunioni precedenti</source>
        <translation>
            <numerusform>%n earlier meeting</numerusform>
            <numerusform>%n earlier meetings</numerusform>
        </translation>
    </message>
    <message>
        <source>i tuoi appunti (in parte)</source>
        <translation>your notes (in part)</translation>
    </message>
    <message>
        <source>i tuoi appunti</source>
        <translation>your notes</translation>
    </message>
    <message>
        <source>la trascrizione (in parte)</source>
        <translation>the transcript (in part)</translation>
    </message>
    <message>
        <source>la trascrizione</source>
        <translation>the transcript</translation>
    </message>
</context>
<context>
    <name>MeetingHeader</name>
    <message>
        <source>Modifica la data dell&apos;incontro</source>
        <translation>Change the meeting date</translation>
    </message>
    <message>
        <source>Apri il riepilogo del progetto</source>
        <translation>Open the project summary</translation>
    </message>
    <message>
        <source>Condivisa</source>
        <translation>Shared</translation>
    </message>
</context>
<context>
    <name>MeetingRowMenu</name>
    <message>
        <source>Rinomina</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Sposta in</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>Nessun progetto</source>
        <translation>No project</translation>
    </message>
    <message>
        <source>Copia link</source>
        <translation>Copy link</translation>
    </message>
    <message>
        <source>Apri pagina</source>
        <translation>Open page</translation>
    </message>
    <message>
        <source>Disabilita condivisione</source>
        <translation>Disable sharing</translation>
    </message>
    <message>
        <source>Mostra nel gestore dei file</source>
        <translation>Show in File Manager</translation>
    </message>
    <message>
        <source>Sposta nel cestino</source>
        <translation>Move to Trash</translation>
    </message>
</context>
<context>
    <name>MeetingStore</name>
    <message>
        <source>Non sono riuscito a salvare le note (disco pieno o cartella non scrivibile). Copia il testo altrove per non perderlo.</source>
        <translation>Couldn&apos;t save the notes (disk full or folder not writable). Copy the text somewhere else so you don&apos;t lose it.</translation>
    </message>
    <message>
        <source>Norvane · Modifica non salvata</source>
        <translation>Norvane · Change not saved</translation>
    </message>
    <message>
        <source>Norvane · Azione non salvata</source>
        <translation>Norvane · Action not saved</translation>
    </message>
    <message>
        <source>Non sono riuscito a salvare l&apos;azione (disco pieno o cartella non scrivibile).</source>
        <translation>Couldn&apos;t save the action (disk full or folder not writable).</translation>
    </message>
    <message>
        <source>Non sono riuscito a salvare il responsabile (disco pieno o cartella non scrivibile).</source>
        <translation>Couldn&apos;t save the owner (disk full or folder not writable).</translation>
    </message>
    <message>
        <source>Norvane · Appunto non salvato</source>
        <translation>Norvane · Note not saved</translation>
    </message>
    <message>
        <source>Non sono riuscito a scrivere l&apos;appunto (disco pieno o cartella non scrivibile).</source>
        <translation>Couldn&apos;t write your note (disk full or folder not writable).</translation>
    </message>
    <message>
        <source>Norvane · Archivio non disponibile</source>
        <translation>Norvane · Recordings folder unavailable</translation>
    </message>
    <message>
        <source>La cartella delle registrazioni «%1» non è raggiungibile (disco non collegato?). Nulla viene salvato finché non torna disponibile.</source>
        <translation>The recordings folder “%1” can&apos;t be reached (disk not connected?). Nothing is saved until it&apos;s available again.</translation>
    </message>
</context>
<context>
    <name>MemoryLine</name>
    <message>
        <source>Oggi ci torni. Avevi promesso: %1</source>
        <translation>Back on this today. You promised: %1</translation>
    </message>
    <message>
        <source>Oggi ci torni. L&apos;ultima volta toccava a %1: %2</source>
        <translation>Back on this today. Last time it was up to %1: %2</translation>
    </message>
    <message numerus="yes">
        <source>Oggi ci torni: l&apos;ultima riunione è di %n giorni fa.</source>
        <translation>
            <numerusform>Back on this today: the last meeting was %n day ago.</numerusform>
            <numerusform>Back on this today: the last meeting was %n days ago.</numerusform>
        </translation>
    </message>
    <message>
        <source>Nell&apos;ultima riunione avevi promesso: %1</source>
        <translation>At the last meeting you promised: %1</translation>
    </message>
    <message>
        <source>Nell&apos;ultima riunione toccava a %1: %2</source>
        <translation>At the last meeting it was up to %1: %2</translation>
    </message>
</context>
<context>
    <name>MonthPicker</name>
    <message>
        <source>Mese precedente</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>Mese successivo</source>
        <translation>Next month</translation>
    </message>
</context>
<context>
    <name>MoreActionsMenu</name>
    <message>
        <source>Rigenera il riassunto</source>
        <translation>Regenerate the summary</translation>
    </message>
    <message>
        <source>Apri cartella</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Versioni precedenti…</source>
        <translation>Earlier versions…</translation>
    </message>
    <message>
        <source>Dimensione testo</source>
        <translation>Text size</translation>
    </message>
    <message>
        <source>Ingrandisci</source>
        <translation>Larger</translation>
    </message>
    <message>
        <source>Riduci</source>
        <translation>Smaller</translation>
    </message>
</context>
<context>
    <name>NetworkCall</name>
    <message>
        <source>tempo scaduto</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>connessione rifiutata dal server</source>
        <translation>connection refused by the server</translation>
    </message>
    <message>
        <source>connessione chiusa dal server</source>
        <translation>connection closed by the server</translation>
    </message>
    <message>
        <source>server non trovato</source>
        <translation>server not found</translation>
    </message>
    <message>
        <source>connessione sicura non riuscita</source>
        <translation>secure connection failed</translation>
    </message>
    <message>
        <source>nessuna connessione a Internet</source>
        <translation>no internet connection</translation>
    </message>
    <message>
        <source>errore del proxy</source>
        <translation>proxy error</translation>
    </message>
    <message>
        <source>reindirizzamento non seguito</source>
        <translation>redirect not followed</translation>
    </message>
    <message>
        <source>errore di rete (%1)</source>
        <translation>network error (%1)</translation>
    </message>
    <message>
        <source>risposta troppo grande</source>
        <translation>response too large</translation>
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
    <name>NoteDeleteDialog</name>
    <message>
        <source>Eliminare questa azione?</source>
        <translation>Delete this action?</translation>
    </message>
    <message>
        <source>La ritrovi nel cestino e puoi rimetterla a posto.</source>
        <translation>You will find it in the trash and can put it back.</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Sposta nel cestino</source>
        <translation>Move to Trash</translation>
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
    <name>NoteHistory</name>
    <message>
        <source>Modifica</source>
        <translation>Edited</translation>
    </message>
    <message>
        <source>Rigenerata dall&apos;AI</source>
        <translation>Regenerated by AI</translation>
    </message>
    <message>
        <source>Arrivata da un altro computer</source>
        <translation>Synced from another computer</translation>
    </message>
</context>
<context>
    <name>NoteHistoryDetail</name>
    <message>
        <source>Scegli una versione per vederla.</source>
        <translation>Choose a version to see it.</translation>
    </message>
    <message>
        <source>È identica alla versione attuale.</source>
        <translation>It is identical to the current version.</translation>
    </message>
    <message>
        <source>Questa versione non si può più leggere.</source>
        <translation>This version can no longer be read.</translation>
    </message>
    <message>
        <source>Ripristina questa versione</source>
        <translation>Restore this version</translation>
    </message>
    <message>
        <source>Ripristinando, la versione attuale viene comunque tenuta da parte: puoi tornare indietro anche da qui.</source>
        <translation>When you restore, the current version is still kept aside: you can go back from here too.</translation>
    </message>
</context>
<context>
    <name>NoteHistoryEmpty</name>
    <message>
        <source>Nessuna versione precedente, per ora.</source>
        <translation>No earlier versions yet.</translation>
    </message>
    <message>
        <source>Norvane tiene da parte la nota ogni volta che l&apos;AI la rigenera o che la modifichi.</source>
        <translation>Norvane keeps the note aside every time the AI rewrites it or you edit it.</translation>
    </message>
</context>
<context>
    <name>NoteHistorySheet</name>
    <message>
        <source>Versioni precedenti</source>
        <translation>Earlier versions</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Nessuna versione precedente.</source>
        <translation>No earlier versions.</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ripristina questa versione</source>
        <translation>Restore this version</translation>
    </message>
</context>
<context>
    <name>NoteTemplate</name>
    <message>
        <source>Generale</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Riunione interna</source>
        <translation>Internal Meeting</translation>
    </message>
    <message>
        <source>Lezione</source>
        <translation>Lecture</translation>
    </message>
    <message>
        <source>Commerciale</source>
        <translation>Sales</translation>
    </message>
    <message>
        <source>Intervista</source>
        <translation>Interview</translation>
    </message>
</context>
<context>
    <name>NoteTimeChip</name>
    <message>
        <source>Ascolta il punto della registrazione da cui viene</source>
        <translation>Listen to the part of the recording it comes from</translation>
    </message>
</context>
<context>
    <name>NoteTodoControls</name>
    <message>
        <source>Cambia responsabile</source>
        <translation>Change owner</translation>
    </message>
    <message>
        <source>Assegna un responsabile</source>
        <translation>Assign an owner</translation>
    </message>
    <message>
        <source>Aggiungi scadenza</source>
        <translation>Add due date</translation>
    </message>
    <message>
        <source>Elimina azione</source>
        <translation>Delete action</translation>
    </message>
</context>
<context>
    <name>NoteToolbar</name>
    <message>
        <source>Copia il riepilogo negli appunti</source>
        <translation>Copy the summary to the clipboard</translation>
    </message>
    <message>
        <source>Condividi la nota come file Markdown o PDF</source>
        <translation>Share the note as a Markdown or PDF file</translation>
    </message>
    <message>
        <source>Esporta la nota (Markdown, PDF, Word) o copiala</source>
        <translation>Export the note (Markdown, PDF, Word) or copy it</translation>
    </message>
    <message>
        <source>Altre azioni: rigenera il riassunto, apri cartella, versioni precedenti, dimensione testo</source>
        <translation>More actions: regenerate the summary, open folder, earlier versions, text size</translation>
    </message>
</context>
<context>
    <name>NoteWriter</name>
    <message>
        <source>Manca la chiave AI: aggiungila dalle Impostazioni.</source>
        <translation>The AI key is missing: add it in Settings.</translation>
    </message>
    <message>
        <source>Questa riunione non ha una trascrizione da riassumere.</source>
        <translation>This meeting has no transcript to summarize.</translation>
    </message>
</context>
<context>
    <name>Notifier</name>
    <message>
        <source>Termina</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Registra</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>Apri</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Copia riepilogo</source>
        <translation>Copy Summary</translation>
    </message>
    <message>
        <source>Prepara nota</source>
        <translation>Prepare Note</translation>
    </message>
    <message>
        <source>Norvane · Registrazione in corso</source>
        <translation>Norvane · Recording</translation>
    </message>
    <message>
        <source>Sto registrando questa call. Premi Termina per fermarla.</source>
        <translation>I&apos;m recording this call. Press Stop to end it.</translation>
    </message>
    <message>
        <source>Norvane · Registrazione in pausa</source>
        <translation>Norvane · Recording paused</translation>
    </message>
    <message>
        <source>L&apos;audio non viene registrato. Riprendi quando vuoi.</source>
        <translation>Audio is not being recorded. Resume whenever you like.</translation>
    </message>
    <message>
        <source>Norvane · Registrazione terminata</source>
        <translation>Norvane · Recording ended</translation>
    </message>
    <message>
        <source>Sto trascrivendo la call…</source>
        <translation>Transcribing the call…</translation>
    </message>
    <message>
        <source>Norvane · Ho rilevato una call</source>
        <translation>Norvane · Call detected</translation>
    </message>
    <message>
        <source>Vuoi registrarla e generare le note con l&apos;AI?</source>
        <translation>Record it and have the AI write the notes?</translation>
    </message>
    <message>
        <source>«%1» è pronta.</source>
        <translation>“%1” is ready.</translation>
    </message>
    <message>
        <source>Il riassunto della tua call è pronto.</source>
        <translation>Your call summary is ready.</translation>
    </message>
    <message>
        <source>Norvane · Nota pronta</source>
        <translation>Norvane · Note ready</translation>
    </message>
    <message>
        <source>Ho rilevato una call</source>
        <translation>Call detected</translation>
    </message>
    <message>
        <source>Norvane · Sta per iniziare</source>
        <translation>Norvane · Starting soon</translation>
    </message>
    <message>
        <source>«%1» · %2. Vuoi registrarla?</source>
        <translation>“%1” · %2. Record it?</translation>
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
<context>
    <name>PersonalNotes</name>
    <message>
        <source>Norvane · Modifica non salvata</source>
        <translation>Norvane · Change not saved</translation>
    </message>
    <message>
        <source>Non sono riuscito a salvare i tuoi appunti (disco pieno o cartella non scrivibile). Copia il testo altrove per non perderlo.</source>
        <translation>Couldn&apos;t save your notes (disk full or folder not writable). Copy the text somewhere else so you don&apos;t lose it.</translation>
    </message>
    <message>
        <source>Norvane · Appunto non salvato</source>
        <translation>Norvane · Note not saved</translation>
    </message>
    <message>
        <source>Non sono riuscito a scrivere l&apos;appunto (disco pieno o cartella non scrivibile).</source>
        <translation>Couldn&apos;t write your note (disk full or folder not writable).</translation>
    </message>
</context>
<context>
    <name>PlayerBar</name>
    <message>
        <source>Pausa</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Riproduci</source>
        <translation>Play</translation>
    </message>
</context>
<context>
    <name>PostRecordingPipeline</name>
    <message>
        <source>Trascrizione non riuscita. L&apos;audio è salvato: usa «Completa» sulla registrazione per riprovare.</source>
        <translation>Transcription failed. The audio is saved: use “Complete” on the recording to try again.</translation>
    </message>
    <message>
        <source>Non sono riuscito a salvare la trascrizione (disco pieno o cartella non scrivibile). L&apos;audio NON è stato toccato: libera spazio e usa «Completa» sulla registrazione interrotta per riprovare.</source>
        <translation>Couldn&apos;t save the transcript (disk full or folder not writable). The audio was NOT touched: free up some space and use “Complete” on the interrupted recording to try again.</translation>
    </message>
    <message>
        <source>Le note non sono state salvate su disco: probabilmente lo spazio è esaurito. Libera spazio e usa «Rigenera» nella nota per riprovare.</source>
        <translation>The notes were not saved to disk: the disk is probably full. Free up some space and use “Regenerate” in the note to try again.</translation>
    </message>
    <message>
        <source>Preparo l&apos;audio (scarico dal cloud se necessario)…</source>
        <translation>Preparing the audio (downloading it first if needed)…</translation>
    </message>
    <message>
        <source>Norvane · Trascrizione non salvata</source>
        <translation>Norvane · Transcript not saved</translation>
    </message>
    <message>
        <source>✅ Trascrizione completata.</source>
        <translation>✅ Transcription complete.</translation>
    </message>
    <message>
        <source>✅ Trascrizione pronta. Aggiungi la chiave API (⚙️) per il riassunto.</source>
        <translation>✅ Transcript ready. Add the API key (⚙️) to get the summary.</translation>
    </message>
    <message>
        <source>⚠️ Registrazione troppo breve: contenuto insufficiente per note affidabili.</source>
        <translation>⚠️ Recording too short: not enough content for reliable notes.</translation>
    </message>
    <message>
        <source>⚠️ Chiave API mancante (Impostazioni).</source>
        <translation>⚠️ API key missing (Settings).</translation>
    </message>
    <message>
        <source>Genero le note con l&apos;AI…</source>
        <translation>Writing the notes with AI…</translation>
    </message>
    <message>
        <source>✅ Note pronte.</source>
        <translation>✅ Notes ready.</translation>
    </message>
    <message>
        <source>Norvane · Note non salvate</source>
        <translation>Norvane · Notes not saved</translation>
    </message>
    <message>
        <source>Il riassunto è stato generato ma non è stato salvato. Apri Norvane per i dettagli.</source>
        <translation>The summary was generated but not saved. Open Norvane for details.</translation>
    </message>
</context>
<context>
    <name>ProjectRowMenu</name>
    <message>
        <source>Comprimi</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>Espandi</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>Sposta su</source>
        <translation>Move Up</translation>
    </message>
    <message>
        <source>Sposta giù</source>
        <translation>Move Down</translation>
    </message>
    <message>
        <source>Ordina A→Z</source>
        <translation>Sort A→Z</translation>
    </message>
    <message>
        <source>Colore</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Nessuno</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Rinomina progetto</source>
        <translation>Rename Project</translation>
    </message>
    <message>
        <source>Elimina progetto</source>
        <translation>Delete Project</translation>
    </message>
</context>
<context>
    <name>QuickCapture</name>
    <message>
        <source>Appunti del </source>
        <translation>Notes of </translation>
    </message>
</context>
<context>
    <name>QuickNotePanel</name>
    <message>
        <source>Appunto rapido</source>
        <translation>Quick note</translation>
    </message>
    <message>
        <source>Un appunto, e torni subito a quello che stavi facendo</source>
        <translation>A note, and you&apos;re straight back to what you were doing</translation>
    </message>
    <message>
        <source>Azione da fare</source>
        <translation>Action to do</translation>
    </message>
    <message>
        <source>↩︎ Come azione da fare, nella call in corso</source>
        <translation>↩︎ As an action, in the call under way</translation>
    </message>
    <message>
        <source>↩︎ Negli appunti della registrazione in corso</source>
        <translation>↩︎ In the notes of the recording under way</translation>
    </message>
    <message>
        <source>↩︎ Come azione da fare, negli appunti di oggi</source>
        <translation>↩︎ As an action, in today&apos;s notes</translation>
    </message>
    <message>
        <source>↩︎ Negli appunti di oggi</source>
        <translation>↩︎ In today&apos;s notes</translation>
    </message>
</context>
<context>
    <name>RecorderModel</name>
    <message>
        <source>Norvane · Registrazione interrotta</source>
        <translation>Norvane · Recording interrupted</translation>
    </message>
    <message>
        <source>Norvane · L&apos;audio si è fermato</source>
        <translation>Norvane · Audio stopped</translation>
    </message>
    <message>
        <source>Norvane · Nessun audio rilevato</source>
        <translation>Norvane · No audio detected</translation>
    </message>
    <message>
        <source>Non sto ricevendo audio. Controlla i permessi.</source>
        <translation>I&apos;m not receiving any audio. Check the permissions.</translation>
    </message>
    <message>
        <source>Non arriva più audio. Controlla il microfono.</source>
        <translation>Audio has stopped coming in. Check the microphone.</translation>
    </message>
    <message>
        <source>Pronto. Premi Avvia per registrare la prossima call.</source>
        <translation>Ready. Press Start to record your next call.</translation>
    </message>
    <message>
        <source>Nessun audio rilevato. Controlla i permessi di Microfono e Registrazione schermo.</source>
        <translation>No audio detected. Check that Norvane may use the microphone and the system audio.</translation>
    </message>
    <message>
        <source>L&apos;audio si è fermato: non arriva più niente dal microfono. Controlla che sia ancora collegato.</source>
        <translation>Audio stopped: nothing is coming from the microphone anymore. Check that it&apos;s still connected.</translation>
    </message>
    <message>
        <source>La trascrizione in tempo reale richiede la Dettatura del sistema attiva (resta comunque on-device, non lascia il computer). Attivala in Impostazioni di sistema → Tastiera → Dettatura. La trascrizione finale viene comunque generata a fine registrazione.</source>
        <translation>Live transcription needs the system&apos;s dictation turned on (it still runs on this computer and never leaves it). Turn it on in Settings → Keyboard → Dictation. The final transcript is made at the end of the recording either way.</translation>
    </message>
    <message>
        <source>Importazione e conversione dell&apos;audio…</source>
        <translation>Importing and converting the audio…</translation>
    </message>
    <message>
        <source>Estrazione dell&apos;audio dal video…</source>
        <translation>Extracting the audio from the video…</translation>
    </message>
    <message>
        <source>Norvane · Importazione non riuscita</source>
        <translation>Norvane · Import failed</translation>
    </message>
    <message>
        <source>Non sono riuscito a importare «%1». Verifica che sia un file audio valido.</source>
        <translation>Couldn&apos;t import “%1”. Check that it is a valid audio file.</translation>
    </message>
    <message>
        <source>Scarico il file…</source>
        <translation>Downloading the file…</translation>
    </message>
    <message>
        <source>Recupero una registrazione interrotta…</source>
        <translation>Recovering an interrupted recording…</translation>
    </message>
    <message>
        <source>Recupero non riuscito: audio non trovato.</source>
        <translation>Recovery failed: no audio found.</translation>
    </message>
    <message>
        <source>Recupero non riuscito</source>
        <translation>Recovery failed</translation>
    </message>
    <message>
        <source>Recupero non riuscito: la trascrizione non è stata salvata. L&apos;audio è intatto: riprova.</source>
        <translation>Recovery failed: the transcript wasn&apos;t saved. The audio is intact: try again.</translation>
    </message>
    <message>
        <source>Norvane · Recupero non riuscito</source>
        <translation>Norvane · Recovery failed</translation>
    </message>
    <message>
        <source>Il recupero della registrazione interrotta non è riuscito. Apri Norvane per i dettagli.</source>
        <translation>Recovering the interrupted recording failed. Open Norvane for details.</translation>
    </message>
    <message>
        <source>⚠️ Chiave API mancante (Impostazioni).</source>
        <translation>⚠️ API key missing (Settings).</translation>
    </message>
    <message>
        <source>Rigenero le note…</source>
        <translation>Regenerating the notes…</translation>
    </message>
    <message>
        <source>✅ Note aggiornate.</source>
        <translation>✅ Notes updated.</translation>
    </message>
    <message>
        <source>Norvane sta già lavorando a un&apos;altra registrazione: aspetta che finisca e riprova.</source>
        <translation>Norvane is already working on another recording: wait for it to finish and try again.</translation>
    </message>
    <message>
        <source>Importazione non riuscita</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>Registrazione non avviata</source>
        <translation>Recording not started</translation>
    </message>
    <message>
        <source>Apri Impostazioni Privacy</source>
        <translation>Open Privacy Settings</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Norvane · Audio non unito</source>
        <translation>Norvane · Audio not merged</translation>
    </message>
    <message>
        <source>Avvio… concedi i permessi (Microfono / Registrazione schermo) se richiesti.</source>
        <translation>Starting… grant the permissions (Microphone / Screen Recording) if asked.</translation>
    </message>
    <message>
        <source>Registrazione in corso (solo microfono)</source>
        <translation>Recording (microphone only)</translation>
    </message>
    <message>
        <source>Registrazione in corso (microfono + audio di sistema)</source>
        <translation>Recording (microphone + system audio)</translation>
    </message>
    <message>
        <source>In pausa — l&apos;audio non viene registrato</source>
        <translation>Paused — audio is not being recorded</translation>
    </message>
    <message>
        <source>Elaborazione audio (mix → 16 kHz mono)…</source>
        <translation>Processing audio (mix → 16 kHz mono)…</translation>
    </message>
    <message>
        <source>Sto registrando solo il tuo microfono. Per catturare anche la voce dell&apos;interlocutore, concedi «Registrazione schermo» (Impostazioni di sistema → Privacy e sicurezza) e riavvia Norvane.</source>
        <translation>I&apos;m recording only your microphone. To capture the other person&apos;s voice too, allow “Screen Recording” in your system&apos;s privacy settings and restart Norvane.</translation>
    </message>
    <message>
        <source>Avvio registrazione non riuscito. Verifica i permessi di Microfono e Registrazione schermo (Impostazioni di sistema → Privacy), poi riprova.</source>
        <translation>Couldn&apos;t start recording. Check the Microphone and Screen Recording permissions in your system&apos;s privacy settings, then try again.</translation>
    </message>
    <message>
        <source>⚠️ Nessun audio catturato. Controlla i permessi di Microfono e Registrazione schermo (Impostazioni di sistema → Privacy), poi riprova.</source>
        <translation>⚠️ No audio captured. Check the Microphone and Screen Recording permissions in your system&apos;s privacy settings, then try again.</translation>
    </message>
    <message>
        <source>L&apos;audio non è stato unito, ma gli appunti e i momenti sono salvi e le tracce grezze sono sul disco: libera spazio e usa «Completa» sulla registrazione interrotta (compare al prossimo avvio di Norvane).</source>
        <translation>The audio wasn&apos;t merged, but your notes and moments are safe and the raw tracks are on disk: free up some space and use “Complete” on the interrupted recording (it appears the next time Norvane starts).</translation>
    </message>
    <message>
        <source>✅ Audio salvato. Trascrizione in corso…</source>
        <translation>✅ Audio saved. Transcribing…</translation>
    </message>
</context>
<context>
    <name>RecordingUse</name>
    <message>
        <source>Lezioni</source>
        <translation>Lectures</translation>
    </message>
    <message>
        <source>Riunioni</source>
        <translation>Meetings</translation>
    </message>
    <message>
        <source>Di tutto</source>
        <translation>Everything</translation>
    </message>
</context>
<context>
    <name>RenameDialog</name>
    <message>
        <source>Rinomina</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Nuovo nome</source>
        <translation>New name</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RootPlaceholder</name>
    <message>
        <source>Archivio delle registrazioni</source>
        <translation>Recordings folder</translation>
    </message>
    <message>
        <source>Registrazione</source>
        <translation>Recording</translation>
    </message>
</context>
<context>
    <name>SafeFileName</name>
    <message>
        <source>Nota</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>SectionPage</name>
    <message numerus="yes">
        <source>%n elementi</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Impostazioni</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>ShareMenu</name>
    <message>
        <source>Condividi Markdown…</source>
        <translation>Share Markdown…</translation>
    </message>
    <message>
        <source>Condividi PDF…</source>
        <translation>Share PDF…</translation>
    </message>
</context>
<context>
    <name>ShareService</name>
    <message>
        <source>connessione sicura bloccata. Probabilmente la rete o un firewall aziendale filtra %1. Prova un&apos;altra rete (es. hotspot del telefono) oppure imposta un endpoint personale in Impostazioni → Condivisione note.</source>
        <translation>secure connection blocked. Your network or a company firewall is probably filtering %1. Try another network (e.g. your phone&apos;s hotspot) or set your own endpoint in Settings → Note Sharing.</translation>
    </message>
    <message>
        <source>nessuna connessione a Internet.</source>
        <translation>no internet connection.</translation>
    </message>
    <message>
        <source>tempo scaduto. Riprova.</source>
        <translation>timed out. Try again.</translation>
    </message>
    <message>
        <source>impossibile raggiungere %1 (rete o firewall). Riprova o cambia rete.</source>
        <translation>can&apos;t reach %1 (network or firewall). Try again or switch networks.</translation>
    </message>
    <message>
        <source>Errore di rete</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>Errore dal server</source>
        <translation>Server error</translation>
    </message>
    <message>
        <source>Condivisione non configurata (Impostazioni → Condivisione note).</source>
        <translation>Sharing is not set up (Settings → Note Sharing).</translation>
    </message>
    <message>
        <source>Risposta non valida dal server.</source>
        <translation>Invalid response from the server.</translation>
    </message>
    <message>
        <source>Questa pagina appartiene a un&apos;altra chiave: solo chi ha pubblicato il link può cambiarla o revocarla. Aggiorna Norvane all&apos;ultima versione; se il problema resta, togli la condivisione e ripubblica la nota per ottenere un link nuovo.</source>
        <translation>This page belongs to another key: only whoever published the link can change or revoke it. Update Norvane to the latest version; if the problem persists, stop sharing and publish the note again to get a new link.</translation>
    </message>
</context>
<context>
    <name>SidebarDialogs</name>
    <message>
        <source>Eliminare il progetto?</source>
        <translation>Delete the project?</translation>
    </message>
    <message>
        <source>Gli incontri restano tutti: perdono solo il progetto, e potrai rimetterli dove vuoi.</source>
        <translation>All the meetings stay: they only lose the project, and you can put them back wherever you like.</translation>
    </message>
    <message>
        <source>Elimina progetto</source>
        <translation>Delete Project</translation>
    </message>
    <message>
        <source>Disabilitare il link?</source>
        <translation>Disable the link?</translation>
    </message>
    <message>
        <source>La pagina sparisce dal web e chi ha già il link non la vedrà più. La nota resta qui, e un link nuovo si può sempre rifare.</source>
        <translation>The page disappears from the web and whoever already has the link will no longer see it. The note stays here, and a new link can always be made.</translation>
    </message>
    <message>
        <source>Disabilita</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Spostare nel cestino?</source>
        <translation>Move to the Trash?</translation>
    </message>
    <message>
        <source>Potrai ripristinarla dal Cestino.</source>
        <translation>You can restore it from the Trash.</translation>
    </message>
    <message>
        <source>Sposta nel cestino</source>
        <translation>Move to Trash</translation>
    </message>
</context>
<context>
    <name>SidebarHeader</name>
    <message>
        <source>Nuova nota</source>
        <translation>New Note</translation>
    </message>
    <message>
        <source>Una nota da preparare prima della riunione, anche se non è in calendario</source>
        <translation>A note to prepare before the meeting, even if it is not in the calendar</translation>
    </message>
    <message>
        <source>Nuovo progetto</source>
        <translation>New Project</translation>
    </message>
    <message>
        <source>Seleziona</source>
        <translation>Select</translation>
    </message>
</context>
<context>
    <name>SidebarHeaderModel</name>
    <message>
        <source>Ferma e trascrivi</source>
        <translation>Stop and Transcribe</translation>
    </message>
    <message>
        <source>Nuova registrazione</source>
        <translation>New Recording</translation>
    </message>
    <message>
        <source>Registrazione in corso</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Trascrizione…</source>
        <translation>Transcribing…</translation>
    </message>
    <message>
        <source>Riassunto…</source>
        <translation>Summarising…</translation>
    </message>
    <message>
        <source>Elaborazione…</source>
        <translation>Processing…</translation>
    </message>
</context>
<context>
    <name>SidebarModel</name>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Chiedi a Norvane</source>
        <translation>Ask Norvane</translation>
    </message>
    <message>
        <source>Taccuino</source>
        <translation>Notebook</translation>
    </message>
    <message>
        <source>Azioni</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Decisioni</source>
        <translation>Decisions</translation>
    </message>
    <message>
        <source>Persone</source>
        <translation>People</translation>
    </message>
    <message>
        <source>Condivise</source>
        <translation>Shared</translation>
    </message>
    <message>
        <source>Andamento</source>
        <translation>Trends</translation>
    </message>
    <message>
        <source>Cestino</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>Mostra meno</source>
        <translation>Show less</translation>
    </message>
    <message>
        <source>Mostra altre (%1)</source>
        <translation>Show %1 more</translation>
    </message>
    <message>
        <source>Registrazioni</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>Risultati</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>Nessun risultato.</source>
        <translation>No results.</translation>
    </message>
    <message>
        <source>vuota</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>Nessuna nota, per ora. Gli incontri che registri finiscono qui.</source>
        <translation>No notes yet. The meetings you record end up here.</translation>
    </message>
    <message>
        <source>Trascina qui una nota per toglierla da un progetto.</source>
        <translation>Drag a note here to take it out of a project.</translation>
    </message>
</context>
<context>
    <name>SidebarProjectRow</name>
    <message>
        <source>Pagina del progetto</source>
        <translation>Project page</translation>
    </message>
    <message>
        <source>Comprimi</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>Espandi</source>
        <translation>Expand</translation>
    </message>
</context>
<context>
    <name>SidebarSearchField</name>
    <message>
        <source>Cerca</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Cancella la ricerca</source>
        <translation>Clear the search</translation>
    </message>
</context>
<context>
    <name>SpeechError</name>
    <message>
        <source>La lingua %1 non è disponibile per la trascrizione.</source>
        <translation>The language %1 is not available for transcription.</translation>
    </message>
    <message>
        <source>La trascrizione non è disponibile su questo computer.</source>
        <translation>Transcription is not available on this computer.</translation>
    </message>
    <message>
        <source>Il motore di trascrizione non risponde. L&apos;audio è salvato: riprova.</source>
        <translation>The transcription engine is not responding. The audio is saved: try again.</translation>
    </message>
</context>
<context>
    <name>StatusMenu</name>
    <message>
        <source>Prossima call</source>
        <translation>Next call</translation>
    </message>
    <message>
        <source>Entra nella call</source>
        <translation>Join the call</translation>
    </message>
    <message>
        <source>Prepara nota</source>
        <translation>Prepare Note</translation>
    </message>
    <message>
        <source>Apri Norvane</source>
        <translation>Open Norvane</translation>
    </message>
    <message>
        <source>Ferma registrazione</source>
        <translation>Stop Recording</translation>
    </message>
    <message>
        <source>Avvia registrazione</source>
        <translation>Start Recording</translation>
    </message>
    <message>
        <source>Segna questo momento</source>
        <translation>Mark This Moment</translation>
    </message>
    <message>
        <source>Riprendi la registrazione</source>
        <translation>Resume Recording</translation>
    </message>
    <message>
        <source>Metti in pausa</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Appunto rapido</source>
        <translation>Quick Note</translation>
    </message>
    <message>
        <source>Registrazione automatica delle call</source>
        <translation>Record Calls Automatically</translation>
    </message>
    <message>
        <source>Avvia all&apos;accensione del computer</source>
        <translation>Start at Login</translation>
    </message>
    <message>
        <source>Registrazione in corso</source>
        <translation>Recording in progress</translation>
    </message>
    <message>
        <source>Riavvia e installa Norvane %1</source>
        <translation>Restart and Install Norvane %1</translation>
    </message>
    <message>
        <source>Controlla aggiornamenti…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Elaboro…</source>
        <translation>Processing…</translation>
    </message>
    <message>
        <source>Norvane · in pausa · %1</source>
        <translation>Norvane · paused · %1</translation>
    </message>
    <message>
        <source>Norvane · registrazione · %1</source>
        <translation>Norvane · recording · %1</translation>
    </message>
    <message>
        <source>Norvane · Elaboro…</source>
        <translation>Norvane · Processing…</translation>
    </message>
</context>
<context>
    <name>StorageMigrator</name>
    <message>
        <source>«%1» esiste già</source>
        <translation>“%1” already exists</translation>
    </message>
    <message>
        <source>collegamento «%1» non copiato</source>
        <translation>link “%1” not copied</translation>
    </message>
    <message>
        <source>cartella «%1» non creata</source>
        <translation>folder “%1” not created</translation>
    </message>
    <message>
        <source>La cartella locale contiene già %1 registrazioni. Norvane non mescola due archivi da solo: non è stato cambiato niente.</source>
        <translation>The local folder already holds %1 recordings. Norvane does not merge two archives by itself: nothing was changed.</translation>
    </message>
    <message>
        <source>«%1» non è ancora sceso da %2. Aspetta che il download finisca (l&apos;icona a nuvoletta deve sparire dal Finder) e riprova: non è stato spostato niente.</source>
        <translation>“%1” has not come down from %2 yet. Wait for the download to finish (the cloud icon must disappear from the file manager) and try again: nothing was moved.</translation>
    </message>
    <message>
        <source>Copia non riuscita: %1. Non è stato cambiato niente: le note sono rimaste dov&apos;erano.</source>
        <translation>Copy failed: %1. Nothing was changed: the notes stayed where they were.</translation>
    </message>
    <message>
        <source>La copia non corrisponde all&apos;originale: %1. Non è stato cambiato niente: le note sono rimaste dov&apos;erano.</source>
        <translation>The copy does not match the original: %1. Nothing was changed: the notes stayed where they were.</translation>
    </message>
</context>
<context>
    <name>SummaryDetail</name>
    <message>
        <source>Sintetico</source>
        <translation>Concise</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Dettagliato</source>
        <translation>Detailed</translation>
    </message>
</context>
<context>
    <name>SystemSpeechLinux</name>
    <message>
        <source>La trascrizione non è disponibile su questo computer.</source>
        <translation>Transcription is not available on this computer.</translation>
    </message>
</context>
<context>
    <name>TaccuinoFilter</name>
    <message>
        <source>Tutto</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Mettiti in discussione</source>
        <translation>Challenge Yourself</translation>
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
    <name>TranscriptFormatter</name>
    <message>
        <source>Chiave API mancante (Impostazioni).</source>
        <translation>API key missing (Settings).</translation>
    </message>
    <message>
        <source>La formattazione non ha prodotto testo. Riprovare.</source>
        <translation>Formatting produced no text. Try again.</translation>
    </message>
    <message>
        <source>Trascrizione formattata non salvata (disco pieno o cartella non scrivibile). Liberare spazio e riprovare: la trascrizione grezza non è stata toccata.</source>
        <translation>Formatted transcript not saved (disk full or folder not writable). Free up some space and try again: the raw transcript was not touched.</translation>
    </message>
</context>
<context>
    <name>TranscriptTab</name>
    <message>
        <source>Nessuna trascrizione.</source>
        <translation>No transcript.</translation>
    </message>
    <message>
        <source>Senza audio non c&apos;è nulla da trascrivere.</source>
        <translation>Without audio there is nothing to transcribe.</translation>
    </message>
</context>
<context>
    <name>TranscriptionEngineChoice</name>
    <message>
        <source>Preparo la trascrizione…</source>
        <translation>Preparing the transcription…</translation>
    </message>
    <message>
        <source>Trascrizione con il sistema in corso (in locale)…</source>
        <translation>Transcribing with the system speech engine (on this computer)…</translation>
    </message>
    <message>
        <source>Trascrizione con Whisper in corso (in locale)…</source>
        <translation>Transcribing with Whisper (on this computer)…</translation>
    </message>
</context>
<context>
    <name>TranscriptionLanguage</name>
    <message>
        <source>Automatica (lingua dell&apos;app)</source>
        <translation>Automatic (app language)</translation>
    </message>
</context>
<context>
    <name>WhisperError</name>
    <message>
        <source>Whisper terminato con errore (codice %1).</source>
        <translation>Whisper ended with an error (code %1).</translation>
    </message>
    <message>
        <source>Motore Whisper non trovato nell&apos;app.</source>
        <translation>Whisper engine not found in the app.</translation>
    </message>
    <message>
        <source>Modello Whisper non trovato nell&apos;app.</source>
        <translation>Whisper model not found in the app.</translation>
    </message>
    <message>
        <source>Nessun testo riconosciuto nell&apos;audio.</source>
        <translation>No speech recognized in the audio.</translation>
    </message>
    <message>
        <source>Trascrizione Whisper annullata.</source>
        <translation>Whisper transcription canceled.</translation>
    </message>
    <message>
        <source>Whisper non ha terminato in tempo.</source>
        <translation>Whisper did not finish in time.</translation>
    </message>
</context>
<context>
    <name>WindowToolbar</name>
    <message>
        <source>Mostra o nascondi la barra laterale</source>
        <translation>Show or hide the sidebar</translation>
    </message>
    <message>
        <source>Indietro</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Torna alla Home</source>
        <translation>Back to Home</translation>
    </message>
    <message>
        <source>Da un file…</source>
        <translation>From a file…</translation>
    </message>
    <message>
        <source>Da un link…</source>
        <translation>From a link…</translation>
    </message>
</context>
<context>
    <name>WindowToolbarModel</name>
    <message>
        <source>Aggiorna le note</source>
        <translation>Refresh the notes</translation>
    </message>
    <message>
        <source>Aggiorna le note e invia le modifiche</source>
        <translation>Refresh the notes and send the changes</translation>
    </message>
    <message>
        <source>Sincronizzazione in corso…</source>
        <translation>Syncing…</translation>
    </message>
    <message>
        <source>Sincronizzazione non riuscita: </source>
        <translation>Sync failed: </translation>
    </message>
    <message>
        <source>Importa un audio o un video e trascrivilo: da un file (MP3, M4A, WAV, MP4, MOV…) o da un link diretto</source>
        <translation>Import an audio or video file and transcribe it: from a file (MP3, M4A, WAV, MP4, MOV…) or from a direct link</translation>
    </message>
    <message>
        <source>Impostazioni</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Impostazioni: aggiungi una chiave API per avere il riassunto delle riunioni</source>
        <translation>Settings: add an API key to get the summary of your meetings</translation>
    </message>
</context>
</TS>
