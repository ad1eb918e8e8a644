#pragma once

// Which engine produced a transcript: the system speech engine or the whisper executable.
enum class TranscriptionEngine { apple, whisper };
