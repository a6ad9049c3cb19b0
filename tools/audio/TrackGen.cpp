// Composes Fyrnel's built-in music tracks as Standard MIDI Files. Each piece
// is a fixed recipe (key, tempo, chord progression, instruments) and a seeded
// melody generator, so the same piece comes out every build. fluidsynth then
// renders the MIDI with a General MIDI sound font (see resources/cmake/audio.cmake).
//
// Usage: fyrnel_trackgen <piece> <out.mid>     pieces: list with --list
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns the chosen recipe into the bytes of a format 1 MIDI file and writes them out. The melody
// is worked out first, as scale degrees in bars of eighths, and becomes MIDI keys only when its
// notes go into a track; the accompaniment is then laid bar by bar over the same chords. Tracks
// collect events at absolute ticks in any order, and sorting and delta times wait until each track
// becomes a chunk. One generator runs through the whole composition, so an added or dropped draw
// shifts the random choices that follow it.
constexpr int kPpq = 480;
constexpr int kEighth = kPpq / 2;
constexpr int kBar = kPpq * 4;

// Deterministic on every platform (std distributions are not).
struct Rng {
  // Must start nonzero: shifting and xoring zero gives zero, so every draw would be 0.
  std::uint32_t s;
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct Event {
  int tick;
  int order;  // note-offs before note-ons at the same tick
  std::vector<std::uint8_t> bytes;
};

struct Track {
  std::vector<Event> events;
  void add(int tick, std::vector<std::uint8_t> b, int order = 1) { events.push_back({tick, order, std::move(b)}); }
  // Keys outside 0..127 are dropped silently. Channel and velocity are not checked: ch must be
  // 0..15 to fit in the status byte, and vel 1..127, as a note-on with velocity 0 means note-off.
  // len must be positive, or the note-off would sort ahead of its own note-on and the note would
  // hang.
  void note(int ch, int tick, int len, int key, int vel) {
    if (key < 0 || key > 127) return;
    add(tick, {static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(vel)});
    add(tick + len, {static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(key), 0}, 0);
  }
  void setup(int ch, int program, int volume, int pan, int reverb) {
    add(0, {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(program)}, 0);
    add(0, {static_cast<std::uint8_t>(0xB0 | ch), 7, static_cast<std::uint8_t>(volume)}, 0);
    add(0, {static_cast<std::uint8_t>(0xB0 | ch), 10, static_cast<std::uint8_t>(pan)}, 0);
    add(0, {static_cast<std::uint8_t>(0xB0 | ch), 91, static_cast<std::uint8_t>(reverb)}, 0);
    add(0, {static_cast<std::uint8_t>(0xB0 | ch), 93, 20}, 0);
  }
};

// Splits v into groups of seven bits, lowest first, and emits them in reverse with the high bit
// set on all but the last byte. 480 becomes 0x83 0x60, and 0 still gives one byte.
void writeVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t buf[5];
  int n = 0;
  buf[n++] = v & 0x7F;
  while (v >>= 7) buf[n++] = static_cast<std::uint8_t>((v & 0x7F) | 0x80);
  while (n) out.push_back(buf[--n]);
}

