/*
 * Writes a Python script into the work folder, has the host's python3 run it over an interchange
 * file, and turns the printed lines into an AafPeerReport. The script loads the stored objects
 * recursively from the root and prints mobs, locators, slots, clips and definitions, each line
 * opening with a word for its sort, then a closing "end". ReadWithAafPeer takes the lines in that
 * order, which matters because a locator is attached to a mob already read. The report's lookups
 * then search the filled vectors.
 */
#include "shell/tests/journeys/peers/aafpeer.h"

#include <fstream>
#include <sstream>

#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

// Stored objects over olefile: each object a storage whose class id names
// its class and whose "properties" stream lists (id, stored form, length)
// and then the values; strong references name child storages, collections
// an index stream "<name> index" and elements "<name>{<key>}".
constexpr char kAafPeerPeerScript[] = R"PY(
import struct, sys
import olefile

WEAK, STRONG, VECTOR, SET, STREAM = 0x02, 0x22, 0x32, 0x3A, 0x42
WEAK_VECTOR, WEAK_SET = 0x12, 0x1A
KINDS = {0x35: 'composition', 0x36: 'master', 0x37: 'source'}
SEQUENCE, SOURCE_CLIP, TRANSITION, OPERATION_GROUP, NESTED_SCOPE = 0x0F, 0x11, 0x17, 0x0A, 0x0B

ole = olefile.OleFileIO(sys.argv[1])

def name_of(b):
    text = b.decode('utf-16-le')
    assert text.endswith('\x00'), 'a name without its end'
    return text[:-1]

class Obj:
    def __init__(self, number, props, forms):
        self.number, self.props, self.forms = number, props, forms
    def get(self, pid, default=None):
        return self.props.get(pid, default)

def load(path):
    clsid = ole.getclsid(path) if path else ole.root.clsid
    number = int(clsid[14:16], 16) if clsid else -1
    data = ole.openstream(path + ['properties']).read()
    assert data[0] == 0x4C, 'byte order'
    count = struct.unpack_from('<H', data, 2)[0]
    at = 4 + 6 * count
    props, forms = {}, {}
    for i in range(count):
        pid, form, length = struct.unpack_from('<HHH', data, 4 + 6 * i)
        value = data[at:at + length]
        at += length
        if form == STRONG:
            value = load(path + [name_of(value)])
        elif form in (VECTOR, SET):
            name = name_of(value)
            index = ole.openstream(path + [name + ' index']).read()
            n = struct.unpack_from('<I', index, 0)[0]
            head, step = (15, 8 + index[14]) if form == SET else (12, 4)
            value = [load(path + ['%s{%x}' % (name, struct.unpack_from('<I', index, head + k * step)[0])]) for k in range(n)]
        elif form == STREAM:
            value = ole.openstream(path + [name_of(value[1:])]).read()
        elif form == WEAK:
            value = value[5:5 + value[4]]
        elif form in (WEAK_VECTOR, WEAK_SET):
            # The index: count, tag, the key's property and size, the keys.
            name = name_of(value)
            index = ole.openstream(path + [name + ' index']).read()
            n, tag, key_pid, key_size = struct.unpack_from('<IHHB', index, 0)
            assert len(index) == 9 + n * key_size, 'a weak index of %d bytes for %d keys' % (len(index), n)
            value = (key_pid, [index[9 + k * key_size:9 + (k + 1) * key_size] for k in range(n)])
        props[pid] = value
        forms[pid] = form
    return Obj(number, props, forms)

def i64(o, pid):
    v = o.get(pid)
    return struct.unpack('<q', v[:8])[0] if v else 0

def u32(o, pid):
    v = o.get(pid)
    return struct.unpack('<I', v[:4])[0] if v else 0

def text(o, pid):
    v = o.get(pid)
    return v.decode('utf-16-le').split('\x00')[0] if v else ''

