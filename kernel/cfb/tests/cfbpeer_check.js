// npm cfb on the compound files kernel_cfb_peer_files wrote: the same root
// class id and the same streams, with the same sizes and SHA-256 values, as
// our reader's manifest beside each file.
// Usage: node cfbpeer_check.js FOLDER (cfb found through NODE_PATH)
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const CFB = require('cfb');

// The class id's 16 stored bytes (cfb's hex text) as the manifest writes it.
function classId(hex) {
  const b = Buffer.from(hex, 'hex');
  const h = (from, to) => b.subarray(from, to).toString('hex');
  const swapped = (from, to) => Buffer.from(b.subarray(from, to)).reverse().toString('hex');
  return `${swapped(0, 4)}-${swapped(4, 6)}-${swapped(6, 8)}-${h(8, 10)}-${h(10, 16)}`.toUpperCase();
}

function check(file) {
  const want = fs.readFileSync(file + '.manifest', 'utf8').split('\n').filter((l) => l.trim());
  const container = CFB.read(fs.readFileSync(file), {type: 'buffer'});
  const problems = [];
  const root = 'root ' + classId(container.FileIndex[0].clsid || '');
  if (root !== want[0]) problems.push(`root class: cfb ${root}, ours ${want[0]}`);
  const streams = [];
  container.FileIndex.forEach((entry, i) => {
    if (entry.type !== 2) return;
    const name = container.FullPaths[i].split('/').slice(1).join('/');
    const data = Buffer.from(entry.content || []);
    streams.push(`stream ${name} ${data.length} ${crypto.createHash('sha256').update(data).digest('hex')}`);
  });
  const ours = new Set(want.slice(1));
  const theirs = new Set(streams);
  const onlyTheirs = streams.filter((s) => !ours.has(s)).slice(0, 5);
  const onlyOurs = want.slice(1).filter((s) => !theirs.has(s)).slice(0, 5);
  if (onlyTheirs.length || onlyOurs.length || streams.length !== want.length - 1)
    problems.push(`streams differ: cfb only ${JSON.stringify(onlyTheirs)}, ours only ${JSON.stringify(onlyOurs)}`);
  return {count: streams.length, problems};
}

function main(folder) {
  const files = fs.readdirSync(folder).filter((f) => f.endsWith('.cfb')).sort();
  if (!files.length) {
    console.log('no files in ' + folder);
    return 1;
  }
  let failed = 0;
  for (const name of files) {
    const {count, problems} = check(path.join(folder, name));
    console.log(`${name}: ${count} streams, ${problems.length ? 'DIFFERENT' : 'same as ours'}`);
    problems.forEach((p) => console.log('  ' + p));
    failed += problems.length > 0;
  }
  return failed ? 1 : 0;
}

process.exitCode = main(process.argv[2]);
