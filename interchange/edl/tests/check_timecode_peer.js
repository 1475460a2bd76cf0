// Counts the frames of the time codes the test program's lists gave (the
// file timecodes.txt it wrote) with npm smpte-timecode, and checks the events
// the reader made of each edit line: its start from the first line's record
// in, its length from record in to record out and its take's offset at the
// source in, each frames x 10,000,000 / 30 (non-drop) or x 10,010,000 / 30
// (drop frame at 30000/1001), cut to 100-ns units.
'use strict';
const fs = require('fs');
const path = require('path');
const Timecode = require('smpte-timecode');

function frames(text, drop) {
  return BigInt(Timecode(text, drop ? 29.97 : 30, drop).frameCount);
}

function units(count, drop) {
  return drop ? (count * 10000000n * 1001n) / 30000n : (count * 10000000n) / 30n;
}

function main(folder) {
  const lines = fs.readFileSync(path.join(folder, 'timecodes.txt'), 'ascii').split('\n').filter((l) => l.trim());
  const failures = [];
  for (const [number, line] of lines.entries()) {
    const [dropWord, origin, recordIn, recordOut, sourceIn, start, length, offset] = line.split(' ');
    const drop = dropWord === '1';
    const at = (text) => units(frames(text, drop), drop);
    const want = {start: at(recordIn) - at(origin), length: at(recordOut) - at(recordIn), offset: at(sourceIn)};
    const got = {start: BigInt(start), length: BigInt(length), offset: BigInt(offset)};
    for (const key of Object.keys(want)) {
      if (want[key] !== got[key]) failures.push(`line ${number + 1} (${recordIn}) ${key}: ${got[key]} != ${want[key]}`);
    }
  }
  failures.slice(0, 20).forEach((f) => console.log(f));
  console.log(`${lines.length} lines checked, ${failures.length} failures`);
  return lines.length > 0 && failures.length === 0 ? 0 : 1;
}

process.exit(main(process.argv[2]));
