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
</TS>
