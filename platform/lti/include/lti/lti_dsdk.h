// The decoder library, all of it: open a multi-resolution image file, report
// its size, bands, sample type, georeference and dynamic range, and decode any
// rectangle at any magnification in (0, 1] into one plane per band.
//
// The library's exported functions are MrSIDImageReader::create and
// initialize, LTIImageStage::read, LTIImage::getNumBands and getDataType, and
// LTIUtils::getNumBytes; a program that binds the library lazily binds them
// at their first call. Every other operation of a reader is virtual.
#pragma once

#include "MrSIDImageReader.h"
#include "MrSIDImageReaderBase.h"
#include "lt_fileSpec.h"
#include "lti_geoCoord.h"
#include "lti_image.h"
#include "lti_imageFilter.h"
#include "lti_imageStage.h"
#include "lti_pixel.h"
#include "lti_sample.h"
#include "lti_scene.h"
#include "lti_sceneBuffer.h"
#include "lti_types.h"
#include "lti_utils.h"
