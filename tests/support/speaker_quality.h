// Measures of what the ear would notice in the speaker renderer's output: how far a
// steady tone's aliases lie below its harmonics, how exactly the edges of records land,
// and whether an ultrasonic record stays silent. The renderer's tests hold it to its
// targets with these measures and its benchmark reports them, so both see the same
// numbers; the toy itself never calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace keytoy {

// The first `count` samples of a timeline of records in start order, each handed to the
// renderer only a little before it starts, as the desktop's audio callback receives
// them, so that the renderer never holds more than it would there.
std::vector<float> renderRecords(const std::vector<TimedSoundRecord>& records, size_t count,
                                 uint32_t sampleRateHz);

// The pitch the speaker sounds for a timer divisor.
double toneHz(uint16_t divisor);

// The energy between 20 Hz and 20 kHz that lies off the harmonics of f0Hz, relative to
// the energy on them, in dB, from a Kaiser-windowed FFT of the samples. The number of
// samples must be a power of two.
double aliasLevelDb(const std::vector<double>& samples, double f0Hz, uint32_t sampleRateHz);

enum class SampleFormat { Float, Int16 };

// The first `length` samples of a steady tone of the given divisor through the renderer,
// with full scale at 1.0. The analysis window tapers the tone's onset away.
std::vector<double> renderSteadyTone(uint16_t divisor, size_t length, SampleFormat format,
                                     uint32_t sampleRateHz);
// The same tone sampled and held with no band-limiting at all: what the alias measure
// reports for a renderer that does nothing against aliasing.
std::vector<double> sampledSquareTone(uint16_t divisor, size_t length, uint32_t sampleRateHz);

// Where the one step near `expected` (in samples) lies, from the area under it. The
// samples must reach 30 either side of it, and no other edge may come within 45.
double measureEdge(const std::vector<float>& samples, double expected);

struct EdgeTiming {
  double worstErrorSamples;  // the worst distance of a measured edge from its exact time
  int phasesCovered;         // of the 256 equal parts of a sample, how many held an edge
};
// Short pulses of a tone too low to swing within them, one after another every three
// player periods: about 800 record boundaries, each starting or ending a pulse, whose
// exact times fall in every 1/256 of a sample.
EdgeTiming recordBoundaryTiming(uint32_t sampleRateHz);

// The loudest sample, full scale 1.0, while a 32 kHz record and then a 20.2 kHz one (just
// above the audible limit) play.
double ultrasonicPeak(uint32_t sampleRateHz);

}  // namespace keytoy
