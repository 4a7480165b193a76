#include "services/music.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "services/machine.h"
#include "services/run_control.h"
#include "services/tone_player.h"

namespace keytoy {

namespace {

MusicState& state() {
  return machine().music;
}

constexpr int kMinTempo = 32, kMaxTempo = 255;
constexpr int kMinLength = 1, kMaxLength = 64;
constexpr int kMinOctave = 0, kMaxOctave = 6;
constexpr int kMaxNoteNumber = 84;  // N0 is a rest, N1 is C of octave 0
constexpr int kSemitonesPerOctave = 12;
// A note of length n at tempo T lasts floor(96000 / (T * n)) units: a whole note at 120
// quarter notes a minute is two seconds of 1.5-period units, more or less.
constexpr int64_t kLengthDividend = 96000;
constexpr int64_t kMaxNoteUnits = 65535;
// Longer numbers saturate here; every range is far below it.
constexpr int64_t kNumberCeiling = 1000000;
// The top octave's pitches in Hz, C to B; lower octaves halve them, rounding halves up.
constexpr std::array<int, kSemitonesPerOctave> kTopOctaveHz = {4186, 4435, 4699, 4978, 5274, 5588,
                                                               5920, 6272, 6645, 7040, 7459, 7902};
// The semitones of the note letters A to G, counted from C.
constexpr std::array<int, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7};
constexpr int kEnd = -1;  // what peek() sees past the end of the text

struct Cursor {
  std::string_view text;
  size_t pos = 0;
};

[[noreturn]] void fail() {
  raiseError(RunError::IllegalFunctionCall, "playMusic");
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(int c) {
  return c >= '0' && c <= '9';
}
int upper(int c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The next character that is not a blank, upper-cased, without taking it.
int peek(Cursor& cursor) {
  while (cursor.pos < cursor.text.size() && isBlank(cursor.text[cursor.pos])) ++cursor.pos;
  if (cursor.pos >= cursor.text.size()) return kEnd;
  return upper(static_cast<unsigned char>(cursor.text[cursor.pos]));
}

bool take(Cursor& cursor, int c) {
  if (peek(cursor) != c) return false;
  ++cursor.pos;
  return true;
}

// Decimal digits, blanks between them skipped; false when there is none.
bool readDigits(Cursor& cursor, int64_t& value) {
  bool any = false;
  value = 0;
  while (isDigit(peek(cursor))) {
    value = std::min(value * 10 + (cursor.text[cursor.pos] - '0'), kNumberCeiling);
    ++cursor.pos;
    any = true;
  }
  return any;
}

// The number a command takes: an optional sign, then digits, within the range.
int readNumber(Cursor& cursor, int low, int high) {
  bool negative = take(cursor, '-');
  if (!negative) take(cursor, '+');
  int64_t value = 0;
  if (!readDigits(cursor, value)) fail();
  if (negative) value = -value;
  if (value < low || value > high) fail();
  return static_cast<int>(value);
}

// Whether a ";" has ended the element, so that no dots can follow.
enum class Element : uint8_t { Open, Ended };

Element takeElementEnd(Cursor& cursor) {
  return take(cursor, ';') ? Element::Ended : Element::Open;
}

// The units of a note of the given length, with the dots that follow it while the
// element is open.
int64_t noteUnits(Cursor& cursor, int length, Element element) {
  int64_t units = kLengthDividend / (int64_t{state().tempo} * length);
  if (element == Element::Ended) return units;
  // Each dot adds half of what the one before it added.
  int64_t added = units;
  while (take(cursor, '.')) {
    added /= 2;
    units += added;
    if (units > kMaxNoteUnits) fail();
  }
  return units;
}

int frequencyHz(int octave, int semitone) {
  int shift = kMaxOctave - octave;
  int topHz = kTopOctaveHz[static_cast<size_t>(semitone)];
  return shift == 0 ? topHz : (topHz + (1 << (shift - 1))) >> shift;
}

void queueRest(int64_t units) {
  queueSound(SoundKind::Tone, static_cast<uint32_t>(units), kSilentDivisor);
}

// A note sounds for part of its length and leaves the rest as a silent gap, by the
// articulation in force.
void queueNote(int octave, int semitone, int64_t units) {
  uint16_t divisor = toneDivisor(frequencyHz(octave, semitone));
  int64_t toneUnits = units;
  switch (state().articulation) {
    case Articulation::Normal:
      toneUnits = std::max<int64_t>(7 * units / 8, 1);
      break;
    case Articulation::Staccato:
      toneUnits = std::max<int64_t>(3 * units / 4, 1);
      break;
    case Articulation::Legato:
      break;
  }
  queueSound(SoundKind::Tone, static_cast<uint32_t>(toneUnits), divisor);
  int64_t gapUnits = 0;
  switch (state().articulation) {
    case Articulation::Normal:
      gapUnits = units / 8;
      break;
    case Articulation::Staccato:
      gapUnits = units / 4;
      break;
    case Articulation::Legato:
      break;
  }
  if (gapUnits > 0) queueSound(SoundKind::Gap, static_cast<uint32_t>(gapUnits), kSilentDivisor);
}

// A note letter A to G, already taken, with its accidental, length and dots. An
// accidental must name a key of the same octave, so C- and B# are refused, and the
// white-key pairs E# and F- with them.
void playLetter(Cursor& cursor, int letter) {
  int semitone = kLetterSemitones[static_cast<size_t>(letter - 'A')];
  if (take(cursor, '#') || take(cursor, '+')) {
    if (letter == 'E' || letter == 'B') fail();
    ++semitone;
  } else if (take(cursor, '-')) {
    if (letter == 'C' || letter == 'F') fail();
    --semitone;
  }
  Element element = takeElementEnd(cursor);
  int length = state().defaultLength;
  int64_t given = 0;
  // The length after a note is plain digits: a sign there would be an accidental.
  if (element == Element::Open && readDigits(cursor, given)) {
    if (given > kMaxLength) fail();
    if (given != 0) length = static_cast<int>(given);
    element = takeElementEnd(cursor);
  }
  queueNote(state().octave, semitone, noteUnits(cursor, length, element));
}

void playNumberedNote(Cursor& cursor) {
  int number = readNumber(cursor, 0, kMaxNoteNumber);
  int64_t units = noteUnits(cursor, state().defaultLength, takeElementEnd(cursor));
  if (number == 0) {
    queueRest(units);
  } else {
    queueNote((number - 1) / kSemitonesPerOctave, (number - 1) % kSemitonesPerOctave, units);
  }
}

void playPause(Cursor& cursor) {
  int length = readNumber(cursor, 0, kMaxLength);
  Element element = takeElementEnd(cursor);
  if (length == 0) {
    // P0 is no rest at all, but any dots after it still belong to it.
    while (element == Element::Open && take(cursor, '.')) {
    }
    return;
  }
  queueRest(noteUnits(cursor, length, element));
}

void setOption(Cursor& cursor) {
  switch (peek(cursor)) {
    case 'N':
      state().articulation = Articulation::Normal;
      break;
    case 'L':
      state().articulation = Articulation::Legato;
      break;
    case 'S':
      state().articulation = Articulation::Staccato;
      break;
    case 'F':
      setPlayMode(PlayMode::Foreground);
      break;
    case 'B':
      setPlayMode(PlayMode::Background);
      break;
    default:
      fail();
  }
  ++cursor.pos;
}

// One element of the string, its first character already seen by peek().
void playElement(Cursor& cursor, int c) {
  ++cursor.pos;
  if (c >= 'A' && c <= 'G') {
    playLetter(cursor, c);
    return;
  }
  switch (c) {
    case 'N':
      playNumberedNote(cursor);
      return;
    case 'P':
      playPause(cursor);
      return;
    case 'M':
      setOption(cursor);
      return;
    case '<':
      state().octave = std::max(state().octave - 1, kMinOctave);
      return;
    case '>':
      state().octave = std::min(state().octave + 1, kMaxOctave);
      return;
    case 'O':
      state().octave = readNumber(cursor, kMinOctave, kMaxOctave);
      break;
    case 'L':
      state().defaultLength = readNumber(cursor, kMinLength, kMaxLength);
      break;
    case 'T':
      state().tempo = readNumber(cursor, kMinTempo, kMaxTempo);
      break;
    default:
      fail();
  }
  take(cursor, ';');
}

}  // namespace

void playMusic(std::string_view text) {
  Cursor cursor{text};
  for (int c = peek(cursor); c != kEnd; c = peek(cursor)) playElement(cursor, c);
  // queueSound already waited for room whenever the queue was full. What is left is the
  // wait at the end, which only foreground mode makes.
  startPlayer();
  if (playMode() == PlayMode::Foreground) waitWhileBusy();
  pollEvents();
}

}  // namespace keytoy
