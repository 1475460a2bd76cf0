// mux.js 7's Cea708Stream decodes the DTVCC packets that cc708_peer_captions
// wrote (the codec's own captions, and 708 captions derived from 608 ones);
// each caption's window text must equal the 708 codec's plain text
// (its "[br]" a line break) and the text our window decoder shows in its
// visible windows, and be shown from and to the frames the packets
// put its DSW and the next caption's DLW in, within one frame.
// Usage: node cc708_peer_check.js <folder> <mux.js folder>
'use strict';
const fs = require('fs');
const path = require('path');

const [folder, muxFolder] = process.argv.slice(2);
const { Cea708Stream } = require(path.resolve(muxFolder, 'lib/m2ts/caption-stream.js'));
const ticksPerFrame = 3003;  // 90 kHz at 30000/1001

// One file pair: "<name>_cc.txt" and "<name>_text.txt".
function check(name) {
  const stream = new Cea708Stream();
  const shown = [];
  stream.on('data', (caption) => shown.push(caption));
  let lastPts = 0;
  for (const line of fs.readFileSync(path.join(folder, `${name}_cc.txt`), 'utf8').split('\n')) {
    if (!line) continue;
    const [frame, type, word] = line.split(' ');
    lastPts = Number(frame) * ticksPerFrame;
    stream.push({ type: Number(type), ccData: parseInt(word, 16), pts: lastPts });
  }
  stream.push({ type: 3, ccData: 0, pts: lastPts + ticksPerFrame });  // ends the last packet

  const expected = fs.readFileSync(path.join(folder, `${name}_text.txt`), 'utf8').split('\n').filter(Boolean)
    .map((line) => {
      const [head, text, screen] = line.split('\t');
      const [seed, from, to] = head.split(' ').map(Number);
      return { seed, from, to, text: text.split('[br]').join('\n'), screen: screen.split('[br]').join('\n') };
    });
  const mismatches = [];
  expected.forEach((want, i) => {
    const got = shown[i];
    if (!got || got.text !== want.text || got.text !== want.screen || Math.abs(got.startPts / ticksPerFrame - want.from) > 1 ||
        Math.abs(got.endPts / ticksPerFrame - want.to) > 1) {
      mismatches.push(`${name} seed ${want.seed}: ours ${JSON.stringify(want)}, mux.js ${JSON.stringify(got)}`);
    }
  });
  if (shown.length !== expected.length) {
    mismatches.push(`${name}: mux.js showed ${shown.length} captions for our ${expected.length}`);
  }
  if (mismatches.length) {
    console.error(mismatches.slice(0, 10).join('\n'));
    console.error(`${name}: ${mismatches.length} of ${expected.length} captions differ`);
    return false;
  }
  console.log(`${name}: mux.js shows all ${expected.length} captions as ours, within a frame`);
  return true;
}

const results = ['cc708_peer', 'cc708_peer_derived'].map(check);
if (!results.every(Boolean)) process.exit(1);
