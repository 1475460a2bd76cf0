/*
 * Fills a skin manager with the default set of colours, fonts, fills, texts, metrics and controls.
 * The set is a table of plain rows written with small constexpr helpers; WSkyn_AddDefaultSkin
 * walks it in order, has Make turn each row into an element object and adds that under an id that
 * counts up from kDefaultSkinFirstId. Rows refer to one another by these ids, so the position of a
 * row is part of its meaning. A Select row and the Overlay row after it form a pair, for which
 * further item state elements are added.
 */
#include "skins/defaultskin.h"

#include <new>

#include "kernel/ui/qzuifont.h"
#include "skins/skincontrols.h"
#include "skins/listitemstates.h"
#include "skins/wskynmanager.h"

namespace {

// Says how Make builds a row's element and thereby which of the row's fields count; the helpers
// below pair each kind with the fields it needs. A new kind needs a helper, a case in Make and, if
// it spans rows, handling in WSkyn_AddDefaultSkin.
enum class RowKind { SysColour, Colour, Stock, FontFrom, Fill, Gradient, Focus, ThemeFill, Text, Metric, SysMetric,
                     Theme, Select, Overlay };

// Clear takes no operand, Ref names one colour element, Literal holds a colour itself and Blend
// joins two elements with a weight.
enum class ColourKind { Clear, Ref, Literal, Blend };
// A colour as constant data; PairOf turns it into the manager's form when the row is made.
// `second` and `weight` are read for Blend alone.
struct ColourSpec {
  ColourKind kind;
  uint32_t value;  // the element id or the BGRA word
  int32_t second;  // the blend's second element id
  float weight;
};
constexpr ColourSpec Clear() { return ColourSpec{ColourKind::Clear, 0, 0, 1.0f}; }
// The id is stored unsigned and cast back in PairOf, so it comes through unchanged.
constexpr ColourSpec Ref(int32_t id) { return ColourSpec{ColourKind::Ref, static_cast<uint32_t>(id), 0, 1.0f}; }
// Sets alpha to 0xFF, so literals are opaque: Lit(200, 50, 200) is 0xFFC832C8. The channels are
// shifted in unmasked and must be 0 to 255, or one would spill into its neighbour.
constexpr ColourSpec Lit(int r, int g, int b) {
  return ColourSpec{ColourKind::Literal, 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (g << 8) | b, 0, 1.0f};
}
// The weight stands between the two ids here but last in ColourSpec, so the arguments change
// places.
constexpr ColourSpec Blend(int32_t first, float weight, int32_t second) {
  return ColourSpec{ColourKind::Blend, static_cast<uint32_t>(first), second, weight};
}

// One bit per side, joined with |: kLeft | kRight | kBottom is 11 and leaves the top open, as the
// tab display area has it.
constexpr int32_t kLeft = 1, kRight = 2, kTop = 4, kBottom = 8, kAllSides = 15;
// Insets, natural sizes as dimension words; a one-pixel border of a colour element on the sides.
struct GeometrySpec {
  // Left, top, right, bottom.
  int32_t insets[4];
  // An element id, read just when `sides` is not 0, so fills without a border can leave it 0.
  int32_t borderColour;
  int32_t sides;
  int32_t width, height;
};
// Uses one inset for the four sides. Geometry(4, 1017, kAllSides, 12, 12) is inset by 4 all round,
// has a border of colour 1017 on each side and a size of 12 by 12; Geometry(0, 0, 0, 2, 2) sets a
// size and nothing else.
constexpr GeometrySpec Geometry(int32_t inset, int32_t borderColour, int32_t sides, int32_t width = 0,
                                int32_t height = 0) {
  return GeometrySpec{{inset, inset, inset, inset}, borderColour, sides, width, height};
}
constexpr GeometrySpec Insets(int32_t l, int32_t t, int32_t r, int32_t b) {
  return GeometrySpec{{l, t, r, b}, 0, 0, 0, 0};
}

// One element of the skin as plain data. The row does not store its id: that comes from its place
// in the table, so inserting or moving a row renumbers others and breaks the ids that rows use to
// refer to them.
struct DefaultRow {
  RowKind kind;
  const wchar_t* name;
  // Operands whose meaning hangs on the kind, matched by position in Make: Theme has class, part,
  // width, height, while ThemeFill has class, part, state, width, height, so the width is c in one
  // and d in the other. FontFrom and Text keep a font's id in a and a style in b.
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  ColourSpec colour = Clear(), colour2 = Clear();
  // Read for Fill and Gradient rows only; the default means no border, insets or size.
  GeometrySpec geometry = GeometrySpec{};
};

// The index is a Windows COLOR_ number. It is not simply the id less 1001: the Windows headers
// name no colour 25, so 1025 carries 24 and 1026 carries 26.
constexpr DefaultRow SysColour(const wchar_t* n, int index) { return DefaultRow{RowKind::SysColour, n, index}; }
constexpr DefaultRow Colour(const wchar_t* n, ColourSpec c) { return DefaultRow{RowKind::Colour, n, 0, 0, 0, 0, 0, c}; }
constexpr DefaultRow Stock(const wchar_t* n, int uiFont) { return DefaultRow{RowKind::Stock, n, uiFont}; }
// The source font is resolved while this row is made, so the row of `id` has to come earlier in
// the table, as 1031 comes before 1032.
constexpr DefaultRow FontFrom(const wchar_t* n, int id, int style) { return DefaultRow{RowKind::FontFrom, n, id, style}; }
constexpr DefaultRow Fill(const wchar_t* n, ColourSpec c, GeometrySpec g = GeometrySpec{}) {
  return DefaultRow{RowKind::Fill, n, 0, 0, 0, 0, 0, c, Clear(), g};
}
// `mode` goes to the gradient element as it is; each gradient row in the table passes 1.
constexpr DefaultRow Gradient(const wchar_t* n, ColourSpec c1, ColourSpec c2, int mode, GeometrySpec g) {
  return DefaultRow{RowKind::Gradient, n, mode, 0, 0, 0, 0, c1, c2, g};
}
// Takes no colour or geometry, since Make gives each focus fill the same pattern and geometry.
constexpr DefaultRow Focus(const wchar_t* n) { return DefaultRow{RowKind::Focus, n}; }
constexpr DefaultRow ThemeFill(const wchar_t* n, int cls, int part, int state, int w = 0, int h = 0) {
  return DefaultRow{RowKind::ThemeFill, n, cls, part, state, w, h};
}
// Unlike FontFrom this only names its font: Make passes on a definition without resolving it, so
// 1105 can use font 1107, two rows further down.
constexpr DefaultRow Text(const wchar_t* n, int fontId, int style, ColourSpec c) {
  return DefaultRow{RowKind::Text, n, fontId, style, 0, 0, 0, c};
}
// `word` and `axis` go together to CQzWSkynElementMetric::FromWord.
constexpr DefaultRow Metric(const wchar_t* n, int word, int axis = 0) { return DefaultRow{RowKind::Metric, n, word, axis}; }
// Carries no number: Make creates the element with true as its first argument and 0 as its second.
constexpr DefaultRow SysMetric(const wchar_t* n) { return DefaultRow{RowKind::SysMetric, n}; }
constexpr DefaultRow Theme(const wchar_t* n, int cls, int part, int w = 0, int h = 0) {
  return DefaultRow{RowKind::Theme, n, cls, part, w, h};
}
// A list item's select control, its texts in the font of that element.
constexpr DefaultRow Select(const wchar_t* n, int fontId) { return DefaultRow{RowKind::Select, n, fontId}; }
// The overlay control of the select control just before it.
constexpr DefaultRow Overlay(const wchar_t* n) { return DefaultRow{RowKind::Overlay, n}; }

// In id order from 1000.
const DefaultRow kDefaultSkin[] = {
    /* 1000 */ Fill(L"", Clear()),
    /* 1001 */ SysColour(L"System.Color.ScrollBar", 0),
    /* 1002 */ SysColour(L"System.Color.Background", 1),
    /* 1003 */ SysColour(L"System.Color.ActiveCaption", 2),
    /* 1004 */ SysColour(L"System.Color.InactiveCaption", 3),
    /* 1005 */ SysColour(L"System.Color.Menu", 4),
    /* 1006 */ SysColour(L"System.Color.Window", 5),
    /* 1007 */ SysColour(L"System.Color.WindowFrame", 6),
    /* 1008 */ SysColour(L"System.Color.MenuText", 7),
    /* 1009 */ SysColour(L"System.Color.WindowText", 8),
    /* 1010 */ SysColour(L"System.Color.CaptionText", 9),
    /* 1011 */ SysColour(L"System.Color.ActiveBorder", 10),
    /* 1012 */ SysColour(L"System.Color.InactiveBorder", 11),
    /* 1013 */ SysColour(L"System.Color.AppWorkspace", 12),
    /* 1014 */ SysColour(L"System.Color.Highlight", 13),
    /* 1015 */ SysColour(L"System.Color.HighlightText", 14),
    /* 1016 */ SysColour(L"System.Color.ButtonFace", 15),
    /* 1017 */ SysColour(L"System.Color.ButtonShadow", 16),
    /* 1018 */ SysColour(L"System.Color.GrayText", 17),
    /* 1019 */ SysColour(L"System.Color.ButtonText", 18),
    /* 1020 */ SysColour(L"System.Color.InactiveCaptionText", 19),
    /* 1021 */ SysColour(L"System.Color.ButtonHighlight", 20),
    /* 1022 */ SysColour(L"System.Color.3DDarkShadow", 21),
    /* 1023 */ SysColour(L"System.Color.3DLight", 22),
    /* 1024 */ SysColour(L"System.Color.InfoText", 23),
    /* 1025 */ SysColour(L"System.Color.InfoBackground", 24),
    /* 1026 */ SysColour(L"System.Color.HotLight", 26),
    /* 1027 */ SysColour(L"System.Color.GradientActiveCaption", 27),
    /* 1028 */ SysColour(L"System.Color.GradientInactiveCaption", 28),
    /* 1029 */ SysColour(L"System.Color.MenuHighlight", 29),
    /* 1030 */ SysColour(L"System.Color.MenuBar", 30),
    /* 1031 */ Stock(L"System.Font.Default.Font", 100),
    /* 1032 */ FontFrom(L"System.Font.Default.Bold.Font", 1031, 1),
    /* 1033 */ FontFrom(L"System.Font.Default.Italics.Font", 1031, 2),
    /* 1034 */ Stock(L"System.Font.Small.Font", 110),
    /* 1035 */ FontFrom(L"System.Font.Small.Bold.Font", 1034, 1),
    /* 1036 */ Stock(L"System.Font.Large.Font", 130),
    /* 1037 */ FontFrom(L"System.Font.Large.Bold.Font", 1036, 1),
    /* 1038 */ Stock(L"System.Font.Icon.Font", 145),
    /* 1039 */ FontFrom(L"System.Font.Icon.Bold.Font", 1038, 1),
    /* 1040 */ FontFrom(L"System.Font.Icon.Italics.Font", 1038, 2),
    /* 1041 */ Stock(L"System.Font.Caption.Font", 140),
    /* 1042 */ Stock(L"System.Font.CaptionSmall.Font", 141),
    /* 1043 */ Stock(L"System.Font.Menu.Font", 142),
    /* 1044 */ Stock(L"System.Font.Status.Font", 143),
    /* 1045 */ Stock(L"System.Font.Message.Font", 144),
    /* 1046 */ Metric(L"System.Dialog.Background.Skynned.Metric", 0),
    /* 1047 */ Metric(L"System.Dialog.Controls.Skynned.Metric", 0),
    /* 1048 */ SysMetric(L"System.Dialog.Base.UnitX.Metric"),
    /* 1049 */ SysMetric(L"System.Dialog.Base.UnitY.Metric"),
    /* 1050 */ Fill(L"System.Dialog.Parent.Background.Fill", Ref(1028)),
    /* 1051 */ Fill(L"System.Dialog.Child.Background.Fill", Clear()),
    /* 1052 */ SysMetric(L"System.Button.XOffset.Metric"),
    /* 1053 */ SysMetric(L"System.Button.YOffset.Metric"),
    /* 1054 */ SysMetric(L"System.ToolBar.XOffset.Metric"),
    /* 1055 */ SysMetric(L"System.ToolBar.YOffset.Metric"),
    /* 1056 */ Theme(L"System.PushButton.Control", 1, 1),
    /* 1057 */ Focus(L"System.PushButton.Focus.Fill"),
    /* 1058 */ Theme(L"System.CheckBox.Control", 1, 3, 26, 26),
    /* 1059 */ Focus(L"System.CheckBox.Focus.Fill"),
    /* 1060 */ Metric(L"System.CheckBox.TextPaddingX.Metric", 5, 1),
    /* 1061 */ Text(L"System.StaticText.Text", 1031, 0, Ref(1009)),
    /* 1062 */ Text(L"System.StaticTextDisabled.Text", 1031, 0, Ref(1018)),
    /* 1063 */ SysColour(L"System.Edit.Text.Color", 8),
    /* 1064 */ SysColour(L"System.Edit.Background.Color", 5),
    /* 1065 */ SysColour(L"System.Edit.Text.ReadOnly.Color", 8),
    /* 1066 */ SysColour(L"System.Edit.Background.ReadOnly.Color", 15),
    /* 1067 */ SysColour(L"System.Edit.Text.Disabled.Color", 17),
    /* 1068 */ SysColour(L"System.Edit.Background.Disabled.Color", 5),
    /* 1069 */ Fill(L"System.Fader.Background.Fill", Clear()),
    /* 1070 */ Fill(L"System.Fader.Guide.Fill", Ref(1006), Geometry(4, 1017, kAllSides, 12, 12)),
    /* 1071 */ Fill(L"System.Fader.Guide.Disabled.Fill", Ref(1006), Geometry(4, 1017, kAllSides, 12, 12)),
    /* 1072 */ Fill(L"System.Fader.Shadow.Fill", Ref(1016)),
    /* 1073 */ Fill(L"System.Fader.Shadow.Disabled.Fill", Ref(1016)),
    /* 1074 */ Theme(L"System.Fader.Thumb.Control", 1, 1, 28, 40),
    /* 1075 */ Fill(L"System.Tab.Background.Fill", Clear()),
    /* 1076 */ Fill(L"System.Tab.DisplayAreaBackground.Fill", Clear(), Geometry(0, 1017, kLeft | kRight | kBottom)),
    /* 1077 */ Fill(L"System.Tab.TabAreaBackground.Fill", Clear()),
    /* 1078 */ Theme(L"System.Tab.Control", 8, 1),
    /* 1079 */ Fill(L"System.Tab.Line.Fill", Ref(1017), Geometry(0, 0, 0, 2, 2)),
    /* 1080 */ Theme(L"System.ScrollBar.SizeBox.Control", 13, 10),
    /* 1081 */ Fill(L"System.Trackbar.Background.Fill", Ref(1016)),
    /* 1082 */ Fill(L"System.Trackbar.Guide.Fill", Ref(1006), Geometry(4, 1017, kAllSides, 12, 12)),
    /* 1083 */ Fill(L"System.Trackbar.Shadow.Fill", Ref(1016)),
    /* 1084 */ Theme(L"System.Trackbar.Thumb.Control", 1, 1, 28, 28),
    /* 1085 */ Theme(L"System.Spinner.UpRight.Control", 13, 1),
    /* 1086 */ Theme(L"System.Spinner.DownLeft.Control", 13, 1),
    /* 1087 */ Theme(L"System.Spinner.Thumb.Vert.Control", 13, 3),
    /* 1088 */ Theme(L"System.Spinner.Thumb.Horz.Control", 13, 2),
    /* 1089 */ ThemeFill(L"System.DoneBar.Bar.Fill", 7, 1, 0),
    /* 1090 */ ThemeFill(L"System.DoneBar.Chunk.Fill", 7, 3, 0, 14, 2),
    /* 1091 */ Metric(L"System.DoneBar.Chunk.Space.Metric", 4),
    /* 1092 */ Text(L"System.DoneBar.Text", 1032, 0, Ref(1009)),
    /* 1093 */ Metric(L"System.DoneBar.Marquee.Chunks.Metric", 8),
    /* 1094 */ ThemeFill(L"System.ComboBox.Background.Fill", 14, 1, 0),
    /* 1095 */ Fill(L"System.ComboBox.Highlight.Fill", Ref(1014)),
    /* 1096 */ Text(L"System.ComboBox.Text", 1031, 0, Ref(1009)),
    /* 1097 */ Theme(L"System.ComboBox.DropDown.Control", 15, 1, 40, 0),
    /* 1098 */ Metric(L"System.ComboBox.TextPaddingX.Metric", 5, 1),
    /* 1099 */ Fill(L"System.ComboBox.List.Background.Fill", Ref(1006)),
    /* 1100 */ Fill(L"System.ComboBox.List.Background.Hot.Fill", Ref(1014)),
    /* 1101 */ Focus(L"System.ComboBox.Focus.Fill"),
    /* 1102 */ FontFrom(L"System.ToolTip.Default.Font", 1031, 0),
    /* 1103 */ Gradient(L"Dezu.TitleHeader.Background.Fill", Ref(1027), Ref(1003), 1, Geometry(0, 1011, kBottom)),
    /* 1104 */ Gradient(L"Dezu.TitleHeader.Background.Inactive.Fill", Ref(1028), Ref(1004), 1, Geometry(0, 1012, kBottom)),
    /* 1105 */ Text(L"Dezu.TitleHeader.Text", 1107, 0, Ref(1010)),
    /* 1106 */ Text(L"Dezu.TitleHeader.Inactive.Text", 1107, 0, Ref(1020)),
    /* 1107 */ FontFrom(L"Dezu.TitleHeader.Font", 1042, 0),
    /* 1108 */ Theme(L"Dezu.TitleHeader.Button.Control", 3, 1),
    /* 1109 */ Metric(L"Dezu.TitleHeader.Padding.Metric", 2),
    /* 1110 */ Metric(L"Dezu.TitleHeader.Button.Size.Metric", 30),
    /* 1111 */ Metric(L"Dezu.TitleHeader.Button.Spacing.Metric", 4),
    /* 1112 */ Fill(L"Dezu.SizeScroll.Background.Fill", Ref(1001)),
    /* 1113 */ Theme(L"Dezu.SizeScroll.ThumbButton.Vert.Control", 13, 3),
    /* 1114 */ Theme(L"Dezu.SizeScroll.ThumbButton.Horz.Control", 13, 2),
    /* 1115 */ Theme(L"Dezu.SizeScroll.ArrowButton.Control", 13, 1),
    /* 1116 */ Theme(L"Dezu.SizeScroll.LowerTrack.Vert.Control", 13, 6),
    /* 1117 */ Theme(L"Dezu.SizeScroll.LowerTrack.Horz.Control", 13, 4),
    /* 1118 */ Theme(L"Dezu.SizeScroll.UpperTrack.Vert.Control", 13, 7),
    /* 1119 */ Theme(L"Dezu.SizeScroll.UpperTrack.Horz.Control", 13, 5),
    /* 1120 */ Theme(L"Dezu.SizeScroll.Gripper.Vert.Control", 13, 9),
    /* 1121 */ Theme(L"Dezu.SizeScroll.Gripper.Horz.Control", 13, 8),
    /* 1122 */ Theme(L"Dezu.SizeScroll.MidGripper.Vert.Control", 13, 9),
    /* 1123 */ Theme(L"Dezu.SizeScroll.MidGripper.Horz.Control", 13, 8),
    /* 1124 */ Theme(L"Dezu.DropList.SplitButton.Control", 3, 3),
    /* 1125 */ Theme(L"Dezu.DropList.SplitButtonDropDown.Control", 3, 4),
    /* 1126 */ Theme(L"Dezu.DropList.TBButton.Control", 3, 1),
    /* 1127 */ Theme(L"Dezu.DropList.PushButton.Control", 1, 1),
    /* 1128 */ Theme(L"Dezu.DropList.ScrollhButton.Control", 13, 3),
    /* 1129 */ Theme(L"Dezu.DropList.Button.Arrow.Control", 3, 4),
    /* 1130 */ Focus(L"Dezu.DropList.Focus.Fill"),
    /* 1131 */ Theme(L"Dezu.ToolBar.Button.Control", 3, 1),
    /* 1132 */ Theme(L"Dezu.ToolBar.DropDownButton.Control", 3, 2),
    /* 1133 */ ThemeFill(L"Dezu.ToolBar.DropDownButton.Arrow.Fill", 6, 4, 1, 28, 10),
    /* 1134 */ Theme(L"Dezu.ToolBar.Separator.Control", 3, 5),
    /* 1135 */ Theme(L"Dezu.ToolBar.SeparatorVert.Control", 3, 6),
    /* 1136 */ Theme(L"Dezu.ToolBar.SplitButton.Control", 3, 3),
    /* 1137 */ Theme(L"Dezu.ToolBar.SplitButtonDropDown.Control", 3, 4, 30, 0),
    /* 1138 */ Metric(L"Dezu.ToolBar.ImageToTextSpace.Metric", 8),
    /* 1139 */ Theme(L"Dezu.ProsumerTab.Button.Arrow.Fill", 13, 1),
    /* 1140 */ Fill(L"Dezu.ConsumerTab.Background.Fill", Ref(1016)),
    /* 1141 */ Theme(L"Dezu.ConsumerTab.TabItem.Control", 8, 1),
    /* 1142 */ Fill(L"Dezu.ConsumerTab.Line.Fill", Ref(1017), Geometry(0, 0, 0, 2, 2)),
    /* 1143 */ Theme(L"Dezu.ConsumerTab.LeftScrollArrow.Control", 13, 1),
    /* 1144 */ Theme(L"Dezu.ConsumerTab.RightScrollArrow.Control", 13, 1),
    /* 1145 */ Theme(L"Dezu.Color.Button.Control", 3, 1),
    /* 1146 */ Theme(L"Dezu.Color.SplitButton.Control", 3, 3),
    /* 1147 */ Theme(L"Dezu.Color.SplitButtonDropDown.Control", 3, 4),
    /* 1148 */ Fill(L"Dezu.Color.Swatch.Background.Fill", Ref(1007), Geometry(2, 0, 0)),
    /* 1149 */ Fill(L"Dezu.Property.Background.Fill", Ref(1006)),
    /* 1150 */ Text(L"Dezu.Property.NoItemsText.Text", 1031, 0, Ref(1018)),
    /* 1151 */ Theme(L"Dezu.Property.Button.Control", 15, 1),
    /* 1152 */ Fill(L"Dezu.Property.Item.Background.Fill", Ref(1006)),
    /* 1153 */ Fill(L"Dezu.Property.HighlightLine.Fill", Ref(1014)),
    /* 1154 */ Fill(L"Dezu.Property.Highlight.Fill", Blend(1014, 0.5f, 1016)),
    /* 1155 */ Fill(L"Dezu.Property.Selection.Focus.Fill", Ref(1014)),
    /* 1156 */ Fill(L"Dezu.Property.Selection.NoFocus.Fill", Ref(1016)),
    /* 1157 */ Text(L"Dezu.Property.Text", 1031, 0, Ref(1009)),
    /* 1158 */ Text(L"Dezu.Property.Focus.Text", 1031, 0, Ref(1015)),
    /* 1159 */ Text(L"Dezu.Property.NoFocus.Text", 1031, 0, Ref(1009)),
    /* 1160 */ Text(L"Dezu.Property.Disabled.Text", 1031, 0, Ref(1018)),
    /* 1161 */ Text(L"Dezu.Property.Title.Text", 1031, 0, Blend(1018, 0.875f, 1006)),
    /* 1162 */ Fill(L"Dezu.Property.Separator.Fill", Ref(1016)),
    /* 1163 */ Theme(L"Dezu.Property.OpenCloseButton.Control", 11, 2),
    /* 1164 */ Fill(L"Dezu.Property.Dot.Fill", Blend(1027, 0.5f, 1006)),
    /* 1165 */ Fill(L"Dezu.Property.Dot.Selected.Fill", Ref(1014)),
    /* 1166 */ Fill(L"Dezu.Property.DotCenter.Fill", Ref(1016)),
    /* 1167 */ Text(L"Dezu.Property.Info.Title.Text", 1032, 0, Ref(1009)),
    /* 1168 */ Text(L"Dezu.Property.Info.Text", 1031, 0, Ref(1009)),
    /* 1169 */ Theme(L"Dezu.PropertyControlHandler.File.Button.Control", 1, 1),
    /* 1170 */ Theme(L"Dezu.PushButton.Control", 1, 1),
    /* 1171 */ Focus(L"Dezu.PushButton.Focus.Fill"),
    /* 1172 */ Theme(L"Dezu.CheckBox.Control", 1, 3, 26, 26),
    /* 1173 */ Focus(L"Dezu.CheckBox.Focus.Fill"),
    /* 1174 */ Metric(L"Dezu.CheckBox.TextPaddingX.Metric", 5, 1),
    /* 1175 */ Theme(L"System.Toolbar.Button.Control", 3, 1),
    /* 1176 */ Theme(L"System.Window.NCEdge.Control", 11, 0),
    /* 1177 */ SysMetric(L"System.HScroll.Width.Metric"),
    /* 1178 */ SysMetric(L"System.HScroll.Height.Metric"),
    /* 1179 */ SysMetric(L"System.VScroll.Width.Metric"),
    /* 1180 */ SysMetric(L"System.VScroll.Height.Metric"),
    /* 1181 */ Fill(L"Dezu.WList.Wnd.Background.Fill", Ref(1006), Geometry(2, 1017, kAllSides)),
    /* 1182 */ Theme(L"Dezu.WList.Header.Column.Control", 6, 1),
    /* 1183 */ Theme(L"Dezu.WList.Header.Column.First.Control", 6, 1),
    /* 1184 */ Theme(L"Dezu.WList.Header.Column.SortArrow.Control", 6, 4, 36, 10),
    /* 1185 */ Fill(L"Dezu.WList.Header.Column.Background.Fill", Ref(1017)),
    /* 1186 */ Fill(L"Dezu.WList.Header.Column.Ghost.Background.Fill", Ref(1006)),
    /* 1187 */ Theme(L"Dezu.WList.Header.Right.Control", 6, 3),
    /* 1188 */ ThemeFill(L"Dezu.WList.Zoom.Background.Fill", 13, 3, 1),
    /* 1189 */ Fill(L"Dezu.WList.Zoom.Guide.Fill", Ref(1006), Geometry(4, 1017, kAllSides, 12, 12)),
    /* 1190 */ Fill(L"Dezu.WList.Zoom.Shadow.Fill", Ref(1016)),
    /* 1191 */ Theme(L"Dezu.WList.Zoom.Thumb.Control", 1, 1, 24, 28),
    /* 1192 */ Theme(L"Dezu.WList.Mode.Button.Control", 13, 3),
    /* 1193 */ Theme(L"Dezu.WList.Mode.Arrow.Fill", 3, 4),
    /* 1194 */ Metric(L"Dezu.Banner.Content.IndentX.Metric", 1, 1),
    /* 1195 */ Metric(L"Dezu.Banner.Content.TextImageSpacingX.Metric", 7, 1),
    /* 1196 */ Fill(L"Dezu.Banner.Content.Background.Fill", Ref(1006), Insets(13, 7, 13, 7)),
    /* 1197 */ Fill(L"Dezu.Banner.Content.BottomLine.Fill", Ref(1017), Geometry(0, 0, 0, 0, 2)),
    /* 1198 */ Metric(L"Dezu.Banner.Content.BottomLine.DistFromBottom", 2),
    /* 1199 */ FontFrom(L"Dezu.Banner.Title.Font", 1031, 1),
    /* 1200 */ FontFrom(L"Dezu.Banner.Content.Font", 1031, 0),
    /* 1201 */ Text(L"Dezu.Banner.Title.Text", 1199, 0, Ref(1009)),
    /* 1202 */ Text(L"Dezu.Banner.Content.Text", 1200, 0, Ref(1009)),
    /* 1203 */ Colour(L"Dezu.WListView.Text.Color", Ref(1009)),
    /* 1204 */ Colour(L"Dezu.WListView.SelectedText.Color", Ref(1015)),
    /* 1205 */ Fill(L"Dezu.WListView.Wnd.Background.Fill", Ref(1006), Geometry(2, 1017, kAllSides)),
    /* 1206 */ Fill(L"Dezu.WListView.Ctl.Background.Fill", Ref(1006)),
    /* 1207 */ Fill(L"Dezu.WListView.Row.Splitter.Fill", Blend(1011, 0.33f, 1006)),
    /* 1208 */ Gradient(L"Dezu.WListView.DropIndicator.Vertical.Fill", Lit(200, 50, 200), Lit(200, 200, 50), 1, Geometry(0, 0, 0, 0, 6)),
    /* 1209 */ Gradient(L"Dezu.WListView.DropIndicator.Horizontal.Fill", Lit(200, 50, 200), Lit(200, 200, 50), 1, Geometry(0, 0, 0, 6, 0)),
    /* 1210 */ FontFrom(L"Dezu.WListView.Item.Font", 1038, 0),
    /* 1211 */ Metric(L"Dezu.WListView.Region.SpacingX.Metric", 3, 1),
    /* 1212 */ Select(L"Dezu.WListView.Item.Select.Control", 1210),
    /* 1213 */ Overlay(L"Dezu.WListView.Item.Overlay.Control"),
    /* 1214 */ Metric(L"Dezu.WListView.Item.PaddingX.Metric", 3, 1),
    /* 1215 */ Metric(L"Dezu.WListView.Item.PaddingY.Metric", 3, 2),
    /* 1216 */ Metric(L"Dezu.WListView.Item.TextSpacingX.Metric", 5, 1),
    /* 1217 */ Metric(L"Dezu.WListView.Item.TextSpacingY.Metric", 5, 2),
    /* 1218 */ Metric(L"Dezu.WListView.Item.ImageSpacing.Metric", 5, 2),
    /* 1219 */ FontFrom(L"Dezu.WListView.DetailsItem.Font", 1038, 0),
    /* 1220 */ Select(L"Dezu.WListView.DetailsItem.Select.Control", 1219),
    /* 1221 */ Overlay(L"Dezu.WListView.DetailsItem.Overlay.Control"),
    /* 1222 */ Metric(L"Dezu.WListView.DetailsItem.PaddingX.Metric", 2),
    /* 1223 */ Metric(L"Dezu.WListView.DetailsItem.PaddingY.Metric", 0),
    /* 1224 */ Metric(L"Dezu.WListView.DetailsItem.TextSpacingX.Metric", 5, 1),
    /* 1225 */ Metric(L"Dezu.WListView.DetailsItem.TextSpacingY.Metric", 3, 2),
    /* 1226 */ Metric(L"Dezu.WListView.DetailsItem.ImageSpacing.Metric", 5, 2),
    /* 1227 */ FontFrom(L"Dezu.WListView.EmptyList.Link.Font", 1038, 1),
    /* 1228 */ FontFrom(L"Dezu.WListView.EmptyList.LinkHot.Font", 1038, 5),
    /* 1229 */ FontFrom(L"Dezu.WListView.EmptyList.Text.Font", 1038, 0),
    /* 1230 */ Text(L"Dezu.WListView.EmptyList.Link.Text", 1227, 0, Lit(0, 0, 100)),
    /* 1231 */ Text(L"Dezu.WListView.EmptyList.LinkHot.Text", 1228, 0, Lit(0, 0, 100)),
    /* 1232 */ Text(L"Dezu.WListView.EmptyList.Text.Text", 1229, 0, Ref(1009)),
    /* 1233 */ FontFrom(L"Dezu.WListView.ListViewItem.Font", 1038, 0),
    /* 1234 */ Select(L"Dezu.WListView.ListViewItem.Select.Control", 1233),
    /* 1235 */ Overlay(L"Dezu.WListView.ListViewItem.Overlay.Control"),
    /* 1236 */ Metric(L"Dezu.WListView.ListViewItem.PaddingX.Metric", 2),
    /* 1237 */ Metric(L"Dezu.WListView.ListViewItem.PaddingY.Metric", 0),
    /* 1238 */ Metric(L"Dezu.WListView.ListViewItem.TextSpacingX.Metric", 5, 1),
    /* 1239 */ Metric(L"Dezu.WListView.ListViewItem.TextSpacingY.Metric", 3, 2),
    /* 1240 */ Metric(L"Dezu.WListView.ListViewItem.ImageSpacing.Metric", 5, 2),
    /* 1241 */ Fill(L"Dezu.WListBox.Window.Background.Fill", Ref(1006), Geometry(2, 1017, kAllSides)),
    /* 1242 */ Fill(L"Dezu.WListBox.Control.Background.Fill", Ref(1006)),
    /* 1243 */ Metric(L"Dezu.WListBox.DetailsItem.Checked.TextSpacingX.Metric", 1, 1),
    /* 1244 */ Metric(L"Dezu.WListBox.DetailsItem.Checked.TextSpacingY.Metric", 1, 2),
    /* 1245 */ Fill(L"Dezu.TrimVideo.Background.Fill", Clear()),
    /* 1246 */ Fill(L"Dezu.TrimVideo.Track.Fill", Ref(1006), Geometry(0, 1017, kAllSides, 8, 8)),
    /* 1247 */ Theme(L"Dezu.TrimVideo.LeftHandle.Control", 1, 1, 26, 26),
    /* 1248 */ Theme(L"Dezu.TrimVideo.ThumbHandle.Control", 9, 3, 40, 32),
    /* 1249 */ Theme(L"Dezu.TrimVideo.RightHandle.Control", 1, 1, 26, 26),
    /* 1250 */ Theme(L"Dezu.TrimVideo.Grip.Control", 13, 8),
};
// Stops the build if a row is added or lost without the id range changing too: the labels 1000 to
// 1250 make 251 rows. It cannot notice two rows that have changed places, so the order needs care
// by hand.
static_assert(sizeof(kDefaultSkin) / sizeof(kDefaultSkin[0]) == kDefaultSkinLastId - kDefaultSkinFirstId + 1);

// Works without the manager: an element id is wrapped, not looked up here. The ids that the table
// uses as colours, borders included, all belong to the system colour rows 1001 to 1030, which are
// added before the rows that use them.
WSKYN_COLOR_PAIR PairOf(const ColourSpec& c) {
  switch (c.kind) {
    case ColourKind::Ref: return WSkyn_ColourPair(WSkyn_ElementColour(static_cast<int32_t>(c.value)));
    case ColourKind::Literal: return WSkyn_ColourPair(WSkyn_LiteralColour(c.value));
    case ColourKind::Blend: {
      // Blend(1014, 0.5f, 1016) becomes a pair of elements 1014 and 1016 with weight 0.5; the
      // other members, if any, stay zero.
      WSKYN_COLOR_PAIR pair{};
      pair.first = WSkyn_ElementColour(static_cast<int32_t>(c.value));
      pair.second = WSkyn_ElementColour(c.second);
      pair.weight = c.weight;
      return pair;
    }
    // Leaves the switch for the return below, whose literal word 0 has alpha 0, unlike the words
    // from Lit.
    case ColourKind::Clear: break;
  }
  return WSkyn_ColourPair(WSkyn_LiteralColour(0));
}

// Starts from the plain fill geometry and swaps it for a bordered one when a side bit is set, then
// writes the row's own insets and size into whichever it has.
WSKYN_FILL_GEOMETRY GeometryOf(const GeometrySpec& g) {
  WSKYN_FILL_GEOMETRY out = WSkyn_FillGeometry();
  if (g.sides) {
    const WSKYN_COLOR_PAIR border = PairOf(Ref(g.borderColour));
    // Turns the side bits into widths of 1 or 0 in the order left, right, top, bottom, which is
    // not the order of the insets. The tab display area, with bits 1 + 2 + 8, gets 1, 1, 0, 1.
    out = WSkyn_BorderedGeometry(border, (g.sides & kLeft) ? 1 : 0, (g.sides & kRight) ? 1 : 0,
                                 (g.sides & kTop) ? 1 : 0, (g.sides & kBottom) ? 1 : 0);
  }
  // Must follow the border step, which assigns the whole structure and would wipe out insets and
  // sizes set before it.
  for (int i = 0; i < 4; ++i) out.contentInsets[i] = g.insets[i];
  out.preferredSize[0] = g.width;
  out.preferredSize[1] = g.height;
  return out;
}

LOGFONTW StockLogFont(int uiFont) {
  LOGFONTW font{};
  // GetObjectW returns 0 when it cannot fill the structure, for instance for a null handle; the
  // stock GUI font then steps in. Only the font's description is copied out, and neither handle is
  // deleted here.
  if (!GetObjectW(QzGetUIFont(uiFont), sizeof font, &font)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  return font;
}

// Creates the element for one row and leaves adding it to the caller. A failed allocation gives
// null through the nothrow form instead of an exception, and null ends the caller's loop. Which
// fields are read depends on the kind, in the positions the helper of that kind has filled.
CQzWSkynElement* Make(CQzWSkynManager* manager, const DefaultRow& row) {
  switch (row.kind) {
    case RowKind::SysColour: return CQzWSkynElementColor::System(row.a);
    case RowKind::Colour: return new (std::nothrow) CQzWSkynElementColor(PairOf(row.colour), manager);
    case RowKind::Stock: return new (std::nothrow) CQzWSkynElementFont(StockLogFont(row.a));
    case RowKind::FontFrom: {
      LOGFONTW font{};
      // Asks the manager to turn the derived definition into a finished LOGFONTW, which is why
      // this kind depends on rows already added. A font that cannot be resolved yields null, as a
      // failed allocation does.
      if (FAILED(manager->ResolveFontDef(WSkyn_DerivedFontDef(row.a, row.b), &font))) return nullptr;
      return new (std::nothrow) CQzWSkynElementFont(font);
    }
    case RowKind::Fill:
      return new (std::nothrow) CQzWSkynElementColorFill(PairOf(row.colour), GeometryOf(row.geometry), manager);
    case RowKind::Gradient:
      return new (std::nothrow)
          CQzWSkynElementGradientFill(PairOf(row.colour), PairOf(row.colour2), row.a, GeometryOf(row.geometry));
    case RowKind::Focus: return new (std::nothrow) CQzWSkynElementPatternFill(WSkyn_FocusPattern(), WSkyn_FocusGeometry());
    // Class, part, state, width, height in that order: row 1133 passes 6, 4, 1, 28, 10.
    case RowKind::ThemeFill: return new (std::nothrow) CQzWSkynElementThemeFill(row.a, row.b, row.c, row.d, row.e);
    case RowKind::Text:
      return new (std::nothrow)
          CQzWSkynElementGDIText(WSkyn_TextColors(PairOf(row.colour)), WSkyn_DerivedFontDef(row.a, row.b));
    case RowKind::Metric: return CQzWSkynElementMetric::FromWord(row.a, row.b);
    case RowKind::SysMetric: return new (std::nothrow) CQzWSkynElementMetric(true, 0);
    // Class, part, width, height: the check box rows pass 1, 3, 26, 26, and rows without a size
    // pass 0 for both.
    case RowKind::Theme: return new (std::nothrow) CQzWSkynElementThemeControl(row.a, row.b, row.c, row.d);
    // Both start as bare user controls. WSkyn_AddDefaultSkin adds their state fills and texts once
    // the Overlay row is in too, since those steps need the ids of both.
    case RowKind::Select:
    case RowKind::Overlay: return new (std::nothrow) CQzWSkynElementUserControl();
  }
  // Reached only by a kind without a case.
  return nullptr;
}

}  // namespace

// Adds the table's rows to the manager in order. A null manager gives E_POINTER. The first failure
// ends the work and is returned; elements added before it are not removed here, so the manager can
// be left with part of the skin.
HRESULT WSkyn_AddDefaultSkin(CQzWSkynManager* manager) {
  if (!manager) return E_POINTER;
  int32_t id = kDefaultSkinFirstId;
  // Carries the last Select row over to the Overlay row that follows, which holds neither a font
  // nor its partner's id. -1 means that no Select row has been seen, so an Overlay row must not
  // come first.
  int32_t selectId = -1, selectFont = 0;
  for (const DefaultRow& row : kDefaultSkin) {
    CQzWSkynElement* element = Make(manager, row);
    if (!element) return E_OUTOFMEMORY;
    // The id passed here is the number that colour references, FontFrom and Text use in other
    // rows.
    HRESULT hr = manager->AddElement(id, row.name, element);
    if (FAILED(hr)) return hr;
    // Select rows 1212, 1220 and 1234 each stand directly before their Overlay row, so one
    // remembered id and font are enough.
    if (row.kind == RowKind::Select) {
      selectId = id;
      selectFont = row.a;
    } else if (row.kind == RowKind::Overlay) {
      // The pair's sixteen item states, right after the pair.
      hr = WSkyn_AddListItemSelectFills(manager, selectId, WSkyn_FillGeometry());
      // Texts follow only if the fills went in. Elements 1203 and 1204 are the list view's text
      // and selected text colours; they are added before the first Select row, 1212, and shared by
      // the three pairs, while the font is the pair's own: 1210, 1219 or 1233.
      if (SUCCEEDED(hr))
        hr = WSkyn_AddListItemSelectTexts(manager, selectId, WSkyn_DerivedFontDef(selectFont), 0,
                                          WSkyn_ColourPair(WSkyn_ElementColour(1203)),
                                          WSkyn_ColourPair(WSkyn_ElementColour(1204)));
      // Here `id` is still the Overlay row's own, 1213 for the first pair, while selectId is 1212.
      // A step is skipped once hr holds a failure, so the first error is the one returned.
      if (SUCCEEDED(hr)) hr = WSkyn_AddListItemOverlayFills(manager, id);
      if (FAILED(hr)) return hr;
    }
    // Counts table rows only. The states added for a pair do not move it, so the row after Overlay
    // 1213 gets 1214, as its label says.
    ++id;
  }
  return S_OK;
}