def segment(o, mob, slot, track, position):
    if o.number == SEQUENCE:
        for c in o.get(0x1001, []):
            length = i64(c, 0x0202)
            if c.number == TRANSITION:
                position -= length
                continue
            segment(c, mob, slot, track, position)
            position += length
    elif o.number == SOURCE_CLIP:
        print('clip %s %d %d %d %d %s %d %d' % (mob, slot, track, position, i64(o, 0x0202),
              (o.get(0x1101) or b'').hex() or '-', u32(o, 0x1102), i64(o, 0x1201)))
    elif o.number == OPERATION_GROUP:
        for s in o.get(0x0B02, []):
            segment(s, mob, slot, track, position)
    elif o.number == NESTED_SCOPE:
        for k, s in enumerate(o.get(0x0C01, [])):
            segment(s, mob, slot, k + 1, position)

root = load([])
content = root.get(0x0002).get(0x3B03)
for mob in content.get(0x1901, []):
    mid = mob.get(0x4401).hex()
    print('mob %s %s %s' % (KINDS.get(mob.number, '%02x' % mob.number), mid, text(mob, 0x4402) or '-'))
    descriptor = mob.get(0x4701)
    for locator in (descriptor.get(0x2F01, []) if descriptor else []):
        print('locator %s %s' % (mid, text(locator, 0x4001)))
    for s in mob.get(0x4403, []):
        rate = s.get(0x4B01) or b'\0\0\0\0\1\0\0\0'
        num, den = struct.unpack('<ii', rate[:8])
        print('slot %s %d %d %d %d %s' % (mid, u32(s, 0x4801), u32(s, 0x4804), num, den, text(s, 0x4802) or '-'))
        segment(s.get(0x4803), mid, u32(s, 0x4801), 0, 0)

# The dictionary: what each operation and codec definition refers to.
def keys_of(o, pid):
    v = o.get(pid)
    return ','.join(k.hex() for k in v[1]) if isinstance(v, tuple) and v[1] else '-'

def key_pid_of(o, pid):
    v = o.get(pid)
    return v[0] if isinstance(v, tuple) else 0

dictionary = root.get(0x0002).get(0x3B04)
for d in dictionary.get(0x2604, []):
    print('paramdef %s' % d.get(0x1B01).hex())
for d in dictionary.get(0x2605, []):
    print('datadef %s' % d.get(0x1B01).hex())
for d in dictionary.get(0x2603, []):
    print('opdef %s %x %x %s' % (d.get(0x1B01).hex(), d.forms.get(0x1E09, 0), key_pid_of(d, 0x1E09), keys_of(d, 0x1E09)))
for d in dictionary.get(0x2607, []):
    descriptor = d.get(0x2301)
    print('codecdef %s %x %s %x %x %s' % (d.get(0x1B01).hex(), d.forms.get(0x2301, 0),
          descriptor.hex() if isinstance(descriptor, bytes) else '-', d.forms.get(0x2302, 0), key_pid_of(d, 0x2302),
          keys_of(d, 0x2302)))
print('end')
)PY";

// Splits comma-joined hex keys: "0a,0b" gives two. The script prints "-" both for a missing
// property and for an empty collection, so both give an empty list; the stored form read beside it
// tells them apart, being 0 when the property is missing.
std::vector<std::string> Keys(const std::string& list) {
  std::vector<std::string> keys;
  if (list == "-") return keys;
  std::istringstream in(list);
  for (std::string key; std::getline(in, key, ',');) keys.push_back(key);
  return keys;
}

std::string AafPeerReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The pointer leads into mobs, so it holds only while the report lives and that vector does not
// change; the same goes for the other lookups. The id has to be in lower-case hex, as the script
// prints it. Of two mobs with one id the first is returned.
const PeerMob* AafPeerReport::Mob(const std::string& id) const {
  for (const PeerMob& m : mobs)
    if (m.id == id) return &m;
  return nullptr;
}

std::vector<const PeerMob*> AafPeerReport::MobsOf(const std::string& kind) const {
  std::vector<const PeerMob*> out;
  for (const PeerMob& m : mobs)
    if (m.kind == kind) out.push_back(&m);
  return out;
}

