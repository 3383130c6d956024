// Reads from the drawing how an image entity is to be shown (its
// visibility, its layer's state and its show-image option).
//
// Thread safety: main thread only, like every host object.
#pragma once

#include "tiles/image_clip.h"
#include "tiles/image_shown.h"

#include "dbid.h"

#include <vector>

// Fills `display` and `layerId` (null when the entity names no layer) for
// `entityId`; `hiddenForDetail` says whether deep zoom switched its image
// off. False, with the outputs untouched, when the entity cannot be opened.
bool readImageDisplay(AcDbObjectId entityId, bool hiddenForDetail, ImageDisplay& display, AcDbObjectId& layerId);

// True when the entity's layer is locked: the host refuses every change to
// the entity, deep zoom's switching of its image too.
bool imageLayerLocked(AcDbObjectId entityId);

// The entity's clip boundary, while clipping is on, as a polygon in drawing
// units; empty when the image is not clipped (or cannot be read).
std::vector<ClipPoint> readClipPolygon(AcDbObjectId entityId);
