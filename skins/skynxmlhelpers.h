// What the description's pass and its control entries share: message
// lengths, literal colours and the encoding of dimensions.
#pragma once

#include <cstdint>

#include "skins/skinrecords.h"
#include "skins/xml/skynxmlnodes.h"

namespace skynxml {

constexpr int kMessageLength = 520;
// The colour element of the invisible border: System.Color.Window at opacity 0.
constexpr uint32_t kInvisibleBorderColourId = 1005;

inline WSKYN_COLOR Literal(uint32_t word) { return WSKYN_COLOR{WSKYN_COLOR_LITERAL, word, 1.0f}; }

// A dimension word: 2n pixels, 2n + 1 dialog units.
inline int32_t Dimension(int32_t value, int32_t dialogUnits) { return value * 2 + (dialogUnits ? 1 : 0); }

inline void EncodeRect(const CQzWSkynXmlNode_Rect& rect, int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = Dimension(rect.value[i], rect.dialogUnits[i]);
}

inline bool AnyDialogUnits(const CQzWSkynXmlNode_Rect& rect) {
  return rect.dialogUnits[0] || rect.dialogUnits[1] || rect.dialogUnits[2] || rect.dialogUnits[3];
}

// The node a control's state takes a child from: its own, the DEFAULT's, the entry's.
template <typename Node, typename Owner>
const Node& Inherit(Node Owner::*member, const CQzWSkynXmlFillSkyn* node, const CQzWSkynXmlFillSkyn* fallback,
                    const CQzWSkynXmlFillSkyn& entry) {
  if (node && (node->*member).IsComplete()) return node->*member;
  if (fallback && (fallback->*member).IsComplete()) return fallback->*member;
  return entry.*member;
}

}  // namespace skynxml
