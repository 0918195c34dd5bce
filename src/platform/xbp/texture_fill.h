// Backgrounds that are a picture (a bitmap resource, tiled from the widget's top left corner,
// as Qt tiles a texture brush) are copied onto the screen here instead of by Qt's background
// fill. Qt fills a textured background through its span painter, which hands every fill of
// more than a few dozen lines to its pool threads and waits for them; that costs more than
// the copy, most of all while the machine is busy. Copied one rectangle of the dirty region at
// a time, each under a clip of that one rectangle, the picture goes to the screen line by line
// without the pool. The pixels are the same.
#pragma once

class QRegion;
class QWidget;

namespace zev::xbp {

// Marks a widget whose paint event calls paintTexture first: only such a widget has its
// textured background left to it.
void tilesOwnTexture(QWidget* w);

// Whether `w` fills its background (automatically) with a picture.
bool fillsWithTexture(const QWidget* w);

// Hands a marked widget's textured background to paintTexture, or back to Qt when it is no
// longer a picture. Called when its palette or its filling changed.
void syncTextureFill(QWidget* w);

// Tiles the background picture of `w` over `dirty` (widget coordinates) when Qt left it to
// this widget.
void paintTexture(QWidget* w, const QRegion& dirty);

}  // namespace zev::xbp
