#pragma once

#include <string>

// Writes a whisper model file of whisper.cpp's own format, a few megabytes small, for the real
// whisper-cli: its encoder and decoder layers hold seeded random weights, so the whole network
// runs, while the decoder's token embeddings and final layer norm are set so that the decoding of
// every 30-second window is fixed: "<|0.00|> rumore <|30.00|> <|endoftext|>". The text is noise, but it comes out
// as whisper's timed lines, the same on every run.
namespace WhisperTinyModel {

inline constexpr const char *word = "rumore";

[[nodiscard]] bool write(const std::string &path);

} // namespace WhisperTinyModel
