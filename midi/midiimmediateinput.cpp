/*
 * Turns the first event of a port's buffer into immediate output. A short message is packed into
 * one word, accepted by the processor, shown to the input's sinks and then drained into the port's
 * output. System-exclusive data bypasses the processor and goes to the target through the input.
 * Unsuitable buffers are passed over with S_OK.
 */
#include "midi/midiimmediateinput.h"

#include <algorithm>

#include "midi/midirecordinput.h"

namespace {

constexpr BYTE kImmediateSysExStart = 0xF0;
constexpr size_t kImmediateShortMost = 3;
constexpr uint32_t kImmediateStatusKind = 0xF0, kImmediateNoteOn = 0x90, kImmediateNoteOff = 0x80;
constexpr uint32_t kImmediateChannelBits = 0x0F, kImmediateKeyBits = 0xFF00, kImmediateVelocityShift = 16;

// The processor's output after what it accepted, added to the port's (up to the limit).
void Gather(IMidiInputProcessor& processor, QzMidiProcessedOutput* output) {
  uint32_t count = 0, length = 0;
  BYTE bytes[kMidiProcessedBytesMost];
  while (processor.Produce(&count, bytes, &length)) {
    // Keeps draining without an output, so the loop still runs until Produce has nothing left.
    if (!output) continue;
    length = std::min(length, kMidiProcessedBytesMost);
    // A block that would pass the limit is dropped whole, bytes and count together, so the two
    // stay in step; a later, smaller one may still fit.
    if (output->bytes.size() + length > kQzMidiProcessedMost) continue;
    output->bytes.insert(output->bytes.end(), bytes, bytes + length);
    output->count += count;
  }
}

void Process(MidiRecordInput& input, IMidiInputProcessor& processor, uint32_t message, QzMidiProcessedOutput* output) {
  MIDIEventRecord record{};
  record.message = message;
  processor.Accept(record);
  input.ShowImmediate(record, MidiInputBlock{0, 0, kMidiInputBlockKind, 0, kMidiImmediateBlockFlags, 0});
  Gather(processor, output);
}

}  // namespace

HRESULT MidiImmediate_Short(MidiRecordInput& input, uint32_t port, const QzMidiInputBuffer& buffer) {
  (void)port;  // the kernel found the port and hands its state and processor with the message
  IMidiInputProcessor* processor = buffer.processor;
  if (!processor || (buffer.state & kQzMidiPortRecording) || !(buffer.state & kQzMidiPortImmediate)) return S_OK;
  if (!buffer.events || buffer.events->empty()) return S_OK;
  const std::vector<BYTE>& bytes = buffer.events->front().bytes;
  if (bytes.empty() || bytes.size() > kImmediateShortMost || bytes[0] == kImmediateSysExStart) return S_OK;
  uint32_t message = 0;
  // The first byte lands lowest: 90 3C 64 becomes 0x643C90.
  for (size_t i = 0; i < bytes.size(); ++i) message |= uint32_t(bytes[i]) << (8 * i);
  Process(input, *processor, message, buffer.output);
  // At most three bytes were packed, so the shift leaves just the velocity; zero counts as no
  // note-on.
  const bool noteOn = (message & kImmediateStatusKind) == kImmediateNoteOn && (message >> kImmediateVelocityShift);
  if (noteOn) {
    processor->Reset();
    // For 0x643C90 this gives 0x3C80, velocity 0.
    const uint32_t noteOff = kImmediateNoteOff | (message & kImmediateChannelBits) | (message & kImmediateKeyBits);
    Process(input, *processor, noteOff, buffer.output);
  }
  processor->Reset();
  return S_OK;
}

HRESULT MidiImmediate_SysEx(MidiRecordInput& input, uint32_t port, IMidiInputTarget* target,
                            const QzMidiInputBuffer& buffer) {
  if (!buffer.events || buffer.events->empty()) return S_OK;
  const MidiTimedMessage& message = buffer.events->front();
  if (message.bytes.empty() || message.bytes[0] != kImmediateSysExStart) return S_OK;
  input.DeliverSysEx(port, target, message);
  return S_OK;
}
