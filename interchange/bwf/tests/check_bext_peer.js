// Reads the broadcast-wave fixtures with npm wavefile and checks what the
// test program's reader found in each (the file tavro_read.txt it wrote):
// no bext chunk, or the same 64-bit time reference; the same sample rate,
// channels and sample frames.
'use strict';
const fs = require('fs');
const path = require('path');
const {WaveFile} = require('wavefile');

function main(folder) {
  const lines = fs.readFileSync(path.join(folder, 'tavro_read.txt'), 'ascii').split('\n').filter((l) => l.trim());
  const failures = [];
  for (const line of lines) {
    const [name, reference, rate, channels, frames] = line.split(' ');
    const wave = new WaveFile(fs.readFileSync(path.join(folder, name + '.wav')));
    const hasBext = wave.bext && wave.bext.chunkId === 'bext';
    const want = hasBext
      ? (BigInt(wave.bext.timeReference[1]) << 32n) + BigInt(wave.bext.timeReference[0])
      : 'none';
    if (String(want) !== reference) failures.push(`${name}: time reference ${reference}, wavefile ${want}`);
    if (wave.fmt.sampleRate !== Number(rate)) failures.push(`${name}: rate ${rate}, wavefile ${wave.fmt.sampleRate}`);
    if (wave.fmt.numChannels !== Number(channels)) failures.push(`${name}: channels ${channels}, wavefile ${wave.fmt.numChannels}`);
    const count = wave.data.chunkSize / wave.fmt.blockAlign;
    if (count !== Number(frames)) failures.push(`${name}: frames ${frames}, wavefile ${count}`);
  }
  failures.forEach((f) => console.log(f));
  console.log(`${lines.length} files checked, ${failures.length} failures`);
  return lines.length > 0 && failures.length === 0 ? 0 : 1;
}

process.exit(main(process.argv[2]));