// Takes the track by value because it sorts the events. The sort is stable, so events with equal
// tick and order stay as they were added. At one tick, order puts program and controller events
// before the notes they shape, and lets a repeated key be released before it is struck again.
std::vector<std::uint8_t> trackChunk(Track t, int endTick) {
  std::stable_sort(t.events.begin(), t.events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<std::uint8_t> data;
  int last = 0;
  for (const auto& e : t.events) {
    writeVarLen(data, static_cast<std::uint32_t>(e.tick - last));
    last = e.tick;
    data.insert(data.end(), e.bytes.begin(), e.bytes.end());
  }
  // The end marker waits until endTick; if the last event is later than that, it follows at once
  // instead of giving a negative delta.
  writeVarLen(data, static_cast<std::uint32_t>(std::max(0, endTick - last)));
  data.insert(data.end(), {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
  // The length is big-endian and counts the end marker but not the eight bytes of chunk header.
  std::uint32_t n = static_cast<std::uint32_t>(data.size());
  chunk.insert(chunk.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  chunk.insert(chunk.end(), data.begin(), data.end());
  return chunk;
}

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

struct Recipe {
  const char* name;
  std::uint32_t seed;
  int root;  // MIDI note of the tonic in the melody octave
  bool minor;
  int bpm;
  // The length must divide 8, because each melody section is composed from the first chord on and
  // the accompaniment has to be back there when the next section starts.
  std::vector<int> progression;  // chord roots as scale degrees, one per bar
  int melodyProgram, arpProgram, padProgram, bassProgram;
  bool drums;
  int introBars, outroBars;
  int sections;  // melody sections of 8 bars (A, B, A, ...)
};

// Scale degree (any octave) to a MIDI note.
int pitchOf(const Recipe& r, int degree) {
  const int* scale = r.minor ? kMinor : kMajor;
  // Rounds down for negative degrees too, so d stays in 0..6. Degree -1 gives octave -1 and d 6,
  // the seventh step just below the tonic; plain division would give octave 0 and index -1.
  int oct = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  int d = degree - oct * 7;
  return r.root + 12 * oct + scale[d];
}

bool isChordTone(int degree, int chordRoot) {
  int rel = ((degree - chordRoot) % 7 + 7) % 7;
  return rel == 0 || rel == 2 || rel == 4;
}

// Looks down before up, so a tie goes to the lower note: degree 1 over chord 0 gives 0, not 2.
// Chord tones are at most three degrees apart, so the search ends by d = 1.
int nearestChordTone(int degree, int chordRoot) {
  for (int d = 0; d < 4; ++d) {
    if (isChordTone(degree - d, chordRoot)) return degree - d;
    if (isChordTone(degree + d, chordRoot)) return degree + d;
  }
  return degree;
}

// Lengths in eighths. Each row must add up to 8 and have a note starting at eighth 4, where
// makeBar lands on a chord tone. phrase picks row 3 by index, so the order matters as well.
const std::vector<std::vector<int>> kRhythms = {
    {2, 2, 2, 2}, {3, 1, 2, 2}, {2, 1, 1, 2, 2}, {4, 2, 2}, {1, 1, 2, 2, 2}, {2, 2, 4}, {3, 1, 4}, {2, 2, 1, 1, 2},
};

struct Note {
  int start;  // eighths within the bar
  int len;    // eighths
  int degree;
};
using Bar = std::vector<Note>;

// degree carries the melody's position in from the previous bar and out to the next. The first and
// middle notes snap to a chord tone near the current degree; the others move by a random step of
// up to two degrees. Notes outside lo..hi are moved back by twos, which can take them off the
// chord. A given rhythm saves one random draw.
Bar makeBar(const Recipe& r, Rng& rng, int& degree, int chordRoot, int lo, int hi, const std::vector<int>* rhythm) {
  const std::vector<int>& rh = rhythm ? *rhythm : kRhythms[static_cast<std::size_t>(rng.below(static_cast<int>(kRhythms.size())))];
  Bar bar;
  int pos = 0;
  for (int len : rh) {
    if (pos == 0 || pos == 4) {
      degree = nearestChordTone(degree + rng.below(3) - 1, chordRoot);
    } else {
      static const int steps[] = {-2, -1, -1, 1, 1, 2, 0, 1};
      degree += steps[rng.below(8)];
    }
    while (degree < lo) degree += 2;
    while (degree > hi) degree -= 2;
    bar.push_back({pos, len, degree});
    pos += len;
  }
  (void)r;
  return bar;
}

// Same rhythm and contour, moved so the bar's first note fits the new chord.
Bar refit(const Bar& src, int chordRoot, int lo, int hi) {
  Bar out = src;
  if (out.empty()) return out;
  // If the first note is 4 and the chord root 3, the nearest chord tone is 3 and the whole bar
  // moves by -1. Notes then out of range move by octaves, which keeps their scale step; the range
  // must span at least seven degrees for that to work.
  int shift = nearestChordTone(out[0].degree, chordRoot) - out[0].degree;
  for (auto& n : out) {
    n.degree += shift;
    while (n.degree < lo) n.degree += 7;
    while (n.degree > hi) n.degree -= 7;
  }
  return out;
}

std::vector<Bar> phrase(const Recipe& r, Rng& rng, int firstBar, int lo, int hi, bool finalCadence) {
  auto chordAt = [&](int bar) { return r.progression[static_cast<std::size_t>(bar) % r.progression.size()]; };
  std::vector<Bar> bars(8);
  int degree = lo + 4;
  bars[0] = makeBar(r, rng, degree, chordAt(firstBar), lo, hi, nullptr);
  bars[1] = makeBar(r, rng, degree, chordAt(firstBar + 1), lo, hi, nullptr);
  bars[2] = makeBar(r, rng, degree, chordAt(firstBar + 2), lo, hi, nullptr);
  bars[3] = makeBar(r, rng, degree, chordAt(firstBar + 3), lo, hi, &kRhythms[3]);
  bars[4] = refit(bars[0], chordAt(firstBar + 4), lo, hi);  // the motif comes back
  bars[5] = refit(bars[1], chordAt(firstBar + 5), lo, hi);
  // The refitted bars did not touch degree, so it is picked up from the last note heard before bar
  // 6 goes on.
  degree = bars[5].back().degree;
  bars[6] = makeBar(r, rng, degree, chordAt(firstBar + 6), lo, hi, nullptr);
  int end = finalCadence ? lo + 7 : nearestChordTone(degree, chordAt(firstBar + 7));
  if (end < lo) end += 7;
  if (end > hi) end -= 7;
  bars[7] = {{0, 2, nearestChordTone(degree, chordAt(firstBar + 7))}, {2, 6, end}};
  return bars;
}

std::vector<std::uint8_t> compose(const Recipe& r) {
  Rng rng{r.seed};
  Track tempo, melody, arp, pad, bass, drums;
  // Microseconds per quarter note, stored in three bytes: 108 bpm gives 555555, or 0x08 0x7A 0x23.
  int usPerBeat = 60000000 / r.bpm;
  tempo.add(0, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(usPerBeat >> 16), static_cast<std::uint8_t>(usPerBeat >> 8),
                static_cast<std::uint8_t>(usPerBeat)}, 0);
  tempo.add(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}, 0);
  melody.setup(0, r.melodyProgram, 100, 64, 60);
  arp.setup(1, r.arpProgram, 80, 44, 70);
  pad.setup(2, r.padProgram, 62, 84, 80);
  bass.setup(3, r.bassProgram, 90, 64, 40);
  if (r.drums) drums.add(0, {0xB9, 7, 70}, 0);

  const int totalBars = r.introBars + 8 * r.sections + r.outroBars;
  auto chordAt = [&](int bar) { return r.progression[static_cast<std::size_t>(bar) % r.progression.size()]; };
  const int lowA = 0, highA = 9;  // melody range in scale degrees above the tonic

  // Melody: A, B (higher), A again, ...
  std::vector<Bar> a = phrase(r, rng, 0, lowA, highA, false);
  std::vector<Bar> b = phrase(r, rng, 0, lowA + 3, highA + 4, false);
  // Drawn afresh, so it is not the first phrase with another ending. With two sections b is never
  // played, yet its draws still decide what comes after.
  std::vector<Bar> last = phrase(r, rng, 0, lowA, highA, true);
  for (int s = 0; s < r.sections; ++s) {
    const std::vector<Bar>& p = s == r.sections - 1 ? last : (s % 2 == 0 ? a : b);
    for (int i = 0; i < 8; ++i) {
      int barTick = (r.introBars + s * 8 + i) * kBar;
      for (const Note& n : p[static_cast<std::size_t>(i)]) {
        int vel = (n.start == 0 ? 96 : n.start == 4 ? 88 : 78) + rng.below(8);
        melody.note(0, barTick + n.start * kEighth, n.len * kEighth - 20, pitchOf(r, n.degree), vel);
      }
    }
  }

  for (int bar = 0; bar < totalBars; ++bar) {
    const bool outro = bar >= totalBars - r.outroBars;
    // Intro bars give negative indexes, which wrap to the end of the progression because its
    // length is a power of two: with {0, 4, 5, 3} and two intro bars, they play 5 and 3.
    const int chord = outro ? 0 : chordAt(bar - r.introBars);
    const int tick = bar * kBar;
    // Pad: the chord held for the bar (the last one rings on).
    int padLen = bar == totalBars - 1 ? kBar * 2 : kBar - 10;
    for (int k : {0, 2, 4}) pad.note(2, tick, padLen, pitchOf(r, chord + k) - 12, 52);
    // Bass: root on beats 1 and 3, fifth before the next bar.
    int rootNote = pitchOf(r, chord) - 24;
    if (outro) {
      // One long root note, added in the first outro bar, covers the whole outro.
      if (bar == totalBars - r.outroBars) bass.note(3, tick, kBar * r.outroBars, rootNote, 80);
    } else {
      bass.note(3, tick, kPpq * 2 - 20, rootNote, 82);
      bass.note(3, tick + kPpq * 2, kPpq - 20, rootNote, 70);
      bass.note(3, tick + kPpq * 3, kPpq - 20, pitchOf(r, chord + 4) - 24, 68);
    }
    // Arpeggio in eighths, slower in the outro.
    static const int arpPattern[8] = {0, 2, 4, 7, 9, 7, 4, 2};
    int step = outro ? 2 : 1;
    for (int e = 0; e < 8; e += step) {
      int len = outro && bar == totalBars - 1 && e == 6 ? kBar : kEighth * step - 10;
      arp.note(1, tick + e * kEighth, len, pitchOf(r, chord + arpPattern[e]) - 12, (e == 0 ? 74 : 60) + rng.below(6));
    }
    if (r.drums && bar >= r.introBars && !outro) {
      for (int e = 0; e < 8; ++e) drums.note(9, tick + e * kEighth, 60, 42, (e % 2 == 0 ? 52 : 38) + rng.below(6));
      drums.note(9, tick, 120, 36, 74);
      drums.note(9, tick + kPpq * 2, 120, 36, 66);
      drums.note(9, tick + kPpq, 100, 37, 52);
      drums.note(9, tick + kPpq * 3, 100, 37, 52);
    }
  }
  // The final tonic, held, then a little room for the reverb to fade.
  int endTick = totalBars * kBar;
  // Needs at least one outro bar, or the length would be negative.
  melody.note(0, (totalBars - r.outroBars) * kBar, kBar * r.outroBars - 40, pitchOf(r, 7), 84);
  // The last pad chord starts one bar before endTick and lasts two, so it ends exactly here.
  int tailTick = endTick + kBar;

  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  // The tempo track goes first, where a format 1 file keeps its tempo map.
  std::vector<Track*> tracks = {&tempo, &melody, &arp, &pad, &bass};
  if (r.drums) tracks.push_back(&drums);
  file.push_back(0);
  file.push_back(static_cast<std::uint8_t>(tracks.size()));
  file.push_back(static_cast<std::uint8_t>(kPpq >> 8));
  file.push_back(static_cast<std::uint8_t>(kPpq & 0xFF));
  for (Track* t : tracks) {
    auto c = trackChunk(*t, tailTick);
    file.insert(file.end(), c.begin(), c.end());
  }
  return file;
}

// General MIDI programs (0-based): 0 piano, 9 glockenspiel, 10 music box,
// 11 vibraphone, 12 marimba, 24 nylon guitar, 32 acoustic bass, 33 finger
// bass, 45 pizzicato, 46 harp, 48 strings, 49 slow strings, 52 choir,
// 71 clarinet, 73 flute, 89 warm pad.
const std::vector<Recipe> kRecipes = {
    {"A01_Sunny Steps", 0x5EED01u, 67, false, 108, {0, 4, 5, 3}, 73, 24, 48, 32, true, 2, 2, 3},
    {"A02_Landra's Dream", 0x5EED02u, 62, true, 72, {0, 5, 2, 6}, 11, 46, 89, 32, false, 2, 2, 2},
    {"A04_Paper Boats", 0x5EED04u, 65, false, 96, {0, 5, 1, 4}, 12, 0, 52, 33, false, 2, 2, 3},
    {"A06_Morning Snowflake", 0x5EED06u, 72, false, 84, {0, 2, 3, 4, 5, 3, 0, 4}, 10, 46, 48, 45, false, 2, 2, 2},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const auto& r : kRecipes) std::printf("%s\n", r.name);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <piece> <out.mid> | --list\n", argv[0]);
    return 2;
  }
  for (const auto& r : kRecipes) {
    // Names contain spaces, so the piece must arrive as a single quoted argument, spelled as
    // --list prints it.
    if (r.name == std::string(argv[1])) {
      auto bytes = compose(r);
      std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      return out ? 0 : 1;
    }
  }
  std::fprintf(stderr, "unknown piece: %s\n", argv[1]);
  return 2;
}
