// The bitmap resources 1001-1019: background textures of the screen masks, drawn here at
// their fixed sizes (paper, linen, marble, sand, clouds, wood, granite and small patterns).
// Every texture tiles seamlessly and is the same on every run.
#pragma once

#include <QImage>
#include <memory>

namespace zev::gra {

inline constexpr int kFirstBitmapResource = 1001;
inline constexpr int kLastBitmapResource = 1019;

// The picture of a resource id; null for an unknown id. Made once and shared; one being
// painted ahead is waited for.
std::shared_ptr<const QImage> bitmapResource(int id);

// Starts painting the picture of a resource id on a thread of its own, so that it is ready
// (or nearly) when it is asked for; nothing for an unknown id or one painted before.
void paintBitmapResourceAhead(int id);

}  // namespace zev::gra
