// The host's image services: the registry of image format codecs that the
// host's own image loading asks, in order, to recognise and read a file.
//
// The built-in BMP and PNG codecs come first and are always in use. A codec
// registered by a plug-in takes part in the host's image loading once the
// plug-in switches it on with enableRegisteredCodecs(true).
#pragma once

#include "atil/image_format_codec.h"

// Thread-safety: every operation may be called from any thread; the host
// calls codecs outside its registry lock.
class AdHostImageAppServices {
 public:
  // The operations in the host's slot order.
  // true: every codec registered so far takes part in the host's image
  // loading (one registered later waits for the next call); false: no
  // plug-in codec does any more. Built-in codecs always do.
  virtual void enableRegisteredCodecs(bool enable) = 0;
  // Adds the codec at the end of the list, not yet enabled; false when it is
  // refused: already registered, a format name that is empty or already
  // taken, an interface version other than the host's, or a codec that does
  // not read rows. The caller keeps ownership and keeps the codec alive
  // until it is unregistered.
  virtual bool registerFormatCodec(Atil::ImageFormatCodec& codec) = 0;
  // Removes a codec registered by a plug-in; false when it is not (built-ins
  // cannot be removed).
  virtual bool unregisterFormatCodec(Atil::ImageFormatCodec& codec) = 0;

 protected:
  ~AdHostImageAppServices() = default;
};

// The host's image services; null when the host has none to offer.
AdHostImageAppServices* getAdHostImageAppServices();
