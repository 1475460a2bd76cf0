// Where the media pool's thumbnail view lays an item's picture box out in
// the item's icon rectangle.
#pragma once

#include <windows.h>

// The picture box lies this far below the top of an icon rectangle at least
// kThumbBoxTopMinHeight high (centred in a lower one), centred across a
// wider one.
constexpr int kThumbBoxTopGap = 5;
constexpr int kThumbBoxTopMinHeight = 77;

// The picture box of an item whose icon rectangle is `icon`.
RECT MediaPool_ThumbnailBox(const RECT& icon);
