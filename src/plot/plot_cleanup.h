// Removal of the temporary plot images: their entities and definitions from
// the drawing, their bitmap files from the temporary folder, and the
// image-frame setting a page changed.
//
// Thread safety: main thread only; plot workers never reach the list.
#pragma once

class AcDbDatabase;

// Removes the temporary images under the drawing's write lock and restores
// the image frame; a refused lock leaves everything for a later call.
void cleanupPlotImages();
// Erases the temporary definitions and entities and deletes their files; the
// caller holds the document's write lock.
void removeTemporaryPlotImages();
// Writes the saved image-frame setting back into `database`.
void restoreImageFrame(AcDbDatabase* database);
// Deletes the bitmap files of every listed image and empties the list,
// touching no drawing.
void deleteTemporaryPlotFiles();
bool hasTemporaryPlotImages();
// The drawing the temporary images belong to, or null.
AcDbDatabase* temporaryPlotDatabase();