// Gathers the clips of all the mob's slots and nested tracks in printed order; a caller after one
// slot has to filter further.
std::vector<const PeerClip*> AafPeerReport::ClipsOf(const std::string& mob) const {
  std::vector<const PeerClip*> out;
  for (const PeerClip& c : clips)
    if (c.mob == mob) out.push_back(&c);
  return out;
}

// Both keys are needed, as two mobs may number their slots alike.
const PeerSlot* AafPeerReport::Slot(const std::string& mob, uint32_t id) const {
  for (const PeerSlot& s : slots)
    if (s.mob == mob && s.id == id) return &s;
  return nullptr;
}

// work must end with a path separator, since file names are appended to it as they are. The script
// and peer.log stay there afterwards.
AafPeerReport ReadWithAafPeer(const std::wstring& file, const std::wstring& work) {
  const std::wstring script = work + L"aafpeer.py";
  {
    // The inner block closes the stream before the run, so that python3 finds the whole script on
    // disk.
    std::ofstream out(script.c_str(), std::ios::binary | std::ios::trunc);
    out << kAafPeerPeerScript;
  }
  AafPeerReport r;
  r.exit = RunHostProgram("/usr/bin/python3", {UnixPath(script), UnixPath(file)}, work);  // Debian's, with its olefile
  // RunHostProgram sends standard error to this log too, so a Python traceback ends up in r.log
  // for a failing test to show.
  r.log = AafPeerReadText(work + L"peer.log");
  std::istringstream lines(r.log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each line gets its own stream, so neither a failed read nor the std::hex set below carries
    // over to the next. Lines opening with another word, such as a traceback's, match no branch
    // and are passed over.
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "mob") {
      PeerMob m;
      in >> m.kind >> m.id;
      // The name is the rest of the line, since it may hold spaces. An unnamed mob is printed as
      // "-" and keeps that as its name.
      std::getline(in >> std::ws, m.name);
      r.mobs.push_back(m);
    } else if (what == "locator") {
      std::string mob, url;
      in >> mob;
      std::getline(in >> std::ws, url);
      for (PeerMob& m : r.mobs)
        if (m.id == mob) m.locators.push_back(url);
    } else if (what == "slot") {
      // A slot without an edit rate is printed as 0 over 1, so check rateNum before dividing by
      // it.
      PeerSlot s;
      in >> s.mob >> s.id >> s.physical >> s.rateNum >> s.rateDen;
      std::getline(in >> std::ws, s.name);
      r.slots.push_back(s);
    } else if (what == "paramdef" || what == "datadef") {
      std::string id;
      in >> id;
      (what == "paramdef" ? r.parameterDefs : r.dataDefs).push_back(id);
    } else if (what == "opdef") {
      // Form and key property are printed in hex, hence std::hex: a form printed as 12 is read as
      // 18, the script's WEAK_VECTOR.
      PeerOperationDef d;
      std::string keys;
      in >> d.id >> std::hex >> d.form >> d.keyPid >> keys;
      d.parameters = Keys(keys);
      r.operationDefs.push_back(d);
    } else if (what == "codecdef") {
      PeerCodecDef d;
      std::string keys;
      in >> d.id >> std::hex >> d.descriptorForm >> d.descriptorClass >> d.dataForm >> d.dataKeyPid >> keys;
      d.dataDefs = Keys(keys);
      r.codecDefs.push_back(d);
    } else if (what == "clip") {
      // The position already allows for transitions, whose length the script subtracts: after a
      // clip of 100 units and a transition of 20, the next clip stands at 80. A clip without a
      // source mob id has "-" in sourceMob.
      PeerClip c;
      in >> c.mob >> c.slot >> c.track >> c.position >> c.length >> c.sourceMob >> c.sourceSlot >> c.start;
      r.clips.push_back(c);
    }
  }
  // The script prints "end" last, so without it the output was cut short. An exit of 0 then
  // becomes 0xBAD, while a nonzero one such as 1 is kept. The second test covers a log that begins
  // with "end".
  if (r.log.find("\nend") == std::string::npos && r.log.rfind("end", 0) != 0) r.exit = r.exit ? r.exit : 0xBAD;
  return r;
}

}  // namespace journey
