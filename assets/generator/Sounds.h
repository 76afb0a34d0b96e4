// Placeholder sounds: short synthesised tones and noises, a looping tune, and spoken praise words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Manifest.h"

namespace assetgen {

// The programs that turn WAV into MP3 and speak words.
struct SoundTools {
    std::string lame;
    std::string espeak;
};

// Sample rate of every synthesised sound.
constexpr int kSampleRate = 22050;

// Mono 16-bit samples for a recipe such as "tone:880:0.1" or "melody:C5,E5,G5:0.25";
// nothing, with `error` set, when the recipe is malformed. "speak:" recipes are not synthesised here.
std::optional<std::vector<int16_t>> synthesize(const std::string& recipe, std::string& error);

// A complete WAV file (PCM, mono, 16-bit).
std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples, int rate);

// Makes the sound of a sound line at `outPath`: a WAV when the name ends in ".wav", else an MP3.
// `workPath` is a free file name for an intermediate WAV.
bool makeSound(const Entry& e, const std::string& outPath, const std::string& workPath, const SoundTools& tools,
               std::string& error);

// Runs a program with arguments and waits; false with `error` set when it cannot start or fails.
bool runProgram(const std::vector<std::string>& argv, std::string& error);

}  // namespace assetgen
