// The General MIDI 2 percussion sets: one row per note of each kit's range.
#include "midi/devices/drummaps.h"

namespace {

// The base table: 61 rows for notes 27 to 87 without a gap, so a row's index is its note minus 27.
// Rows must stay ascending, because MidiDrumMap::KeyRange takes the first and last rows as the
// limits without looking at the others. A note may appear only once, as MidiDrumMap::FindKey stops
// at the first match. The next six tables cover the same notes and repeat the shared names in
// full, so a change to a shared name has to be made in each of them.
const MidiDrumKey kStandardKeys[] = {
    {27, L"High Q"}, {28, L"Slap"}, {29, L"Scratch Push"}, {30, L"Scratch Pull"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Kick Drum 2"}, {36, L"Kick Drum 1"}, {37, L"Side Stick"}, {38, L"Snare Drum 1"},
    {39, L"Hand Clap"}, {40, L"Snare Drum 2"}, {41, L"Low Tom 2"}, {42, L"Closed Hi-hat"},
    {43, L"Low Tom 1"}, {44, L"Pedal Hi-hat"}, {45, L"Mid Tom 2"}, {46, L"Open Hi-hat"},
    {47, L"Mid Tom 1"}, {48, L"High Tom 2"}, {49, L"Crash Cymbal 1"}, {50, L"High Tom 1"},
    {51, L"Ride Cymbal 1"}, {52, L"Chinese Cymbal"}, {53, L"Ride Bell"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Cowbell"}, {57, L"Crash Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Ride Cymbal 2"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Mute High Conga"},
    {63, L"Open High Conga"}, {64, L"Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"},
};

// Differs from the Standard table only in the six toms, notes 41, 43, 45, 47, 48 and 50, whose
// names gain "Room". The hi-hats lie between the low and mid toms at 42, 44 and 46 and keep their
// names, so the changed rows are not one block.
const MidiDrumKey kRoomKeys[] = {
    {27, L"High Q"}, {28, L"Slap"}, {29, L"Scratch Push"}, {30, L"Scratch Pull"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Kick Drum 2"}, {36, L"Kick Drum 1"}, {37, L"Side Stick"}, {38, L"Snare Drum 1"},
    {39, L"Hand Clap"}, {40, L"Snare Drum 2"}, {41, L"Room Low Tom 2"}, {42, L"Closed Hi-hat"},
    {43, L"Room Low Tom 1"}, {44, L"Pedal Hi-hat"}, {45, L"Room Mid Tom 2"}, {46, L"Open Hi-hat"},
    {47, L"Room Mid Tom 1"}, {48, L"Room High Tom 2"}, {49, L"Crash Cymbal 1"}, {50, L"Room High Tom 1"},
    {51, L"Ride Cymbal 1"}, {52, L"Chinese Cymbal"}, {53, L"Ride Bell"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Cowbell"}, {57, L"Crash Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Ride Cymbal 2"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Mute High Conga"},
    {63, L"Open High Conga"}, {64, L"Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"},
};

// Renames the same six toms as the Room table and also notes 36 and 38, the first kick and the
// first snare: eight rows differ from Standard. The second kick at 35 and the second snare at 40
// keep their Standard names.
const MidiDrumKey kPowerKeys[] = {
    {27, L"High Q"}, {28, L"Slap"}, {29, L"Scratch Push"}, {30, L"Scratch Pull"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Kick Drum 2"}, {36, L"Power Kick Drum"}, {37, L"Side Stick"}, {38, L"Power Snare Drum"},
    {39, L"Hand Clap"}, {40, L"Snare Drum 2"}, {41, L"Power Low Tom 2"}, {42, L"Closed Hi-hat"},
    {43, L"Power Low Tom 1"}, {44, L"Pedal Hi-hat"}, {45, L"Power Mid Tom 2"}, {46, L"Open Hi-hat"},
    {47, L"Power Mid Tom 1"}, {48, L"Power High Tom 2"}, {49, L"Crash Cymbal 1"}, {50, L"Power High Tom 1"},
    {51, L"Ride Cymbal 1"}, {52, L"Chinese Cymbal"}, {53, L"Ride Bell"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Cowbell"}, {57, L"Crash Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Ride Cymbal 2"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Mute High Conga"},
    {63, L"Open High Conga"}, {64, L"Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"},
};

// Ten rows differ from Standard: the six toms, the kick at 36, both snares at 38 and 40, and note
// 52, which is a reverse cymbal here instead of the Chinese one. Note 35 keeps the plain name Kick
// Drum 2, so the two kicks are named in different styles.
const MidiDrumKey kElectronicKeys[] = {
    {27, L"High Q"}, {28, L"Slap"}, {29, L"Scratch Push"}, {30, L"Scratch Pull"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Kick Drum 2"}, {36, L"Electric Bass Drum"}, {37, L"Side Stick"}, {38, L"Electric Snare 1"},
    {39, L"Hand Clap"}, {40, L"Electric Snare 2"}, {41, L"Electric Low Tom 2"}, {42, L"Closed Hi-hat"},
    {43, L"Electric Low Tom 1"}, {44, L"Pedal Hi-hat"}, {45, L"Electric Mid Tom 2"}, {46, L"Open Hi-hat"},
    {47, L"Electric Mid Tom 1"}, {48, L"Electric High Tom 2"}, {49, L"Crash Cymbal 1"}, {50, L"Electric High Tom 1"},
    {51, L"Ride Cymbal 1"}, {52, L"Reverse Cymbal"}, {53, L"Ride Bell"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Cowbell"}, {57, L"Crash Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Ride Cymbal 2"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Mute High Conga"},
    {63, L"Open High Conga"}, {64, L"Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"},
};

// The table furthest from Standard among those over notes 27 to 87, with 21 changed rows: 35 to
// 38, 40 to 50, 56, 62 to 64, 70 and 75. Some rows change the instrument and not just its prefix:
// 44 is a second closed hi-hat instead of the pedal one, and 62 and 63 are a high and a mid conga
// instead of the muted and open high conga. The hand clap at 39 stays as it is.
const MidiDrumKey kAnalogKeys[] = {
    {27, L"High Q"}, {28, L"Slap"}, {29, L"Scratch Push"}, {30, L"Scratch Pull"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Analog Kick Drum 2"}, {36, L"Analog Kick Drum 1"}, {37, L"Analog Rim Shot"}, {38, L"Analog Snare 1"},
    {39, L"Hand Clap"}, {40, L"Analog Snare 2"}, {41, L"Analog Low Tom 2"}, {42, L"Analog Closed Hi-hat 1"},
    {43, L"Analog Low Tom 1"}, {44, L"Analog Closed Hi-hat 2"}, {45, L"Analog Mid Tom 2"}, {46, L"Analog Open Hi-hat"},
    {47, L"Analog Mid Tom 1"}, {48, L"Analog High Tom 2"}, {49, L"Analog Cymbal"}, {50, L"Analog High Tom 1"},
    {51, L"Ride Cymbal 1"}, {52, L"Chinese Cymbal"}, {53, L"Ride Bell"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Analog Cowbell"}, {57, L"Crash Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Ride Cymbal 2"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Analog High Conga"},
    {63, L"Analog Mid Conga"}, {64, L"Analog Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Analog Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Analog Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"},
};

// Only the two kicks, notes 35 and 36, differ from the Standard table.
const MidiDrumKey kJazzKeys[] = {
    {27, L"High Q"}, {28, L"Slap"}, {29, L"Scratch Push"}, {30, L"Scratch Pull"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Jazz Kick Drum 2"}, {36, L"Jazz Kick Drum 1"}, {37, L"Side Stick"}, {38, L"Snare Drum 1"},
    {39, L"Hand Clap"}, {40, L"Snare Drum 2"}, {41, L"Low Tom 2"}, {42, L"Closed Hi-hat"},
    {43, L"Low Tom 1"}, {44, L"Pedal Hi-hat"}, {45, L"Mid Tom 2"}, {46, L"Open Hi-hat"},
    {47, L"Mid Tom 1"}, {48, L"High Tom 2"}, {49, L"Crash Cymbal 1"}, {50, L"High Tom 1"},
    {51, L"Ride Cymbal 1"}, {52, L"Chinese Cymbal"}, {53, L"Ride Bell"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Cowbell"}, {57, L"Crash Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Ride Cymbal 2"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Mute High Conga"},
    {63, L"Open High Conga"}, {64, L"Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"},
};

// Shares the two kick names with the Jazz table and replaces notes 38 to 40 with brush strokes.
// That includes 39, the hand clap in the tables above, so five rows differ from Standard and three
// from Jazz.
const MidiDrumKey kBrushKeys[] = {
    {27, L"High Q"}, {28, L"Slap"}, {29, L"Scratch Push"}, {30, L"Scratch Pull"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Jazz Kick Drum 2"}, {36, L"Jazz Kick Drum 1"}, {37, L"Side Stick"}, {38, L"Brush Tap"},
    {39, L"Brush Slap"}, {40, L"Brush Swirl"}, {41, L"Low Tom 2"}, {42, L"Closed Hi-hat"},
    {43, L"Low Tom 1"}, {44, L"Pedal Hi-hat"}, {45, L"Mid Tom 2"}, {46, L"Open Hi-hat"},
    {47, L"Mid Tom 1"}, {48, L"High Tom 2"}, {49, L"Crash Cymbal 1"}, {50, L"High Tom 1"},
    {51, L"Ride Cymbal 1"}, {52, L"Chinese Cymbal"}, {53, L"Ride Bell"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Cowbell"}, {57, L"Crash Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Ride Cymbal 2"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Mute High Conga"},
    {63, L"Open High Conga"}, {64, L"Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"},
};

// One row longer than the tables above: 62 rows, notes 27 to 88, the last being Applause. Notes 41
// to 53 are timpani in semitone steps, where the case of the letter tells the octave: "Timpani F"
// is note 41 and "Timpani f" is note 53. Names are not unique, since 38 and 40 are both Concert
// Snare Drum and Castanets stands at 39 and 85, so a key has to be identified by its note.
const MidiDrumKey kOrchestraKeys[] = {
    {27, L"Closed Hi-hat"}, {28, L"Pedal Hi-hat"}, {29, L"Open Hi-hat"}, {30, L"Ride Cymbal"},
    {31, L"Sticks"}, {32, L"Square Click"}, {33, L"Metronome Click"}, {34, L"Metronome Bell"},
    {35, L"Concert Bass Drum 2"}, {36, L"Concert Bass Drum 1"}, {37, L"Side Stick"}, {38, L"Concert Snare Drum"},
    {39, L"Castanets"}, {40, L"Concert Snare Drum"}, {41, L"Timpani F"}, {42, L"Timpani F#"},
    {43, L"Timpani G"}, {44, L"Timpani G#"}, {45, L"Timpani A"}, {46, L"Timpani A#"},
    {47, L"Timpani B"}, {48, L"Timpani c"}, {49, L"Timpani c#"}, {50, L"Timpani d"},
    {51, L"Timpani d#"}, {52, L"Timpani e"}, {53, L"Timpani f"}, {54, L"Tambourine"},
    {55, L"Splash Cymbal"}, {56, L"Cowbell"}, {57, L"Concert Cymbal 2"}, {58, L"Vibra-slap"},
    {59, L"Concert Cymbal 1"}, {60, L"High Bongo"}, {61, L"Low Bongo"}, {62, L"Mute High Conga"},
    {63, L"Open High Conga"}, {64, L"Low Conga"}, {65, L"High Timbale"}, {66, L"Low Timbale"},
    {67, L"High Agogo"}, {68, L"Low Agogo"}, {69, L"Cabasa"}, {70, L"Maracas"},
    {71, L"Short Whistle"}, {72, L"Long Whistle"}, {73, L"Short Guiro"}, {74, L"Long Guiro"},
    {75, L"Claves"}, {76, L"High Wood Block"}, {77, L"Low Wood Block"}, {78, L"Mute Cuica"},
    {79, L"Open Cuica"}, {80, L"Mute Triangle"}, {81, L"Open Triangle"}, {82, L"Shaker"},
    {83, L"Jingle Bell"}, {84, L"Bell Tree"}, {85, L"Castanets"}, {86, L"Mute Surdo"},
    {87, L"Open Surdo"}, {88, L"Applause"},
};

// The shortest range: 46 rows, notes 39 to 84. Its first eight names are those of notes 27 to 34
// in the Standard table, placed twelve notes higher. The index offset differs as well: note 60 is
// row 21 here but row 33 in the Standard table, so a row index from one kit must not be used in
// another. Note 36, a kick in the other kits, has no row here and MidiDrumMap::FindKey gives -1
// for it.
const MidiDrumKey kSFXKeys[] = {
    {39, L"High Q"}, {40, L"Slap"}, {41, L"Scratch Push"}, {42, L"Scratch Pull"},
    {43, L"Sticks"}, {44, L"Square Click"}, {45, L"Metronome Click"}, {46, L"Metronome Bell"},
    {47, L"Guitar Fret Noise"}, {48, L"Guitar Cutting Noise Up"}, {49, L"Guitar Cutting Noise Down"}, {50, L"String Slap of Double Bass"},
    {51, L"Flute Key Click"}, {52, L"Laughing"}, {53, L"Scream"}, {54, L"Punch"},
    {55, L"Heart Beat"}, {56, L"Footsteps 1"}, {57, L"Footsteps 2"}, {58, L"Applause"},
    {59, L"Door Creaking"}, {60, L"Door"}, {61, L"Scratch"}, {62, L"Wind Chimes"},
    {63, L"Car Engine"}, {64, L"Car Stop"}, {65, L"Car Pass"}, {66, L"Car Crash"},
    {67, L"Siren"}, {68, L"Train"}, {69, L"Jet Plane"}, {70, L"Helicopter"},
    {71, L"Starship"}, {72, L"Gun Shot"}, {73, L"Machine Gun"}, {74, L"Laser Gun"},
    {75, L"Explosion"}, {76, L"Dog"}, {77, L"Horse Gallop"}, {78, L"Birds"},
    {79, L"Rain"}, {80, L"Thunder"}, {81, L"Wind"}, {82, L"Seashore"},
    {83, L"Stream"}, {84, L"Bubble"},
};

// Takes the key table by reference to an array, so the compiler deduces the row count N and adding
// or removing a row needs no second edit. A plain pointer parameter would lose that length. The
// kit keeps only the address of the table, so the table must have static storage, as those above
// do.
template <size_t N>
constexpr MidiDrumKit Kit(const wchar_t* name, uint32_t program, const MidiDrumKey (&keys)[N]) {
  // The values follow the member order of MidiDrumKit; N becomes 61 for kStandardKeys and 46 for
  // kSFXKeys.
  return {name, program, keys, static_cast<int32_t>(N)};
}

// The position in this table is the kit number that MidiDrumKit_BuiltIn takes, and
// MIDIDeviceManager_Create adds the maps in the same order, so moving a row changes the drum map
// indexes too. The programs have to differ from each other: the built-in maps share a device name
// and zero banks, and MIDIDeviceManager_FindDrumMap returns the first match. A new kit also needs
// kMidiDrumKitCount raised; raising the count alone would leave a row with null pointers.
const MidiDrumKit kKits[kMidiDrumKitCount] = {
    Kit(L"Standard", 0, kStandardKeys),
    Kit(L"Room", 8, kRoomKeys),
    Kit(L"Power", 16, kPowerKeys),
    Kit(L"Electronic", 24, kElectronicKeys),
    Kit(L"Analog", 25, kAnalogKeys),
    Kit(L"Jazz", 32, kJazzKeys),
    Kit(L"Brush", 40, kBrushKeys),
    Kit(L"Orchestra", 48, kOrchestraKeys),
    Kit(L"SFX", 56, kSFXKeys),
};

}  // namespace

// An invalid number gives the Standard kit and not the nearest one: both -1 and 9 return row 0,
// while 8 returns SFX. The reference stays good for the whole run, which MidiDrumMap needs because
// it stores the kit's address.
const MidiDrumKit& MidiDrumKit_BuiltIn(int32_t kit) { return kKits[kit < 0 || kit >= kMidiDrumKitCount ? 0 : kit]; }
