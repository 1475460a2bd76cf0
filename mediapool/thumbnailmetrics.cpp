/*
 * Places the fixed-size box in an icon rectangle; an icon 116 wide puts it 10 in from the left
 * edge.
 */
#include "mediapool/thumbnailmetrics.h"

#include "mediapool/thumbnailcache.h"

RECT MediaPool_ThumbnailBox(const RECT& icon) {
  const int width = icon.right - icon.left, height = icon.bottom - icon.top;
  const int x = width > kThumbWidth ? icon.left + (width - kThumbWidth) / 2 : icon.left;
  const int y = height >= kThumbBoxTopMinHeight ? icon.top + kThumbBoxTopGap : icon.top + (height - kThumbHeight) / 2;
  return RECT{x, y, x + kThumbWidth, y + kThumbHeight};
}
